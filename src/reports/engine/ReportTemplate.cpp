/*
 * Turns report templates between their JSON form and the structures the rest of the engine works
 * on, refusing input that is damaged or over the limits. Loading goes from file bytes through
 * ParseTemplate to ParseBand and ParseObject, which read each key through small typed readers with
 * a fallback for absent keys. One Budget is passed down that whole path, so objects and picture
 * pixels are counted over the template and not per band. The helpers throw Damaged or Beyond with
 * a bare reason, and ParseTemplate turns both into an AppError naming the file. Saving runs the
 * other way and leaves out many values equal to the reader's fallbacks, so the two sides have to
 * change together.
 */
#include "reports/engine/ReportTemplate.h"

#include "common/OwnerFile.h"
#include "data/DbError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Sizes are portrait millimetres. The name is a char16_t pointer because a QString could not sit
// in a constexpr table.
struct PaperSize {
    const char16_t* name;
    double width, height;
};

// B5 is the ISO size; the JIS sheet of the same name is 182 × 257 mm.
constexpr PaperSize PaperSizes[] = {
    { u"A3", 297, 420 },
    { u"A4", 210, 297 },
    { u"A5", 148, 210 },
    { u"B5", 176, 250 },
    { u"Letter", 215.9, 279.4 },
};

// One table serves reading and writing, so a kind cannot be saved under one name and looked up
// under another. These strings are part of the file format: renaming one makes existing templates
// unreadable.
const QList<std::pair<BandKind, QString>>& BandKindNames()
{
    static const QList<std::pair<BandKind, QString>> names {
        { BandKind::Title, u"title"_s },
        { BandKind::PageHeader, u"pageHeader"_s },
        { BandKind::ColumnHeader, u"columnHeader"_s },
        { BandKind::MasterData, u"masterData"_s },
        { BandKind::DetailHeader, u"detailHeader"_s },
        { BandKind::DetailData, u"detailData"_s },
        { BandKind::Footer, u"footer"_s },
        { BandKind::Summary, u"summary"_s },
        { BandKind::PageFooter, u"pageFooter"_s },
    };
    return names;
}

const QList<std::pair<ObjectType, QString>>& ObjectTypeNames()
{
    static const QList<std::pair<ObjectType, QString>> names {
        { ObjectType::Text, u"text"_s },
        { ObjectType::Line, u"line"_s },
        { ObjectType::Rect, u"rect"_s },
        { ObjectType::Picture, u"picture"_s },
        { ObjectType::Barcode, u"barcode"_s },
    };
    return names;
}

// The match is exact, case included. An unknown name gives nullopt instead of throwing, so that
// the caller can quote it in its own message.
template <typename E> std::optional<E> FromName(const QList<std::pair<E, QString>>& names, const QString& name)
{
    for (const auto& [value, n] : names)
        if (n == name)
            return value;
    return std::nullopt;
}

// A value missing from the table gives an empty name, which the reader would then refuse. A new
// enumerator therefore needs its table entry before it can be saved.
template <typename E> QString ToName(const QList<std::pair<E, QString>>& names, E value)
{
    for (const auto& [v, n] : names)
        if (v == value)
            return n;
    return {};
}

// A damaged file: the reason goes into the message after the file name.
struct Damaged {
    QString reason;
};
// A sound file that asks for more than a template may hold.
struct Beyond {
    QString reason;
};

// What the template read so far has taken of its limits.
struct Budget {
    // Both counts only grow while a template is parsed; nothing is given back when a band is
    // finished.
    int objects = 0;
    qint64 pixels = 0;
};

// A picture of the template: its size is read from the header and counted before anything is
// decoded, so that a small file cannot unpack into gigabytes.
QImage ReadPicture(QImageReader& reader, Budget& budget)
{
    // The width is widened to 64 bits before multiplying, since the product of two ints can
    // overflow. Pictures add up: four of 4000 × 3000 make 48 million and pass, a fifth brings 60
    // million and throws.
    const auto count = [&](QSize size) {
        budget.pixels += qint64(size.width()) * size.height();
        if (budget.pixels > MaxTemplatePicturePixels)
            throw Beyond { PicturesTooLargeText() };
    };
    const QSize announced = reader.size();
    if (announced.isValid())
        count(announced);
    // A failed read leaves a null image and does not throw; the callers decide whether that is an
    // error.
    QImage image = reader.read();
    if (!announced.isValid() && !image.isNull())
        count(image.size()); // a format that tells its size only by decoding
    return image;
}

// Reads a number that may be absent or null, in which case the fallback is returned without a
// range check. The limit holds for both signs: 1000 passes, 1000.5 is refused, and with
// nonNegative off so is -1000.5. It is also applied to values that are not lengths, such as font
// sizes and label counts.
double Number(const QJsonObject& o, const char* key, double fallback, bool nonNegative = true)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        throw Damaged { u"“%1”不是数值"_s.arg(QLatin1String(key)) };
    const double d = v.toDouble();
    if (!std::isfinite(d) || (nonNegative && d < 0) || std::abs(d) > MaxPageSideMm)
        throw Damaged { u"“%1”超出范围"_s.arg(QLatin1String(key)) };
    return d;
}

// Absent and null mean the fallback; a value of another type is an error and is not converted, so
// a number where text belongs is refused.
QString Text(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw Damaged { u"“%1”不是文本"_s.arg(QLatin1String(key)) };
    return v.toString();
}

// Only a JSON true or false counts: 1 or "true" in quotes is refused.
bool Flag(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isBool())
        throw Damaged { u"“%1”不是逻辑值"_s.arg(QLatin1String(key)) };
    return v.toBool();
}

// An empty string is treated like an absent key and gives the fallback, which for a fill is the
// invalid colour meaning none.
QColor Colour(const QJsonObject& o, const char* key, const QColor& fallback)
{
    const QString text = Text(o, key);
    if (text.isEmpty())
        return fallback;
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        throw Damaged { u"颜色“%1”无效"_s.arg(text) };
    return c;
}

// Alpha is written only when it matters: opaque red becomes #ff0000, half-transparent red
// #80ff0000. QColor::fromString reads both forms back.
QString ColourText(const QColor& c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Each letter sets one bit, so order and repeats do not matter: "lt" and "tl" both give 1 | 2 = 3,
// and empty text gives FrameNone. The word "all" has to be tested first, because its "a" is no
// side letter and would throw in the loop.
unsigned FrameFromText(const QString& text)
{
    if (text == u"all"_s)
        return FrameAll;
    unsigned frame = FrameNone;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 'l':
            frame |= FrameLeft;
            break;
        case 't':
            frame |= FrameTop;
            break;
        case 'r':
            frame |= FrameRight;
            break;
        case 'b':
            frame |= FrameBottom;
            break;
        default:
            throw Damaged { u"边框“%1”无效"_s.arg(text) };
        }
    }
    return frame;
}

// The inverse of FrameFromText, with the letters in a fixed order: 15 gives "all", 3 gives "lt", 0
// gives empty text.
QString FrameText(unsigned frame)
{
    if (frame == FrameAll)
        return u"all"_s;
    QString text;
    if (frame & FrameLeft)
        text += u'l';
    if (frame & FrameTop)
        text += u't';
    if (frame & FrameRight)
        text += u'r';
    if (frame & FrameBottom)
        text += u'b';
    return text;
}

// A picture file named in a template is read only from inside the template's folder.
QImage PictureInFolder(const QString& folder, const QString& file, Budget& budget)
{
    // Each refusal here gives a null image and no exception, so a template whose picture file is
    // missing still opens. The file name stays in the object and is kept on saving.
    if (folder.isEmpty() || file.isEmpty() || QDir::isAbsolutePath(file))
        return {};
    // Canonical paths have links and ".." resolved, so the comparison below sees where the file
    // really lies. They are empty when the path does not exist.
    const QString root = QDir(folder).canonicalPath();
    const QString path = QFileInfo(QDir(folder).filePath(file)).canonicalFilePath();
    // The added slash makes the prefix end at a folder boundary; without it a root of /reports
    // would also accept /reports2/a.png.
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + u'/'))
        return {};
    QImageReader reader(path);
    return ReadPicture(reader, budget);
}

// Qt's decoder skips characters that are not base64, so bad data shows up only as a null image,
// which the callers test for. The buffer and reader work on `bytes` in place, so it has to outlive
// them.
QImage PictureFromData(const QString& base64, Budget& budget)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    return ReadPicture(reader, budget);
}

// Reads every property whatever the object's type, so a rectangle with a bad "symbology" is
// refused too. Keys it does not know are ignored.
ReportObject ParseObject(const QJsonObject& o, const QString& folder, Budget& budget)
{
    ReportObject obj;
    const QString typeName = Text(o, "type", u"text"_s);
    const auto type = FromName(ObjectTypeNames(), typeName);
    if (!type)
        throw Damaged { u"未知的对象类型“%1”"_s.arg(typeName) };
    obj.type = *type;
    obj.name = Text(o, "name");
    obj.x = Number(o, "x", 0);
    obj.y = Number(o, "y", 0);
    // Lines may run upwards or to the left.
    const bool line = obj.type == ObjectType::Line;
    // For example, a line with x = 50 and w = -20 ends at x = 30; other objects with a negative
    // size are refused.
    obj.w = Number(o, "w", 0, !line);
    obj.h = Number(o, "h", 0, !line);
    obj.text = Text(o, "text");
    obj.color = Colour(o, "color", Qt::black);
    obj.fill = Colour(o, "fill", QColor());
    obj.lineWidth = Number(o, "lineWidth", 0.2);
    const QString style = Text(o, "lineStyle", u"solid"_s);
    if (style == u"solid"_s)
        obj.lineStyle = LineStyle::Solid;
    else if (style == u"dash"_s)
        obj.lineStyle = LineStyle::Dash;
    else if (style == u"dot"_s)
        obj.lineStyle = LineStyle::Dot;
    else
        throw Damaged { u"线型“%1”无效"_s.arg(style) };

    if (const QJsonValue f = o.value(u"font"_s); f.isObject()) {
        const QJsonObject font = f.toObject();
        obj.font.family = Text(font, "family", obj.font.family);
        obj.font.size = Number(font, "size", obj.font.size);
        // Number has already refused negative sizes and those above 1000; this narrows the range
        // to 1 to 500 points, so zero is caught here.
        if (obj.font.size < 1 || obj.font.size > 500)
            throw Damaged { u"字号超出范围"_s };
        obj.font.bold = Flag(font, "bold", false);
        obj.font.italic = Flag(font, "italic", false);
        obj.font.underline = Flag(font, "underline", false);
    } else if (!f.isUndefined()) {
        // An absent font keeps the defaults of FontSpec. A null one ends up here and is refused,
        // unlike a null read through Text or Number.
        throw Damaged { u"“font”无效"_s };
    }
    const QString align = Text(o, "align", u"left"_s);
    if (align == u"left"_s)
        obj.align = HAlign::Left;
    else if (align == u"center"_s)
        obj.align = HAlign::Center;
    else if (align == u"right"_s)
        obj.align = HAlign::Right;
    else
        throw Damaged { u"对齐方式“%1”无效"_s.arg(align) };
    const QString valign = Text(o, "valign", u"top"_s);
    if (valign == u"top"_s)
        obj.valign = VAlign::Top;
    else if (valign == u"center"_s)
        obj.valign = VAlign::Center;
    else if (valign == u"bottom"_s)
        obj.valign = VAlign::Bottom;
    else
        throw Damaged { u"对齐方式“%1”无效"_s.arg(valign) };
    obj.wrap = Flag(o, "wrap", true);
    obj.stretch = Flag(o, "stretch", false);
    obj.frame = FrameFromText(Text(o, "frame"));
    obj.format = Text(o, "format");

    obj.file = Text(o, "file");
    // Embedded data is tried first, and the file is not opened when there is any. Data that cannot
    // be decoded makes the template damaged, whereas an unreadable file just leaves the image
    // null.
    if (const QString data = Text(o, "data"); !data.isEmpty()) {
        obj.image = PictureFromData(data, budget);
        if (obj.image.isNull())
            throw Damaged { u"图片“%1”无法读取"_s.arg(obj.name) };
    } else if (!obj.file.isEmpty()) {
        obj.image = PictureInFolder(folder, obj.file, budget);
    }
    obj.keepAspect = Flag(o, "keepAspect", true);

    const QString symbology = Text(o, "symbology", u"code128"_s);
    if (symbology == u"code128"_s)
        obj.symbology = Symbology::Code128;
    else if (symbology == u"ean13"_s)
        obj.symbology = Symbology::Ean13;
    else
        throw Damaged { u"条码类型“%1”无效"_s.arg(symbology) };
    obj.showText = Flag(o, "showText", true);
    return obj;
}

// The kind has no fallback: a band without one is refused like a band with an unknown one. The
// budget is the template's, so this band's objects add to those of the bands before it.
Band ParseBand(const QJsonObject& o, const QString& folder, Budget& budget)
{
    Band band;
    const QString kindName = Text(o, "kind");
    const auto kind = FromName(BandKindNames(), kindName);
    if (!kind)
        throw Damaged { u"未知的区域类型“%1”"_s.arg(kindName) };
    band.kind = *kind;
    band.height = Number(o, "height", 10);
    band.dataSource = Text(o, "dataSource");
    band.keyField = Text(o, "keyField");
    band.masterField = Text(o, "masterField");
    band.printWhenEmpty = Flag(o, "printWhenEmpty", false);
    band.keepTogether = Flag(o, "keepTogether", false);
    if (const QJsonValue l = o.value(u"labels"_s); l.isObject()) {
        const QJsonObject labels = l.toObject();
        // The cast drops fractions: 2.9 becomes 2 columns, and 0.5 becomes 0, which the check
        // below refuses. Number's limit keeps the value well inside an int.
        band.labels.columns = int(Number(labels, "columns", 1));
        band.labels.rows = int(Number(labels, "rows", 0));
        band.labels.width = Number(labels, "width", 0);
        band.labels.columnGap = Number(labels, "columnGap", 0);
        band.labels.rowGap = Number(labels, "rowGap", 0);
        if (band.labels.columns < 1)
            throw Damaged { u"标签列数无效"_s };
    }
    // An absent "objects" is allowed and gives an empty band, since toArray() of an undefined
    // value is an empty array.
    const QJsonValue objects = o.value(u"objects"_s);
    if (!objects.isUndefined() && !objects.isArray())
        throw Damaged { u"“objects”无效"_s };
    // Counted before any object is read, so that a file of a million objects costs no more than its parse.
    budget.objects += int(std::min<qsizetype>(objects.toArray().size(), MaxTemplateObjects + 1));
    // The total runs over all bands read so far: 1500 objects in one and 600 in the next make 2100
    // and are refused. Capping each addition at one above the limit keeps the sum within an int
    // for an array of whatever length.
    if (budget.objects > MaxTemplateObjects)
        throw Beyond { TooManyObjectsText() };
    for (const QJsonValue& v : objects.toArray()) {
        if (!v.isObject())
            throw Damaged { u"对象无效"_s };
        band.objects.append(ParseObject(v.toObject(), folder, budget));
    }
    return band;
}

// PNG is lossless, so loading and saving again does not degrade the picture.
QString PngBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Optional keys are left out when they hold the value ParseObject falls back to: "wrap", for
// instance, is written only when false. Changing a fallback there without changing the test here
// would alter templates on their next load.
QJsonObject ObjectToJson(const ReportObject& obj)
{
    QJsonObject o;
    o[u"type"_s] = ToName(ObjectTypeNames(), obj.type);
    if (!obj.name.isEmpty())
        o[u"name"_s] = obj.name;
    o[u"x"_s] = obj.x;
    o[u"y"_s] = obj.y;
    o[u"w"_s] = obj.w;
    o[u"h"_s] = obj.h;
    if (obj.color != QColor(Qt::black))
        o[u"color"_s] = ColourText(obj.color);
    if (obj.fill.isValid())
        o[u"fill"_s] = ColourText(obj.fill);
    // A default object to compare the line width with. ParseObject has its own 0.2 as fallback,
    // which has to stay equal to the member's default.
    const ReportObject plain;
    switch (obj.type) {
    case ObjectType::Text:
    case ObjectType::Barcode: {
        o[u"text"_s] = obj.text;
        if (obj.type == ObjectType::Barcode) {
            o[u"symbology"_s] = obj.symbology == Symbology::Ean13 ? u"ean13"_s : u"code128"_s;
            o[u"showText"_s] = obj.showText;
        }
        // Family and size are written even when they are the defaults; the style flags only when
        // set.
        QJsonObject font { { u"family"_s, obj.font.family }, { u"size"_s, obj.font.size } };
        if (obj.font.bold)
            font[u"bold"_s] = true;
        if (obj.font.italic)
            font[u"italic"_s] = true;
        if (obj.font.underline)
            font[u"underline"_s] = true;
        o[u"font"_s] = font;
        if (obj.align != HAlign::Left)
            o[u"align"_s] = obj.align == HAlign::Center ? u"center"_s : u"right"_s;
        if (obj.valign != VAlign::Top)
            o[u"valign"_s] = obj.valign == VAlign::Center ? u"center"_s : u"bottom"_s;
        if (!obj.wrap)
            o[u"wrap"_s] = false;
        if (obj.stretch)
            o[u"stretch"_s] = true;
        if (obj.frame != FrameNone)
            o[u"frame"_s] = FrameText(obj.frame);
        if (!obj.format.isEmpty())
            o[u"format"_s] = obj.format;
        break;
    }
    case ObjectType::Picture:
        // A picture with a file name is saved by that name, and its pixels are embedded only when
        // there is none.
        if (!obj.file.isEmpty()) {
            o[u"file"_s] = obj.file;
        } else if (!obj.image.isNull()) {
            o[u"data"_s] = PngBase64(obj.image);
        }
        if (!obj.keepAspect)
            o[u"keepAspect"_s] = false;
        break;
    case ObjectType::Line:
    case ObjectType::Rect:
        break;
    }
    // Line width and style go out for lines, rectangles and framed text. A text without a frame
    // draws no line, so its values are dropped and come back as the defaults.
    if (obj.type != ObjectType::Barcode && obj.type != ObjectType::Picture
        && (obj.type != ObjectType::Text || obj.frame != FrameNone)) {
        if (obj.lineWidth != plain.lineWidth)
            o[u"lineWidth"_s] = obj.lineWidth;
        if (obj.lineStyle != LineStyle::Solid)
            o[u"lineStyle"_s] = obj.lineStyle == LineStyle::Dash ? u"dash"_s : u"dot"_s;
    }
    return o;
}

} // namespace

// Margins belong to the sheet as it lies and do not turn with it. A4 with 10 mm all round gives
// 190 × 277 upright and 277 × 190 in landscape. Margins wider than the paper give a zero or
// negative size, which ParseTemplate tests for.
QRectF PageSetup::body() const
{
    const QSizeF paper = paperSize();
    return QRectF(margins.left, margins.top, paper.width() - margins.left - margins.right,
        paper.height() - margins.top - margins.bottom);
}

// Stores the table's spelling, so "a4" becomes "A4". Orientation and margins are left alone, and
// an unknown name, "Custom" among them, changes nothing.
bool PageSetup::setSizeName(const QString& name)
{
    for (const PaperSize& p : PaperSizes) {
        if (name.compare(QString::fromUtf16(p.name), Qt::CaseInsensitive) == 0) {
            size = QString::fromUtf16(p.name);
            width = p.width;
            height = p.height;
            return true;
        }
    }
    return false;
}

// Returns the first band of the kind, or null. The pointer leads into `bands` and must not be kept
// across a change to that list.
const Band* ReportTemplate::band(BandKind kind) const
{
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

Band* ReportTemplate::band(BandKind kind)
{
    return const_cast<Band*>(std::as_const(*this).band(kind));
}

const ReportObject* ReportTemplate::findObject(const QString& name) const
{
    // Unnamed objects are allowed in any number, so an empty name must not find one of them.
    if (name.isEmpty())
        return nullptr;
    for (const Band& b : bands)
        for (const ReportObject& o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

ReportObject* ReportTemplate::findObject(const QString& name)
{
    return const_cast<ReportObject*>(std::as_const(*this).findObject(name));
}

QString PageTooLargeText()
{
    return u"纸张每边最多%1毫米"_s.arg(MaxPageSideMm);
}

QString TooManyObjectsText()
{
    return u"一个模板最多%1个对象"_s.arg(MaxTemplateObjects);
}

// The message counts in units of ten thousand (万), hence the division: 50,000,000 is shown as
// 5000.
QString PicturesTooLargeText()
{
    return u"模板中的图片合计最多%1万像素"_s.arg(MaxTemplatePicturePixels / 10000);
}

QString BandKindName(BandKind kind)
{
    return ToName(BandKindNames(), kind);
}

// With an empty folder, pictures named by file are not loaded and stay null, while embedded ones
// are still read. The template is built in a local and returned only at the end, so a caller gets
// a whole one or an exception.
ReportTemplate ParseTemplate(const QByteArray& bytes, const QString& source, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(source);
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || doc.object().value(u"format"_s).toString() != QString::fromUtf16(TemplateFormat))
        throw AppError(u"%1 不是本系统的报表模板文件，无法打开。"_s.arg(shown));
    const QJsonObject root = doc.object();
    // Only a higher version is refused; a file without a version counts as 0 and is read.
    if (root.value(u"version"_s).toInt(0) > TemplateVersion)
        throw AppError(u"报表模板文件 %1 由较新的版本保存，无法打开。"_s.arg(shown));

    // The helpers know the reason but not the file, so each of their exceptions has to be caught
    // here; one thrown outside this block would leave as a bare Damaged or Beyond.
    try {
        ReportTemplate t;
        t.title = Text(root, "title");
        Budget budget;
        const QJsonValue pageValue = root.value(u"page"_s);
        if (!pageValue.isObject())
            throw Damaged { u"缺少页面设置"_s };
        const QJsonObject page = pageValue.toObject();
        const QString size = Text(page, "size", u"A4"_s);
        // A known name also sets width and height, which then serve as fallbacks further down:
        // "A5" alone gives 148 × 210, while a width in the file replaces the 148. "Custom" without
        // sizes keeps the 210 × 297 of PageSetup.
        if (!t.page.setSizeName(size)) {
            if (size != u"Custom"_s)
                throw Damaged { u"纸张“%1”未知"_s.arg(size) };
            t.page.size = size;
        }
        // Tested ahead of Number, which would report a side of 1500 as damage; this way the user
        // reads that the paper is over the limit.
        for (const char* side : { "width", "height" })
            if (const QJsonValue v = page.value(QLatin1String(side)); v.isDouble() && v.toDouble() > MaxPageSideMm)
                throw Beyond { PageTooLargeText() };
        t.page.width = Number(page, "width", t.page.width);
        t.page.height = Number(page, "height", t.page.height);
        const QString orientation = Text(page, "orientation", u"portrait"_s);
        if (orientation != u"portrait"_s && orientation != u"landscape"_s)
            throw Damaged { u"纸张方向“%1”无效"_s.arg(orientation) };
        t.page.landscape = orientation == u"landscape"_s;
        // Margins that are absent or not an object become an empty object, so each side falls back
        // to 10 mm.
        const QJsonObject margins = page.value(u"margins"_s).toObject();
        t.page.margins = { Number(margins, "left", 10), Number(margins, "top", 10), Number(margins, "right", 10),
            Number(margins, "bottom", 10) };
        const QRectF body = t.page.body();
        // On A4 upright, margins of 120 left and 100 right leave 210 - 220 = -10 mm and are
        // refused. This relies on width, height, orientation and margins all being set by now.
        if (t.page.width < 10 || t.page.height < 10 || body.width() <= 0 || body.height() <= 0)
            throw Damaged { u"页面或页边距无效"_s };

        const QJsonValue bands = root.value(u"bands"_s);
        if (!bands.isArray())
            throw Damaged { u"缺少区域"_s };
        // Shared by all bands and kept in lower case because findObject ignores case: "Memo1" and
        // "memo1" in different bands would otherwise hide one another.
        QSet<QString> names;
        QList<BandKind> kinds;
        for (const QJsonValue& v : bands.toArray()) {
            if (!v.isObject())
                throw Damaged { u"区域无效"_s };
            Band band = ParseBand(v.toObject(), folder, budget);
            // One band per kind, because band(kind) returns just the first and a second would
            // never be found through it.
            if (kinds.contains(band.kind))
                throw Damaged { u"区域“%1”重复"_s.arg(BandKindName(band.kind)) };
            kinds.append(band.kind);
            for (const ReportObject& o : band.objects) {
                if (o.name.isEmpty())
                    continue;
                if (names.contains(o.name.toLower()))
                    throw Damaged { u"对象名“%1”重复"_s.arg(o.name) };
                names.insert(o.name.toLower());
            }
            t.bands.append(std::move(band));
        }
        // Read after the bands, against the same budget: bands with 40 million pixels of pictures
        // leave 10 million for the background.
        if (const QJsonValue bg = root.value(u"background"_s); bg.isObject()) {
            const QJsonObject b = bg.toObject();
            t.backgroundFile = Text(b, "file");
            if (const QString data = Text(b, "data"); !data.isEmpty()) {
                t.background = PictureFromData(data, budget);
                if (t.background.isNull())
                    throw Damaged { u"底图无法读取"_s };
            } else if (!t.backgroundFile.isEmpty()) {
                t.background = PictureInFolder(folder, t.backgroundFile, budget);
            }
        } else if (!bg.isUndefined()) {
            throw Damaged { u"“background”无效"_s };
        }
        // Without a key field, detail rows cannot be linked to their master row. An empty master
        // field is fine, as it means the same name.
        if (const Band* detail = t.band(BandKind::DetailData); detail && detail->keyField.isEmpty())
            throw Damaged { u"明细区域缺少关联字段"_s };
        return t;
    } catch (const Damaged& d) {
        throw AppError(u"报表模板文件 %1 已损坏：%2。"_s.arg(shown, d.reason));
    } catch (const Beyond& b) {
        throw AppError(u"报表模板文件 %1 超出限制：%2。"_s.arg(shown, b.reason));
    }
}

// Checks for a regular file before opening, so that a missing file and an unreadable one get
// different messages. The size is tested before readAll, which would bring the whole file into
// memory.
ReportTemplate LoadTemplate(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw AppError(u"找不到报表模板文件：%1"_s.arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"无法读取报表模板文件：%1"_s.arg(shown));
    // Templates are small; anything very large is not one of ours.
    if (file.size() > 64 * 1024 * 1024)
        throw AppError(u"%1 不是本系统的报表模板文件，无法打开。"_s.arg(shown));
    // Picture files are looked up relative to the template's own folder, so a template can be
    // moved together with its pictures.
    return ParseTemplate(file.readAll(), path, QFileInfo(path).absolutePath());
}

// Bands and objects are JSON arrays and keep their order. Keys inside an object come out sorted,
// as QJsonObject does, whatever the order of assignment here. The limits are tested on reading,
// not here.
QByteArray TemplateToJson(const ReportTemplate& t)
{
    QJsonObject root;
    root[u"format"_s] = QString::fromUtf16(TemplateFormat);
    root[u"version"_s] = TemplateVersion;
    if (!t.title.isEmpty())
        root[u"title"_s] = t.title;
    // Width and height are saved as the portrait values with the orientation beside them. Writing
    // paperSize() instead would turn a landscape page a second time on loading.
    QJsonObject page { { u"size"_s, t.page.size }, { u"width"_s, t.page.width }, { u"height"_s, t.page.height },
        { u"orientation"_s, t.page.landscape ? u"landscape"_s : u"portrait"_s },
        { u"margins"_s,
            QJsonObject { { u"left"_s, t.page.margins.left }, { u"top"_s, t.page.margins.top },
                { u"right"_s, t.page.margins.right }, { u"bottom"_s, t.page.margins.bottom } } } };
    root[u"page"_s] = page;
    QJsonArray bands;
    for (const Band& b : t.bands) {
        QJsonObject band { { u"kind"_s, BandKindName(b.kind) }, { u"height"_s, b.height } };
        if (!b.dataSource.isEmpty())
            band[u"dataSource"_s] = b.dataSource;
        if (!b.keyField.isEmpty())
            band[u"keyField"_s] = b.keyField;
        if (!b.masterField.isEmpty())
            band[u"masterField"_s] = b.masterField;
        if (b.printWhenEmpty)
            band[u"printWhenEmpty"_s] = true;
        if (b.keepTogether)
            band[u"keepTogether"_s] = true;
        // Gaps alone do not make a label sheet: one column with no rows or width set is inactive,
        // and its gaps are not saved.
        if (b.labels.active())
            band[u"labels"_s] = QJsonObject { { u"columns"_s, b.labels.columns }, { u"rows"_s, b.labels.rows },
                { u"width"_s, b.labels.width }, { u"columnGap"_s, b.labels.columnGap },
                { u"rowGap"_s, b.labels.rowGap } };
        QJsonArray objects;
        for (const ReportObject& o : b.objects)
            objects.append(ObjectToJson(o));
        band[u"objects"_s] = objects;
        bands.append(band);
    }
    root[u"bands"_s] = bands;
    // As with picture objects, a file name takes precedence and the pixels are embedded only
    // without one.
    if (!t.backgroundFile.isEmpty())
        root[u"background"_s] = QJsonObject { { u"file"_s, t.backgroundFile } };
    else if (!t.background.isNull())
        root[u"background"_s] = QJsonObject { { u"data"_s, PngBase64(t.background) } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The JSON is complete in memory before the writer is called, and its false result is turned into
// the AppError callers expect.
void SaveTemplate(const ReportTemplate& t, const QString& path)
{
    if (!WriteOwnerFile(path, TemplateToJson(t)))
        throw AppError(u"无法保存报表模板文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

} // namespace report
