/*
 * Holds a report template while it is edited and turns it into what the designer shows. Edits
 * follow one path: check the request, call change() to record the present state, then alter the
 * template, so a refused request changes nothing. Bands stay in page order. An ObjectRef is only a
 * band number and an index, so earlier refs may point elsewhere once bands are added or removed or
 * objects are removed or reordered. designPage lays the template out for display, and the free
 * functions at the end produce sample rows for it.
 */
#include "reports/TemplateDesign.h"

#include "common/Rights.h"
#include "data/DbError.h"
#include "reports/engine/Barcode.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportRender.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace report;

namespace design {

namespace {

// More steps than anyone undoes; it keeps a long session's memory bounded.
constexpr int MaxUndoSteps = 500;

// Bands in the order they come down the page; a kind's position here is its rank.
constexpr BandKind PageOrder[] = { BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader,
    BandKind::MasterData, BandKind::DetailHeader, BandKind::DetailData, BandKind::Footer, BandKind::Summary,
    BandKind::PageFooter };

} // namespace

// Gives the rank used for sorting and inserting bands, 3 for MasterData. A kind missing from
// PageOrder ranks behind all the listed ones instead of failing.
int BandOrder(BandKind kind)
{
    for (int i = 0; i < int(std::size(PageOrder)); ++i)
        if (PageOrder[i] == kind)
            return i;
    return int(std::size(PageOrder));
}

// Without a default branch, a compiler can warn when a new kind has no caption; such a kind would
// get an empty text.
QString BandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return u"标题"_s;
    case BandKind::PageHeader:
        return u"页眉"_s;
    case BandKind::ColumnHeader:
        return u"栏头"_s;
    case BandKind::MasterData:
        return u"主数据"_s;
    case BandKind::DetailHeader:
        return u"明细头"_s;
    case BandKind::DetailData:
        return u"明细数据"_s;
    case BandKind::Footer:
        return u"明细尾"_s;
    case BandKind::Summary:
        return u"汇总"_s;
    case BandKind::PageFooter:
        return u"页脚"_s;
    }
    return {};
}

DesignDocument::DesignDocument()
    : m_t(BlankTemplate())
{
}

// Starts with one master band, so a new document has a place to put objects.
ReportTemplate DesignDocument::BlankTemplate()
{
    ReportTemplate t;
    Band data;
    data.kind = BandKind::MasterData;
    data.height = 20;
    t.bands.append(data);
    return t;
}

const ReportObject& DesignDocument::object(ObjectRef ref) const
{
    return m_t.bands.at(ref.band).objects.at(ref.index);
}

void DesignDocument::reset(const ReportTemplate& t, const QString& path)
{
    m_t = t;
    // bandTops and addBand count on this order. The sort is stable, so bands of equal rank keep
    // their order from the file.
    std::stable_sort(m_t.bands.begin(), m_t.bands.end(),
        [](const Band& a, const Band& b) { return BandOrder(a.kind) < BandOrder(b.kind); });
    m_path = path;
    m_modified = false;
    // The recorded steps belong to the earlier template and must not be restored into this one.
    m_undo.clear();
    m_redo.clear();
}

void DesignDocument::load(const QString& path)
{
    // The file is read before reset runs, so a load that throws leaves the open document as it
    // was.
    reset(LoadTemplate(path), path);
}

const templates::TemplateKind& DesignDocument::kind() const
{
    // The kind follows from the file name alone, without its folder, so saving under another name
    // can change it and with it the set of known names.
    return templates::KindOfTemplateFile(QFileInfo(m_path).fileName());
}

QStringList DesignDocument::unknownNames() const
{
    return templates::UnknownNames(m_t, kind());
}

void DesignDocument::save(const Session& session)
{
    RequireRight(session, rights::EditTemplates);
    if (m_path.isEmpty())
        throw AppError(u"请先指定模板文件名。"_s);
    SaveTemplate(m_t, m_path);
    // Cleared only after the file is written; if writing throws, the document still counts as
    // modified.
    m_modified = false;
}

void DesignDocument::saveAs(const Session& session, const QString& path)
{
    RequireRight(session, rights::EditTemplates);
    SaveTemplate(m_t, path);
    // The new path is taken over only once the file has been written, so a failed attempt leaves
    // the document with its old one.
    m_path = path;
    m_modified = false;
}

qsizetype DesignDocument::objectCount() const
{
    qsizetype n = 0;
    for (const Band& b : m_t.bands)
        n += b.objects.size();
    return n;
}

namespace {

// Widened before multiplying: 50000 by 50000 pixels is 2,500,000,000, too much for a 32-bit int. A
// null image counts as 0.
qint64 Pixels(const QImage& image)
{
    return qint64(image.width()) * image.height();
}

} // namespace

// Judges the template as it would be after the edit and throws before anything is touched.
// Pictures count together with the background: replacing a background of 4 million pixels by one
// of 6 million adds 2 million to the total.
void DesignDocument::requireRoomFor(qsizetype moreObjects, qint64 morePixels, qint64 freedPixels) const
{
    if (objectCount() + moreObjects > MaxTemplateObjects)
        throw AppError(TooManyObjectsText() + u"。"_s);
    qint64 pixels = Pixels(m_t.background);
    for (const Band& b : m_t.bands)
        for (const ReportObject& o : b.objects)
            pixels += Pixels(o.image);
    if (pixels - freedPixels + morePixels > MaxTemplatePicturePixels)
        throw AppError(PicturesTooLargeText() + u"。"_s);
}

// Has to run after the checks and before the first write, since it records the state as it stands.
// The copy is cheap because Qt's lists and images share their data until one side is written. A
// new edit drops the redo steps, which no longer follow from the present state; past 500 steps the
// oldest goes.
void DesignDocument::change()
{
    m_undo.append(m_t);
    if (m_undo.size() > MaxUndoSteps)
        m_undo.removeFirst();
    m_redo.clear();
    m_modified = true;
}

// Moves the present state to the redo list and takes back the last recorded one. It must not go
// through change(), which would clear that redo list.
void DesignDocument::undo()
{
    if (m_undo.isEmpty())
        return;
    m_redo.append(m_t);
    m_t = m_undo.takeLast();
    // Stepping back counts as a modification even when it reaches the saved state, because no step
    // is marked as the saved one.
    m_modified = true;
}

void DesignDocument::redo()
{
    if (m_redo.isEmpty())
        return;
    m_undo.append(m_t);
    m_t = m_redo.takeLast();
    m_modified = true;
}

// Throws for a band number out of range, so several methods call it just as a check and drop the
// result.
Band& DesignDocument::bandRef(int band)
{
    if (band < 0 || band >= m_t.bands.size())
        throw AppError(u"区域不存在。"_s);
    return m_t.bands[band];
}

void DesignDocument::setTitle(const QString& title)
{
    if (title == m_t.title)
        return;
    change();
    m_t.title = title;
}

void DesignDocument::setPage(const PageSetup& page)
{
    PageSetup p = page;
    // Done before the checks below, so that they see the page as it will be stored.
    if (p.size != u"Custom"_s && !p.setSizeName(p.size))
        p.size = u"Custom"_s;
    const QRectF body = p.body();
    // Margins may not use up the paper: 210 mm wide with 105 mm left and right leaves a body of 0
    // and is refused.
    if (p.width < 10 || p.height < 10 || body.width() <= 0 || body.height() <= 0)
        throw AppError(u"纸张尺寸或页边距无效。"_s);
    if (p.width > MaxPageSideMm || p.height > MaxPageSideMm)
        throw AppError(PageTooLargeText() + u"。"_s);
    change();
    m_t.page = p;
}

int DesignDocument::addBand(BandKind kind, double height)
{
    // A kind that is already there is not added twice; -1 tells the caller that nothing changed.
    if (m_t.band(kind))
        return -1;
    change();
    Band b;
    b.kind = kind;
    b.height = height;
    // changeBand refuses a detail band without a key field, so a new one starts with one.
    if (kind == BandKind::DetailData)
        b.keyField = u"交易编号"_s;
    // Goes before the first band of equal or higher rank: with title, master data and footer
    // present, a column header lands at index 1. Later bands move down by one.
    int at = 0;
    while (at < m_t.bands.size() && BandOrder(m_t.bands[at].kind) < BandOrder(kind))
        ++at;
    m_t.bands.insert(at, b);
    return at;
}

void DesignDocument::changeBand(int band, const Band& settings)
{
    Band& b = bandRef(band);
    if (settings.kind == BandKind::DetailData && settings.keyField.trimmed().isEmpty())
        throw AppError(u"明细区域需要关联字段。"_s);
    if (settings.labels.columns < 1 || settings.height <= 0)
        throw AppError(u"区域高度或标签列数无效。"_s);
    change();
    // Fetched again on purpose. The copy made by change() shares its data with m_t, and b points
    // into that shared data, so writing through b would alter the recorded step too. This access
    // detaches m_t; target is the live band, while b still reads the old values.
    Band& target = m_t.bands[band];
    const QList<ReportObject> objects = b.objects;
    target = settings;
    // The kind and the objects stay the band's own, whatever the settings carry; another kind
    // would break the page order.
    target.kind = b.kind;
    target.objects = objects;
}

void DesignDocument::removeBand(int band)
{
    bandRef(band);
    change();
    m_t.bands.removeAt(band);
}

// Counts up from 1 and so fills gaps: with Memo1 and Memo3 in use, the prefix Memo gives Memo2.
QString DesignDocument::freeName(const QString& prefix) const
{
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!m_t.findObject(name))
            return name;
    }
}

ObjectRef DesignDocument::addObject(int band, ReportObject object)
{
    bandRef(band);
    requireRoomFor(1, Pixels(object.image));
    // A name already in use becomes the prefix as it stands, digits included: a second Memo1 is
    // named Memo11 if that is free.
    if (object.name.isEmpty() || m_t.findObject(object.name))
        object.name = freeName(object.name.isEmpty() ? u"Memo"_s : object.name);
    change();
    m_t.bands[band].objects.append(object);
    return { band, int(m_t.bands[band].objects.size() - 1) };
}

void DesignDocument::changeObject(ObjectRef ref, const ReportObject& object)
{
    const ReportObject& old = this->object(ref);
    // Only a real renaming is checked. A change of case alone passes, as the name found could be
    // the object's own.
    if (!object.name.isEmpty() && object.name.compare(old.name, Qt::CaseInsensitive) != 0
        && m_t.findObject(object.name))
        throw AppError(u"对象名“%1”已经存在。"_s.arg(object.name));
    // A line's width and height carry its direction, so they may be negative.
    if (object.type != ObjectType::Line && (object.w < 0 || object.h < 0))
        throw AppError(u"对象的宽度和高度不能为负数。"_s);
    change();
    m_t.bands[ref.band].objects[ref.index] = object;
}

double DesignDocument::snapped(double mm) const
{
    // Rounds to the nearest grid line: with a grid of 2.5 mm, 6 becomes 5 and 6.5 becomes 7.5.
    return m_snap ? std::round(mm / m_grid) * m_grid : mm;
}

void DesignDocument::moveObjects(const QList<ObjectRef>& refs, double dxMm, double dyMm)
{
    if (refs.isEmpty() || (dxMm == 0 && dyMm == 0))
        return;
    for (const ObjectRef& r : refs)
        object(r);
    change();
    // Each object is limited on its own: moved by -10, an x of 4 becomes 0 and an x of 20 becomes
    // 10.
    for (const ObjectRef& r : refs) {
        ReportObject& o = m_t.bands[r.band].objects[r.index];
        // Kept on the paper: an object dragged off its band's left or top edge stops there.
        o.x = std::max(0.0, o.x + dxMm);
        o.y = std::max(0.0, o.y + dyMm);
    }
}

ObjectRef DesignDocument::moveToBand(ObjectRef ref, int band, std::optional<QPointF> at)
{
    const ReportObject& old = object(ref);
    bandRef(band);
    if (band == ref.band)
        return ref;
    const QList<double> tops = bandTops();
    ReportObject o = old;
    // An object's y counts from the top of its band, so the difference of the tops keeps its place
    // on the paper: y 5 in a band at 30 mm becomes 15 in a band at 20 mm. A result above the new
    // band is set to 0, and a place given by the caller replaces this one.
    o.y = std::max(0.0, o.y + tops[ref.band] - tops[band]);
    if (at) {
        o.x = std::max(0.0, at->x());
        o.y = std::max(0.0, at->y());
    }
    change();
    m_t.bands[ref.band].objects.removeAt(ref.index);
    m_t.bands[band].objects.append(o);
    return { band, int(m_t.bands[band].objects.size() - 1) };
}

void DesignDocument::setGeometry(ObjectRef ref, const QRectF& mm)
{
    const ReportObject& old = object(ref);
    ReportObject o = old;
    if (o.type == ObjectType::Line) {
        // A line keeps its direction; the box gives its extent.
        const QRectF r = mm.normalized();
        const bool left = old.w < 0, up = old.h < 0;
        // x and y are the line's starting point, which is the right or lower edge when it runs
        // left or up. A line with w = -20 fitted to a box from 10 to 40 gets x = 40 and w = -30.
        o.x = left ? r.right() : r.left();
        o.y = up ? r.bottom() : r.top();
        o.w = left ? -r.width() : r.width();
        o.h = up ? -r.height() : r.height();
    } else {
        const QRectF r = mm.normalized();
        o.x = std::max(0.0, r.x());
        o.y = std::max(0.0, r.y());
        o.w = r.width();
        o.h = r.height();
    }
    // A drag that ends where it began records no undo step.
    if (o.x == old.x && o.y == old.y && o.w == old.w && o.h == old.h)
        return;
    change();
    m_t.bands[ref.band].objects[ref.index] = o;
}

void DesignDocument::removeObjects(QList<ObjectRef> refs)
{
    if (refs.isEmpty())
        return;
    for (const ObjectRef& r : refs)
        object(r);
    change();
    // From the back, so the places of the others stay right.
    std::sort(refs.begin(), refs.end(),
        [](const ObjectRef& a, const ObjectRef& b) { return std::tie(a.band, a.index) > std::tie(b.band, b.index); });
    // Equal refs are neighbours after the sort. Left in, a double would remove whichever object
    // had moved into the freed place.
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    for (const ObjectRef& r : refs)
        m_t.bands[r.band].objects.removeAt(r.index);
}

ObjectRef DesignDocument::bringToFront(ObjectRef ref)
{
    object(ref);
    auto& list = m_t.bands[ref.band].objects;
    if (ref.index == list.size() - 1)
        return ref;
    change();
    list.append(list.takeAt(ref.index));
    return { ref.band, int(list.size() - 1) };
}

ObjectRef DesignDocument::sendToBack(ObjectRef ref)
{
    object(ref);
    auto& list = m_t.bands[ref.band].objects;
    if (ref.index == 0)
        return ref;
    change();
    list.prepend(list.takeAt(ref.index));
    return { ref.band, 0 };
}

QList<ObjectRef> DesignDocument::paste(int band, const QList<ReportObject>& objects)
{
    bandRef(band);
    if (objects.isEmpty())
        return {};
    qint64 pixels = 0;
    for (const ReportObject& o : objects)
        pixels += Pixels(o.image);
    // Checked for the whole group before the first object goes in, so a paste happens completely
    // or not at all, and as one undo step.
    requireRoomFor(objects.size(), pixels);
    change();
    QList<ObjectRef> added;
    for (ReportObject o : objects) {
        static const QRegularExpression trailingNumber(u"\\d+$"_s);
        QString prefix = o.name;
        prefix.remove(trailingNumber);
        // Names are settled one by one against a template that already holds the objects pasted
        // before. With Memo1 to Memo3 present, two pasted copies of Memo3 become Memo4 and Memo5.
        if (o.name.isEmpty() || m_t.findObject(o.name))
            o.name = freeName(prefix.isEmpty() ? u"Memo"_s : prefix);
        // Moved by one grid step, whether or not snapping is on, so that a copy does not lie
        // exactly over its original.
        o.x += m_grid;
        o.y += m_grid;
        m_t.bands[band].objects.append(o);
        added.append({ band, int(m_t.bands[band].objects.size() - 1) });
    }
    return added;
}

void DesignDocument::setBackground(const QImage& image, const QString& file)
{
    // The old background counts as freed, since the new one takes its place.
    requireRoomFor(0, Pixels(image), Pixels(m_t.background));
    change();
    m_t.background = image;
    m_t.backgroundFile = file;
}

void DesignDocument::clearBackground()
{
    if (m_t.background.isNull() && m_t.backgroundFile.isEmpty())
        return;
    change();
    m_t.background = QImage();
    m_t.backgroundFile.clear();
}

// Stacks the bands without gaps from the top of the page body, in paper millimetres: a top margin
// of 10 and heights of 14 and 36 give tops of 10 and 24.
QList<double> DesignDocument::bandTops() const
{
    QList<double> tops;
    double y = m_t.page.body().top();
    for (const Band& b : m_t.bands) {
        tops.append(y);
        y += b.height;
    }
    return tops;
}

int DesignDocument::bandAt(double yMm) const
{
    const QList<double> tops = bandTops();
    // The lower edge is excluded, so a point on the border of two bands belongs to the lower one.
    // Above the first band and below the last the answer is -1.
    for (int i = 0; i < tops.size(); ++i)
        if (yMm >= tops[i] && yMm < tops[i] + m_t.bands[i].height)
            return i;
    return -1;
}

QRectF DesignDocument::paperRect(ObjectRef ref) const
{
    const ReportObject& o = object(ref);
    // Normalized, because a line running left or up has a negative extent, which would make an
    // unusable box.
    return o.rect().normalized().translated(m_t.page.body().left(), bandTops().at(ref.band));
}

// Builds the page as the designer shows it: each band once at its design height, with field
// references as plain text. Items keep the order of the objects in their band, so later ones come
// on top. An object that reads a field unknown to the template's kind turns red.
PreparedPage DesignDocument::designPage() const
{
    PreparedPage page;
    page.size = m_t.page.paperSize();
    const QList<double> tops = bandTops();
    const double left = m_t.page.body().left();
    const templates::TemplateKind& known = kind();
    for (int b = 0; b < m_t.bands.size(); ++b) {
        for (const ReportObject& o : m_t.bands[b].objects) {
            PageItem item;
            item.name = o.name;
            item.rect = o.rect().translated(left, tops[b]);
            item.color = templates::ReadsUnknownField(m_t, o, known) ? QColor(Qt::red) : o.color;
            item.fill = o.fill;
            item.lineWidth = o.lineWidth;
            item.lineStyle = o.lineStyle;
            switch (o.type) {
            case ObjectType::Text: {
                item.kind = PageItem::Kind::Text;
                item.text = o.text;
                item.font = o.font;
                item.frame = o.frame;
                const LaidOutText laid = LayOutText(o.text, o.font, o.w, o.wrap, o.align, o.valign, o.h);
                // Lines whose lower edge passes the box by more than 0.25 mm are dropped, but the
                // first stays, so text in a box that is too low remains visible.
                for (const TextLine& line : laid.lines)
                    if (item.lines.isEmpty() || line.origin.y() - laid.ascent + laid.lineHeight <= o.h + 0.25)
                        item.lines.append(line);
                break;
            }
            case ObjectType::Line:
                item.kind = PageItem::Kind::Line;
                // Has to come before the rectangle is normalized, which would move the top left
                // corner of a line running left or up away from its starting point.
                item.line = QLineF(item.rect.topLeft(), item.rect.topLeft() + QPointF(o.w, o.h));
                item.rect = item.rect.normalized();
                break;
            case ObjectType::Rect:
                item.kind = PageItem::Kind::Rect;
                break;
            case ObjectType::Picture:
                item.kind = PageItem::Kind::Picture;
                item.image = o.image;
                item.keepAspect = o.keepAspect;
                break;
            case ObjectType::Barcode: {
                // The designer shows the bars of the data as written; a field reference cannot be
                // encoded yet and shows as its framed text.
                const BarcodeBars bars = EncodeBarcode(o.symbology, o.text.trimmed());
                // Data that cannot be encoded is shown as framed text in the same way as a field
                // reference.
                if (bars.error.isEmpty() && !o.text.contains(u'[')) {
                    item.kind = PageItem::Kind::Bars;
                    item.text = bars.text;
                    // The bars are given as fractions of the box: one at 0.5 in an object 40 mm
                    // wide starts 20 mm from its left edge.
                    for (const QRectF& bar : bars.bars)
                        item.bars.append(QRectF(item.rect.x() + bar.x() * o.w, item.rect.y() + bar.y() * o.h,
                            bar.width() * o.w, bar.height() * o.h));
                } else {
                    item.kind = PageItem::Kind::Text;
                    item.text = o.text;
                    item.font = o.font;
                    item.frame = FrameAll;
                    item.lines = LayOutText(o.text, o.font, o.w, false, HAlign::Center, VAlign::Center, o.h).lines;
                }
                break;
            }
            }
            page.items.append(std::move(item));
        }
    }
    return page;
}

// Makes three rows for each data source the bands use, each value being the field's name and the
// row number, such as 库存1 to 库存3. It gathers the fields from the object texts, fits them to the
// kind if one is given, fills the rows, and last makes the detail keys agree with the master's.
QHash<QString, DataSource> SampleSources(const ReportTemplate& t, const templates::TemplateKind* kind)
{
    // [字段] and [frDBDataSet1."字段"]; functions, page numbers and the like stay out.
    static const QRegularExpression field(uR"re(\[(?:(\w+)\.)?"?([^\[\]"()#.]+)"?\])re"_s);
    QHash<QString, QStringList> fields;
    for (const Band& b : t.bands) {
        if (b.dataSource.isEmpty())
            continue;
        // The lookup alone creates the entry, so a source is listed even when its band shows no
        // field.
        fields[b.dataSource];
        for (const ReportObject& o : b.objects) {
            auto it = field.globalMatch(o.text);
            while (it.hasNext()) {
                const auto m = it.next();
                // An unqualified field belongs to the band's own source; a qualified one goes to
                // the source it names, which may be another band's.
                const QString source = m.captured(1).isEmpty() ? b.dataSource : m.captured(1);
                QStringList& target = fields[source];
                if (!target.contains(m.captured(2)))
                    target.append(m.captured(2));
            }
        }
        // The linking below needs the key column even when no object prints it.
        if (QStringList& list = fields[b.dataSource]; !b.keyField.isEmpty() && !list.contains(b.keyField))
            list.append(b.keyField);
    }
    if (kind) {
        // Only what the printer binds: its sources with all their fields.
        QHash<QString, QStringList> given;
        // Sources the kind does not know drop out here. Without a kind, the gathered names stand
        // as they are.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (const templates::SourceFields* s = kind->source(it.key()))
                given.insert(it.key(), s->fields);
        fields = given;
    }
    QHash<QString, DataSource> sources;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        DataSource s(it.value());
        for (int row = 1; row <= 3; ++row) {
            QVariantList values;
            for (const QString& name : it.value())
                values << name + QString::number(row);
            s.addRow(values);
        }
        sources.insert(it.key(), s);
    }
    // Detail rows follow their master by the key field: the same sample key on both sides.
    for (const Band& b : t.bands) {
        if (b.kind != BandKind::DetailData || !sources.contains(b.dataSource))
            continue;
        // With no master field named, both sides are linked by a field of the same name.
        const QString masterField = b.masterField.isEmpty() ? b.keyField : b.masterField;
        for (const Band& m : t.bands) {
            if (m.kind != BandKind::MasterData || !sources.contains(m.dataSource))
                continue;
            // Both keys were checked with contains, so neither lookup inserts an entry, which
            // could invalidate the other reference.
            DataSource& master = sources[m.dataSource];
            DataSource& detail = sources[b.dataSource];
            QStringList masterColumns = master.columns();
            if (!masterColumns.contains(masterField, Qt::CaseInsensitive)) {
                DataSource grown(masterColumns << masterField);
                for (qsizetype r = 0; r < master.rowCount(); ++r) {
                    QVariantList values;
                    for (int c = 0; c < grown.columns().size(); ++c)
                        values << master.value(r, c);
                    grown.addRow(values);
                }
                master = grown;
            }
            // Rebuilds the detail with one row for each master row. The key column takes the
            // master's value and the others keep their own samples, so detail row 2 belongs to
            // master row 2 even when the key fields have different names.
            DataSource linked(detail.columns());
            for (qsizetype r = 0; r < master.rowCount(); ++r) {
                QVariantList values;
                for (int c = 0; c < detail.columns().size(); ++c)
                    values << (detail.columns()[c].compare(b.keyField, Qt::CaseInsensitive) == 0
                            ? master.value(r, masterField)
                            : detail.value(r, c));
                linked.addRow(values);
            }
            detail = linked;
        }
    }
    return sources;
}

// Binds the samples under the source names used in the report's own template, so that its bands
// find them; a null kind leaves the choice of fields to the template.
void BindSampleData(Report& report, const templates::TemplateKind* kind)
{
    const QHash<QString, DataSource> sources = SampleSources(report.reportTemplate(), kind);
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        report.bind(it.key(), it.value());
}

} // namespace design
