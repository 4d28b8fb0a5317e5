/*
 * Turns a template and its bound sources into pages of positioned items, and draws those pages.
 * Report owns the template, the sources and the finished pages; a Preparer exists while they are
 * being built and is driven in steps by prepareStep. Each band is measured first (its brackets
 * evaluated, its texts laid out) and then placed on the last page, with newPage called in between
 * when the band does not fit. What a field or a sum prints depends on the row cursors that step
 * moves, so these must be set before a band is emitted. A change of template or data goes through
 * invalidate, which drops the Preparer and the pages together.
 */
#include "reports/engine/Report.h"

#include "common/NumberText.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "reports/engine/Barcode.h"
#include "reports/engine/ReportRender.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Stands for the page count until the last page is known.
constexpr QChar TotalPagesMark(0xE000);

// One piece of an object's text. An empty source means that resolve searches for the column, and a
// Count without a column counts rows instead of values.
struct Token {
    enum class Kind { Literal, Field, Sum, Count, Page, TotalPages, Line };
    Kind kind = Kind::Literal;
    QString text; // Literal: the text; otherwise the bracket as written, printed when nothing matches
    QString source; // an explicitly named source
    QString column;
};

// "ds"."col", ds."col", ds.col, "col" or col.
bool ParseRef(QString ref, QString& source, QString& column)
{
    // One pair of outer brackets is taken off, so the argument of SUM([ds.col]) reads the same as
    // that of SUM(ds.col).
    ref = ref.trimmed();
    if (ref.startsWith(u'[') && ref.endsWith(u']'))
        ref = ref.mid(1, ref.size() - 2).trimmed();
    // The source part cannot contain a dot but the column can: x.y.z gives the source x and the
    // column y.z.
    static const QRegularExpression pattern(uR"re(^(?:"?([^".\[\]]+)"?\s*\.\s*)?"?([^"\[\]]+?)"?$)re"_s);
    const QRegularExpressionMatch m = pattern.match(ref);
    if (!m.hasMatch() || m.captured(2).trimmed().isEmpty())
        return false;
    source = m.captured(1).trimmed();
    column = m.captured(2).trimmed();
    return true;
}

// Tries the fixed marks first, then the aggregates, then a plain reference. What matches none of
// them keeps the kind Literal with its brackets, so [SUM()] prints as it was written.
Token ParseBracket(const QString& inner)
{
    Token token;
    token.text = u'[' + inner + u']';
    const QString upper = inner.trimmed().toUpper();
    if (upper == u"PAGE#"_s) {
        token.kind = Token::Kind::Page;
        return token;
    }
    if (upper == u"TOTALPAGES#"_s) {
        token.kind = Token::Kind::TotalPages;
        return token;
    }
    if (upper == u"LINE#"_s) {
        token.kind = Token::Kind::Line;
        return token;
    }
    // The greedy group runs to the last closing parenthesis, so a column name with parentheses
    // stays whole: SUM(a(b)) has the argument a(b).
    static const QRegularExpression aggregate(
        uR"re(^\s*(SUM|COUNT)\s*\((.*)\)\s*$)re"_s, QRegularExpression::CaseInsensitiveOption);
    if (const auto m = aggregate.match(inner); m.hasMatch()) {
        const bool sum = m.captured(1).toUpper() == u"SUM"_s;
        const QString argument = m.captured(2).trimmed();
        if (!sum && argument.isEmpty()) {
            token.kind = Token::Kind::Count;
            return token;
        }
        if (ParseRef(argument, token.source, token.column))
            token.kind = sum ? Token::Kind::Sum : Token::Kind::Count;
        return token;
    }
    if (ParseRef(inner, token.source, token.column))
        token.kind = Token::Kind::Field;
    return token;
}

QList<Token> ParseText(const QString& text)
{
    QList<Token> tokens;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // Counting the depth pairs the bracket with its own partner: [SUM([ds.col])] becomes one
        // token with the inner text SUM([ds.col]), not one that ends at the first closing bracket.
        int depth = 0;
        qsizetype end = i;
        for (; end < text.size(); ++end) {
            if (text[end] == u'[')
                ++depth;
            else if (text[end] == u']' && --depth == 0)
                break;
        }
        if (end >= text.size()) { // no closing bracket: the rest is text
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty())
            tokens.append({ Token::Kind::Literal, literal, {}, {} });
        literal.clear();
        tokens.append(ParseBracket(text.mid(i + 1, end - i - 1)));
        i = end + 1;
    }
    if (!literal.isEmpty())
        tokens.append({ Token::Kind::Literal, literal, {}, {} });
    return tokens;
}

// Counts the 0 and # characters directly after the first point: #,##0.00 gives 2, 0.0# gives 2,
// and a format without a point gives 0.
int DecimalsOf(const QString& format)
{
    const qsizetype point = format.indexOf(u'.');
    if (point < 0)
        return 0;
    int n = 0;
    for (qsizetype i = point + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
        ++n;
    return n;
}

// The printed form of a value; an invalid or null one prints as nothing. Only the number of
// decimals is taken from the format, and booleans and dates ignore it.
QString FormatValue(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    const bool fixed = !format.isEmpty();
    const int decimals = DecimalsOf(format);
    if (v.metaType() == QMetaType::fromType<Money>()) {
        const Money m = v.value<Money>();
        return fixed ? m.toFixed(std::min(decimals, 4)) : m.toString();
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? u"是"_s : u"否"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        return fixed ? QString::number(v.toDouble(), 'f', decimals) : FormatGeneral(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // A format without decimals takes the integer path, since a double would lose the last
        // digits of a very large whole number. With 0.00, 5 prints as 5.00.
        return fixed && decimals > 0 ? QString::number(double(v.toLongLong()), 'f', decimals)
                                     : QString::number(v.toLongLong());
    case QMetaType::QDate:
        return DateText(v.toDate());
    case QMetaType::QDateTime:
        return DateTimeText(v.toDateTime());
    default: {
        // Without a format the text is returned untouched, so a code made of digits is not
        // rewritten as a number.
        const QString text = v.toString();
        // Prices kept as text (the label table) take the format too.
        if (fixed)
            if (const auto m = Money::parse(text))
                return m->toFixed(std::min(decimals, 4));
        return text;
    }
    }
}

// A sum that stays exact for money and whole numbers.
class Total {
public:
    // Each kind of number goes to its own accumulator, so that money and whole numbers are not
    // rounded through a double. Nulls are skipped.
    void add(const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return;
        if (v.metaType() == QMetaType::fromType<Money>()) {
            m_money += v.value<Money>();
            m_anyMoney = true;
            return;
        }
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // Checked like money: a wrapped sum would print as a plausible wrong figure.
            if (__builtin_add_overflow(m_whole, v.toLongLong(), &m_whole))
                throw MoneyOverflow();
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            m_double += v.toDouble();
            m_anyDouble = true;
            return;
        default:
            // Text that parses as an amount joins the money sum; other text adds nothing and does
            // not stop the sum.
            if (const auto m = Money::parse(v.toString())) {
                m_money += *m;
                m_anyMoney = true;
            }
        }
    }
    // A single floating-point value makes the whole result a double; otherwise a single amount
    // makes it Money; otherwise it is a whole number. A sum over no rows is therefore 0, not
    // empty.
    QVariant value() const
    {
        if (m_anyDouble)
            return m_double + m_money.toDouble() + double(m_whole);
        if (m_anyMoney)
            return QVariant::fromValue(m_money + Money::fromUnits(m_whole));
        return QVariant::fromValue<qint64>(m_whole);
    }

private:
    Money m_money;
    qint64 m_whole = 0;
    double m_double = 0;
    bool m_anyMoney = false;
    bool m_anyDouble = false;
};

// The form in which master and detail keys are compared. Going through the printed text lets the
// integer 12 on one side match the text "12" on the other, and case is ignored. Null and empty
// keys both become the empty text and so match each other.
QString KeyText(const QVariant& v)
{
    return FormatValue(v, {}).toCaseFolded();
}

// Text keeps this far from the sides of its box, clear of a frame.
constexpr double TextPadding = 1.0;

// Lays the text out in the width left between the two paddings, then moves the lines right by one
// padding. measure and finish both come through here, so a text laid out again with the final page
// count keeps the same margins. The minimum of 0.1 keeps the width positive for a box narrower
// than 2 mm.
LaidOutText LayOutObjectText(const ReportObject& o, const QString& text, double boxHeight)
{
    LaidOutText laid
        = LayOutText(text, o.font, std::max(0.1, o.w - 2 * TextPadding), o.wrap, o.align, o.valign, boxHeight);
    for (TextLine& line : laid.lines)
        line.origin.rx() += TextPadding;
    return laid;
}

// An object of a band instance, evaluated and laid out.
struct Placed {
    // Points into the template's bands, so a Placed must not outlive the template it was measured
    // from.
    const ReportObject* object = nullptr;
    QString text;
    LaidOutText layout;
    BarcodeBars bars;
    bool total = false; // holds the page-count mark
    CellKind cell = CellKind::Text; // a text object's, when it shows one value alone
};

// What a value is in a spreadsheet cell: as its column is described, or else as its own type says.
CellKind CellKindOfValue(const QVariant& v, schema::ColType type)
{
    // The schema's description wins over the value's own type whenever it says something other
    // than text; the type decides for undescribed columns.
    if (const CellKind described = CellKindOf(type); described != CellKind::Text)
        return described;
    if (v.metaType() == QMetaType::fromType<Money>())
        return CellKind::Money;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return CellKind::Number;
    case QMetaType::QDate:
        return CellKind::Date;
    case QMetaType::QDateTime:
        return CellKind::DateTime;
    default:
        return CellKind::Text;
    }
}

} // namespace

// Fields, sums and counts with a column are listed in the order of the text, repeats included. A
// COUNT() without a column names nothing and is left out.
QList<FieldRef> FieldReferences(const QString& text)
{
    QList<FieldRef> refs;
    for (const Token& token : ParseText(text))
        if ((token.kind == Token::Kind::Field || token.kind == Token::Kind::Sum || token.kind == Token::Kind::Count)
            && !token.column.isEmpty())
            refs.append({ token.source, token.column });
    return refs;
}

// One run of preparing a report. It holds references to the Report and its template and pointers
// to the bound sources, so it has to be destroyed before any of these change.
class Preparer {
public:
    explicit Preparer(Report& report);
    bool step(int budget);

private:
    // Master prints one master row and the detail header, Detail prints one detail row per pass
    // and at last the footer, then returns to Master. When the master rows are used up, Summary
    // prints the summary band and closes the report.
    enum class Phase { Master, Detail, Summary, Done };

    // What evaluating a text depends on besides the cursors: the band decides where columns are
    // looked up and which rows a sum covers, and the line is what LINE# prints.
    struct Context {
        const Band* band = nullptr;
        int line = 0;
    };

    const Band* bandOf(BandKind kind) const { return m_template.band(kind); }
    const DataSource* sourceNamed(const QString& name) const;
    qsizetype cursorOf(const DataSource* source) const;
    const DataSource* resolve(const Token& token, const Band* band, int& column) const;
    QList<qsizetype> scopeRows(const DataSource* source, const Band* band) const;
    // The object's text; `cell` tells what it is when the text is one value alone (text otherwise).
    QString evaluate(const ReportObject& object, const Context& context, bool& total, CellKind& cell);
    QList<Placed> measure(const Band& band, const Context& context, double& height);
    void place(const QList<Placed>& placed, double x0, double y0, double height);
    void placeText(const Placed& p, QRectF box, QList<TextLine> lines, bool keepAll);
    void emitBand(const Band* band, int line = 0);
    void emitLabel(const Band& band, int line);
    void newPage();
    void finishPage();
    void finish();
    double bodyBottom() const;
    double fullPageSpace() const;
    bool fitsTogether(qsizetype masterRow);
    void warn(const QString& text);

    Report& m_report;
    const ReportTemplate& m_template;
    QRectF m_body;
    const DataSource* m_master = nullptr;
    const DataSource* m_detail = nullptr;
    // Rows of the detail source by the KeyText of their key, in source order, which is the order
    // they print in.
    QHash<QString, QList<qsizetype>> m_detailIndex;
    // The detail rows linked to any master row, gathered master by master. Rows without a master
    // are absent, and two master rows with the same key bring their details in twice, just as they
    // are printed twice.
    QList<qsizetype> m_allLinked;
    int m_masterKey = -1;
    qsizetype m_masterCount = 0;
    // The master source has no rows but its band is to print anyway: the band is emitted once with
    // the cursor at -1.
    bool m_masterEmptyRow = false;

    Phase m_phase = Phase::Master;
    qsizetype m_mi = 0;
    QList<qsizetype> m_details;
    qsizetype m_di = 0;
    bool m_emptyDetail = false;
    // The current row of each source; -1 means there is none.
    qsizetype m_masterCursor = 0;
    qsizetype m_detailCursor = -1;

    double m_y = 0;
    // Where the page's content starts, below its headers. While m_y is still here the page is
    // empty, and breaking to another page would gain no room.
    double m_contentTop = 0;
    bool m_inHeaders = false;
    int m_labelOnPage = 0;
    double m_labelTop = 0;

    // Texts are parsed once per object and then reused for every row; the key is the object's
    // address in the template.
    QHash<const ReportObject*, QList<Token>> m_tokens;
    // A text item that waits for the page count. Page and item are indexes, not pointers, because
    // both lists still grow and may move their elements.
    struct Pending {
        int page;
        qsizetype item;
        QString text;
        const ReportObject* object;
    };
    QList<Pending> m_pending;
};

Preparer::Preparer(Report& report)
    : m_report(report)
    , m_template(report.m_template)
{
    m_report.m_pages.clear();
    m_report.m_warnings.clear();
    m_body = m_template.page.body();

    const Band* master = bandOf(BandKind::MasterData);
    const Band* detail = bandOf(BandKind::DetailData);
    if (master) {
        if (master->dataSource.isEmpty()) {
            // Such a band has no master source, so m_master stays null and the row count alone
            // makes it print.
            m_masterCount = 1; // a band without a source prints once
        } else {
            m_master = sourceNamed(master->dataSource);
            if (!m_master)
                warn(u"数据源 %1 未绑定"_s.arg(master->dataSource));
            m_masterCount = m_master ? m_master->rowCount() : 0;
            if (m_masterCount == 0 && master->printWhenEmpty) {
                m_masterCount = 1;
                m_masterEmptyRow = true;
            }
        }
    }
    // A master band that prints labels takes no details, so the detail source is not even looked
    // up.
    if (detail && master && !master->labels.active()) {
        m_detail = sourceNamed(detail->dataSource);
        if (!m_detail)
            warn(u"数据源 %1 未绑定"_s.arg(detail->dataSource));
        // The master's column may go by another name than the detail's; without one of its own it
        // is taken to have the same name.
        const QString masterField = detail->masterField.isEmpty() ? detail->keyField : detail->masterField;
        m_masterKey = m_master ? m_master->columnIndex(masterField) : -1;
        const int detailKey = m_detail ? m_detail->columnIndex(detail->keyField) : -1;
        if (m_detail && (detailKey < 0 || m_masterKey < 0))
            warn(u"明细数据的关联字段 %1 不存在"_s.arg(detail->keyField));
        // Indexing the details once lets each master row find its own with one lookup instead of a
        // pass through the whole source.
        if (m_detail && detailKey >= 0)
            for (qsizetype r = 0; r < m_detail->rowCount(); ++r)
                m_detailIndex[KeyText(m_detail->value(r, detailKey))].append(r);
        if (m_master && m_masterKey >= 0)
            for (qsizetype r = 0; r < m_master->rowCount(); ++r)
                m_allLinked += m_detailIndex.value(KeyText(m_master->value(r, m_masterKey)));
    }
    // The first master row is current while the first page's header and title are printed, so
    // their fields can show it. newPage comes last because it already evaluates bands and needs
    // the sources, index and cursors in place.
    m_masterCursor = m_master && m_master->rowCount() > 0 ? 0 : -1;
    newPage();
}

const DataSource* Preparer::sourceNamed(const QString& name) const
{
    return m_report.source(name);
}

// Sources that are neither master nor detail have no cursor of their own: their first row is used
// throughout.
qsizetype Preparer::cursorOf(const DataSource* source) const
{
    if (!source)
        return -1;
    if (source == m_master)
        return m_masterCursor;
    if (source == m_detail)
        return m_detailCursor;
    return source->rowCount() > 0 ? 0 : -1;
}

// Finds the source and column a token means. A named source is the only one tried; an unnamed
// column is looked for in the detail first inside a detail band, in the master first elsewhere,
// and then in the sources of the other bands in template order. On failure it returns null with
// column -1, and evaluate prints the bracket as written.
const DataSource* Preparer::resolve(const Token& token, const Band* band, int& column) const
{
    column = -1;
    if (!token.source.isEmpty()) {
        const DataSource* s = sourceNamed(token.source);
        column = s ? s->columnIndex(token.column) : -1;
        return column >= 0 ? s : nullptr;
    }
    QList<const DataSource*> order;
    if (band && band->kind == BandKind::DetailData)
        order = { m_detail, m_master };
    else
        order = { m_master, m_detail };
    for (const Band& b : m_template.bands)
        if (!b.dataSource.isEmpty())
            order.append(sourceNamed(b.dataSource));
    for (const DataSource* s : order) {
        if (!s)
            continue;
        column = s->columnIndex(token.column);
        if (column >= 0)
            return s;
    }
    return nullptr;
}

// The rows a sum or count covers. In the master, detail, detail header and footer bands this is
// the current master row and its details; in other bands it is everything. With master A having 2
// details and B having 3, a detail sum in A's footer adds 2 rows and the same sum in the summary
// adds 5. Sources other than master and detail count whole in any band.
QList<qsizetype> Preparer::scopeRows(const DataSource* source, const Band* band) const
{
    const bool perMaster = band
        && (band->kind == BandKind::Footer || band->kind == BandKind::MasterData || band->kind == BandKind::DetailHeader
            || band->kind == BandKind::DetailData);
    QList<qsizetype> rows;
    if (source && source == m_detail) {
        return perMaster ? m_details : m_allLinked;
    }
    if (source && source == m_master && perMaster) {
        if (m_masterCursor >= 0)
            rows.append(m_masterCursor);
        return rows;
    }
    if (source)
        for (qsizetype r = 0; r < source->rowCount(); ++r)
            rows.append(r);
    return rows;
}

QString Preparer::evaluate(const ReportObject& object, const Context& context, bool& total, CellKind& cell)
{
    total = false;
    cell = CellKind::Text;
    // Text put in by setText is not parsed, so brackets in a customer's data print as brackets.
    if (object.literal)
        return object.text;
    auto it = m_tokens.find(&object);
    if (it == m_tokens.end())
        it = m_tokens.insert(&object, ParseText(object.text));
    QString out;
    // A cell is a number or a date only when the text is one value and nothing else but blanks.
    int values = 0;
    bool words = false;
    CellKind valueCell = CellKind::Text;
    const auto value = [&](CellKind kind) {
        ++values;
        valueCell = kind;
    };
    for (const Token& token : *it) {
        switch (token.kind) {
        case Token::Kind::Literal:
            out += token.text;
            words = words || !token.text.trimmed().isEmpty();
            break;
        case Token::Kind::Page:
            // The page is appended before its headers are measured and its footer is measured
            // before the next page is appended, so the size of the list is the page's own number,
            // counted from 1.
            out += QString::number(m_report.m_pages.size());
            words = true;
            break;
        case Token::Kind::TotalPages:
            // The count is unknown until the last band is out; the flag makes placeText remember
            // the item so that finish can fill in the number.
            out += TotalPagesMark;
            total = true;
            words = true;
            break;
        case Token::Kind::Line:
            out += QString::number(context.line);
            value(CellKind::Number);
            break;
        case Token::Kind::Field: {
            int column = -1;
            const DataSource* s = resolve(token, context.band, column);
            if (!s) {
                out += token.text;
                words = true;
                break;
            }
            const QVariant v = s->value(cursorOf(s), column);
            out += FormatValue(v, object.format);
            value(CellKindOfValue(v, s->columnType(column)));
            break;
        }
        case Token::Kind::Sum: {
            int column = -1;
            const DataSource* s = resolve(token, context.band, column);
            if (!s) {
                out += token.text;
                words = true;
                break;
            }
            Total sum;
            for (qsizetype r : scopeRows(s, context.band))
                sum.add(s->value(r, column));
            out += FormatValue(sum.value(), object.format);
            // A sum is typed by its result, not by its column: Money stays Money, and whole or
            // floating sums are numbers.
            value(CellKindOfValue(sum.value(), schema::ColType::Text));
            break;
        }
        case Token::Kind::Count: {
            // COUNT() in a footer or detail header gives the details of the current master row;
            // elsewhere, or without a detail source, it gives the rows of the master.
            if (token.column.isEmpty()) {
                const bool perMaster = context.band
                    && (context.band->kind == BandKind::Footer || context.band->kind == BandKind::DetailHeader);
                qsizetype n = 0;
                if (perMaster && m_detail)
                    n = m_details.size();
                else if (m_master)
                    n = m_master->rowCount();
                out += QString::number(n);
                value(CellKind::Number);
                break;
            }
            int column = -1;
            const DataSource* s = resolve(token, context.band, column);
            if (!s) {
                out += token.text;
                words = true;
                break;
            }
            qsizetype n = 0;
            // Counts only the rows whose value prints as something; nulls and empty texts are left
            // out.
            for (qsizetype r : scopeRows(s, context.band))
                if (!FormatValue(s->value(r, column), {}).isEmpty())
                    ++n;
            out += QString::number(n);
            value(CellKind::Number);
            break;
        }
        }
    }
    // [ds.amount] alone keeps its kind, while "Total: [SUM(x)]" or two fields in one object are
    // text, since a single number or date would not hold what is printed.
    if (values == 1 && !words)
        cell = valueCell;
    return out;
}

// Evaluates and lays out a band without putting anything on a page, so fitsTogether can also use
// it as a trial. The height returned is the band's own, or more when a stretching text needs it.
QList<Placed> Preparer::measure(const Band& band, const Context& context, double& height)
{
    height = band.height;
    QList<Placed> placed;
    for (const ReportObject& o : band.objects) {
        Placed p;
        p.object = &o;
        if (o.type == ObjectType::Text || o.type == ObjectType::Barcode)
            p.text = evaluate(o, context, p.total, p.cell);
        if (o.type != ObjectType::Text)
            p.cell = CellKind::Text; // a bar code's printed text is its data
        QString shown = p.text;
        // The number of pages so far stands in for the total during layout; p.text keeps the mark
        // so that the real count can still be put in.
        if (p.total)
            shown.replace(TotalPagesMark, QString::number(m_report.m_pages.size()));
        if (o.type == ObjectType::Text) {
            p.layout = LayOutObjectText(o, shown, o.stretch ? 0 : o.h);
            // For example, a band 10 high with a text at y 2, h 5, whose layout needs 14, becomes
            // max(10, 2 + 14) = 16 high.
            if (o.stretch)
                height = std::max(height, o.y + std::max(o.h, p.layout.height));
        } else if (o.type == ObjectType::Barcode) {
            p.bars = EncodeBarcode(o.symbology, shown.trimmed());
            // A bar code without data is left blank silently; only data that cannot be encoded is
            // reported.
            if (!p.bars.error.isEmpty() && !shown.trimmed().isEmpty())
                warn(p.bars.error);
            const QString human = p.bars.error.isEmpty() ? p.bars.text : shown.trimmed();
            p.layout = LayOutText(human, o.font, o.w, false, HAlign::Center);
        }
        placed.append(std::move(p));
    }
    return placed;
}

// Adds one text item to the last page. With keepAll the caller has already chosen the lines that
// fit, as emitBand does for a text split over pages; otherwise lines beyond the box are dropped
// here.
void Preparer::placeText(const Placed& p, QRectF box, QList<TextLine> lines, bool keepAll)
{
    const ReportObject& o = *p.object;
    if (!keepAll) {
        // What does not fit the box is cut off; the first line always shows (clipped if need be).
        QList<TextLine> visible;
        // The baseline less the ascent is the line's top, and the line height added gives its
        // bottom. In a box 10 high, lines of 4 from the top end at 4, 8 and 12, so the third is
        // cut; 0.25 mm of overhang is tolerated.
        for (const TextLine& line : lines)
            if (visible.isEmpty() || line.origin.y() - p.layout.ascent + p.layout.lineHeight <= box.height() + 0.25)
                visible.append(line);
        lines = visible;
    }
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.name = o.name;
    item.rect = box;
    item.font = o.font;
    item.color = o.color;
    item.fill = o.fill;
    item.frame = o.frame;
    item.lineWidth = o.lineWidth;
    item.lineStyle = o.lineStyle;
    item.lines = lines;
    QStringList texts;
    for (const TextLine& line : lines)
        texts << line.text;
    // A piece of a split text carries just the lines of its own page, so the pieces do not repeat
    // the whole text. Otherwise the item keeps the full text, including lines that were cut off.
    item.text = keepAll ? texts.join(u'\n') : p.text;
    item.cell = p.cell;
    PreparedPage& page = m_report.m_pages.last();
    // The item's index is taken before the append, while the size of the list is still the
    // position it will get.
    if (p.total)
        m_pending.append({ int(m_report.m_pages.size() - 1), page.items.size(), p.text, p.object });
    page.items.append(std::move(item));
}

// Turns measured objects into page items, with the band's top-left corner at x0, y0. It never
// starts a page, which keeps the reference to the last page valid throughout.
void Preparer::place(const QList<Placed>& placed, double x0, double y0, double height)
{
    PreparedPage& page = m_report.m_pages.last();
    for (const Placed& p : placed) {
        const ReportObject& o = *p.object;
        // Stretching boxes reach down to the bottom of the band, so framed neighbours end at the
        // same height however long their own texts are. In a band grown to 16, a box at y 2
        // becomes 14 high.
        const QRectF box(x0 + o.x, y0 + o.y, o.w, o.stretch ? std::max(o.h, height - o.y) : o.h);
        switch (o.type) {
        case ObjectType::Text:
            placeText(p, box, p.layout.lines, false);
            break;
        case ObjectType::Line: {
            PageItem item;
            item.kind = PageItem::Kind::Line;
            item.name = o.name;
            item.line = QLineF(x0 + o.x, y0 + o.y, x0 + o.x + o.w, y0 + o.y + o.h);
            // A line's width or height may be negative when it runs left or up; the rectangle is
            // normalized, while the line keeps its direction.
            item.rect = QRectF(item.line.p1(), item.line.p2()).normalized();
            item.color = o.color;
            item.lineWidth = o.lineWidth;
            item.lineStyle = o.lineStyle;
            page.items.append(std::move(item));
            break;
        }
        case ObjectType::Rect: {
            PageItem item;
            item.kind = PageItem::Kind::Rect;
            item.name = o.name;
            item.rect = box;
            item.color = o.color;
            item.fill = o.fill;
            item.lineWidth = o.lineWidth;
            item.lineStyle = o.lineStyle;
            page.items.append(std::move(item));
            break;
        }
        case ObjectType::Picture: {
            PageItem item;
            item.kind = PageItem::Kind::Picture;
            item.name = o.name;
            item.rect = box;
            item.image = o.image;
            item.keepAspect = o.keepAspect;
            page.items.append(std::move(item));
            break;
        }
        case ObjectType::Barcode: {
            const double textHeight = o.showText ? p.layout.lineHeight : 0;
            // The bars get what the printed text leaves of the box, and nothing when the text is
            // taller than the box.
            const double barHeight = std::max(0.0, box.height() - textHeight);
            if (p.bars.error.isEmpty()) {
                PageItem item;
                item.kind = PageItem::Kind::Bars;
                item.name = o.name;
                item.rect = QRectF(box.x(), box.y(), box.width(), barHeight);
                item.text = p.bars.text;
                item.color = o.color;
                // The encoder's bars are fractions of the symbol's size, scaled here to the box: a
                // bar at x 0.5 in a box 80 wide starts 40 mm from its left side.
                for (const QRectF& bar : p.bars.bars)
                    item.bars.append(QRectF(box.x() + bar.x() * box.width(), box.y() + bar.y() * barHeight,
                        bar.width() * box.width(), bar.height() * barHeight));
                page.items.append(std::move(item));
            }
            // Data that could not be encoded is printed as text over the whole box, even when the
            // object does not show its text, so the reader still sees what it was.
            if (o.showText || !p.bars.error.isEmpty()) {
                Placed human = p;
                human.text = p.bars.error.isEmpty() ? p.bars.text : p.text.trimmed();
                human.total = false;
                const QRectF textBox
                    = p.bars.error.isEmpty() ? QRectF(box.x(), box.y() + barHeight, box.width(), textHeight) : box;
                placeText(human, textBox, p.layout.lines, false);
            }
            break;
        }
        }
    }
}

// The page footer's height is kept free on every page; finishPage prints the footer into exactly
// this strip.
double Preparer::bodyBottom() const
{
    const Band* footer = bandOf(BandKind::PageFooter);
    return m_body.bottom() - (footer ? footer->height : 0);
}

// The room on a page that follows the first: the title prints on page one only and so is not
// subtracted.
double Preparer::fullPageSpace() const
{
    double headers = 0;
    for (const BandKind kind : { BandKind::PageHeader, BandKind::ColumnHeader })
        if (const Band* band = bandOf(kind))
            headers += band->height;
    return bodyBottom() - m_body.top() - headers;
}

// Prints one band at m_y and moves m_y below it, breaking the page first when needed. A null band
// does nothing, so callers can pass optional bands unchecked.
void Preparer::emitBand(const Band* band, int line)
{
    if (!band)
        return;
    double height = 0;
    QList<Placed> placed = measure(*band, { band, line }, height);
    // Headers are placed without asking for room: newPage is what emits them, and a page break
    // here would call it again from within itself.
    if (m_inHeaders) {
        place(placed, m_body.left(), m_y, height);
        m_y += height;
        return;
    }
    // Breaks only when the page already has content, because a band too tall for an empty page
    // would not fit the next one either. The 1e-6 keeps rounding errors from forcing a break when
    // a band fits exactly.
    if (m_y + height > bodyBottom() + 1e-6 && m_y > m_contentTop + 1e-6)
        newPage();
    const double space = bodyBottom() - m_y;
    bool stretching = false;
    for (const Placed& p : placed)
        stretching = stretching || (p.object->type == ObjectType::Text && p.object->stretch);
    // Only stretching texts can be split, so a band without one is placed in full even if it runs
    // past the bottom.
    if (height <= space + 1e-6 || !stretching) {
        place(placed, m_body.left(), m_y, height);
        m_y += height;
        return;
    }

    // Longer than a page: the stretching texts go on over the next pages, line by line.
    // The lines still to place, from an index into the whole list: copying the rest for every page
    // would make a long text cost the square of its length.
    struct Rest {
        const Placed* placed;
        QList<TextLine> lines;
        qsizetype from = 0;
    };
    QList<Rest> rest;
    QList<Placed> first;
    for (const Placed& p : placed) {
        if (p.object->type != ObjectType::Text || !p.object->stretch) {
            first.append(p);
            continue;
        }
        const double lineHeight = std::max(0.1, p.layout.lineHeight);
        // Whole lines that fit below the object's top: with 100 of space, y 10 and lines of 4,
        // floor(90 / 4) = 22 stay on this page.
        const qsizetype fit = std::max<qsizetype>(0, qsizetype(std::floor((space - p.object->y) / lineHeight + 1e-6)));
        const QList<TextLine> lines = p.layout.lines;
        const QRectF box(m_body.left() + p.object->x, m_y + p.object->y, p.object->w, space - p.object->y);
        if (fit > 0)
            placeText(p, box, lines.mid(0, fit), true);
        // The pointer refers to an element of placed, which therefore must not change until the
        // loop below is done.
        if (fit < lines.size())
            rest.append({ &p, lines, fit });
    }
    // The objects that cannot be split are printed once, on the page where the band begins.
    place(first, m_body.left(), m_y, space);
    m_y = bodyBottom();
    while (!rest.isEmpty()) {
        newPage();
        const double pageSpace = bodyBottom() - m_y;
        double used = 0;
        QList<Rest> next;
        for (const Rest& r : std::as_const(rest)) {
            const double lineHeight = std::max(0.1, r.placed->layout.lineHeight);
            // At least one line goes on each page, even if it is taller than the page; otherwise
            // the loop would not end.
            const qsizetype fit = std::max<qsizetype>(1, qsizetype(std::floor(pageSpace / lineHeight + 1e-6)));
            QList<TextLine> lines = r.lines.mid(r.from, fit);
            // Baselines count from the top of the whole text, so each piece is moved up until its
            // first line starts at the top of its own box.
            const double top = lines.first().origin.y() - r.placed->layout.ascent;
            for (TextLine& l : lines)
                l.origin.ry() -= top;
            const double pieceHeight = std::min(pageSpace, double(lines.size()) * lineHeight);
            placeText(*r.placed, QRectF(m_body.left() + r.placed->object->x, m_y, r.placed->object->w, pieceHeight),
                lines, true);
            used = std::max(used, pieceHeight);
            if (r.from + fit < r.lines.size())
                next.append({ r.placed, r.lines, r.from + fit });
        }
        // The longest piece decides where the following band begins.
        m_y += used;
        rest = next;
    }
}

// Places one label in the next free cell of the page's grid, filling each row from left to right
// before going down.
void Preparer::emitLabel(const Band& band, int line)
{
    const LabelLayout& l = band.labels;
    const double height = band.height;
    // Labels that take no room down the page (or no column across it) would never fill one.
    if (l.columns < 1 || height + l.rowGap <= 0)
        throw AppError(u"标签的列数、高度或行距无效，无法生成报表。"_s);
    // Without a width of their own the labels share the body: 190 mm with 3 columns and gaps of 5
    // gives (190 - 10) / 3 = 60 each.
    const double width = l.width > 0 ? l.width : (m_body.width() - (l.columns - 1) * l.columnGap) / l.columns;
    auto rowsOnPage = [&] {
        if (l.rows > 0)
            return l.rows;
        // n rows need n heights but only n - 1 gaps, so one gap is added to the space before
        // dividing. With 277 of space, a height of 30 and a gap of 2, floor(279 / 32) gives 8
        // rows.
        return std::max(1, int(std::floor((bodyBottom() - m_labelTop + l.rowGap) / (height + l.rowGap) + 1e-6)));
    };
    if (m_labelOnPage == 0)
        m_labelTop = m_y;
    if (m_labelOnPage >= l.columns * rowsOnPage()) {
        newPage();
        m_labelOnPage = 0;
        m_labelTop = m_y;
    }
    // With 3 columns, the label after the first seven (m_labelOnPage 7) goes to column 1 of row 2,
    // both counted from 0.
    const int column = m_labelOnPage % l.columns;
    const int row = m_labelOnPage / l.columns;
    double measured = 0;
    const QList<Placed> placed = measure(band, { &band, line }, measured);
    // The band's own height is passed, not the measured one, so a long text cannot push the labels
    // off the grid of the sheet.
    place(placed, m_body.left() + column * (width + l.columnGap), m_labelTop + row * (height + l.rowGap), height);
    // Left below the current row, so that the summary band follows under the labels.
    m_y = m_labelTop + (row + 1) * height + row * l.rowGap;
    ++m_labelOnPage;
}

// Closes the current page and opens the next one with its headers. The old page's footer has to be
// printed before the append, because place writes to the last page. The title comes between page
// header and column header, on the first page only.
void Preparer::newPage()
{
    if (m_report.m_pages.size() >= MaxReportPages)
        throw AppError(u"报表超过了%1页，已停止生成，请检查报表模板。"_s.arg(MaxReportPages));
    if (!m_report.m_pages.isEmpty())
        finishPage();
    m_report.m_pages.append(PreparedPage { m_template.page.paperSize(), {} });
    m_y = m_body.top();
    m_inHeaders = true;
    emitBand(bandOf(BandKind::PageHeader));
    if (m_report.m_pages.size() == 1)
        emitBand(bandOf(BandKind::Title));
    emitBand(bandOf(BandKind::ColumnHeader));
    m_inHeaders = false;
    m_contentTop = m_y;
    m_labelOnPage = 0;
}

// The footer always gets its designed height, the one bodyBottom keeps free, even if a text in it
// would stretch further.
void Preparer::finishPage()
{
    const Band* footer = bandOf(BandKind::PageFooter);
    if (!footer)
        return;
    double height = 0;
    const QList<Placed> placed = measure(*footer, { footer, 0 }, height);
    place(placed, m_body.left(), bodyBottom(), footer->height);
}

// Tells whether the master row can stay on this page. It also says yes when the group is taller
// than a whole page, since a break would then leave a gap and still not keep it together. step
// must have set m_masterCursor and m_details for the row first.
bool Preparer::fitsTogether(qsizetype masterRow)
{
    // Measures the master row with its details and footer, as they would print.
    const Band* master = bandOf(BandKind::MasterData);
    double total = 0, h = 0;
    measure(*master, { master, int(masterRow + 1) }, h);
    total += h;
    const QList<qsizetype> details = m_details;
    const Band* detail = bandOf(BandKind::DetailData);
    if (detail && (!details.isEmpty() || detail->printWhenEmpty)) {
        if (const Band* header = bandOf(BandKind::DetailHeader)) {
            measure(*header, { header, 0 }, h);
            total += h;
        }
        // Measuring moves the cursor through the details, so it is put back for the real printing.
        const qsizetype saved = m_detailCursor;
        // An empty list still measures one detail band, the one printed when there are no details.
        // The limit of 500 bounds the cost of a trial on a very long group.
        for (qsizetype i = 0; i < std::max<qsizetype>(1, details.size()) && i < 500; ++i) {
            m_detailCursor = details.isEmpty() ? -1 : details[i];
            measure(*detail, { detail, int(i + 1) }, h);
            total += h;
        }
        m_detailCursor = saved;
    }
    if (const Band* footer = bandOf(BandKind::Footer)) {
        measure(*footer, { footer, 0 }, h);
        total += h;
    }
    const double space = bodyBottom() - m_y;
    return total <= space + 1e-6 || total > fullPageSpace() + 1e-6;
}

// Makes up to budget passes of the state machine, each printing a row or closing a group, and
// returns true once the report is complete. The position is kept in members, so the next call goes
// on where this one stopped.
bool Preparer::step(int budget)
{
    const Band* master = bandOf(BandKind::MasterData);
    const Band* detail = m_detail || (bandOf(BandKind::DetailData) && bandOf(BandKind::DetailData)->printWhenEmpty)
        ? bandOf(BandKind::DetailData)
        : nullptr;
    if (master && master->labels.active())
        detail = nullptr;
    while (budget-- > 0) {
        switch (m_phase) {
        case Phase::Master: {
            if (!master || m_mi >= m_masterCount) {
                m_phase = Phase::Summary;
                break;
            }
            // The cursor and the details are set before anything is emitted, because newPage,
            // fitsTogether and the band itself evaluate fields and sums with them.
            m_masterCursor = m_masterEmptyRow || !m_master ? -1 : m_mi;
            m_details.clear();
            if (detail && m_master && m_masterKey >= 0 && m_masterCursor >= 0)
                m_details = m_detailIndex.value(KeyText(m_master->value(m_masterCursor, m_masterKey)));
            m_detailCursor = -1;
            if (master->labels.active()) {
                emitLabel(*master, int(m_mi + 1));
                ++m_mi;
                break;
            }
            if (master->keepTogether && m_y > m_contentTop + 1e-6 && !fitsTogether(m_mi))
                newPage();
            emitBand(master, int(m_mi + 1));
            m_di = 0;
            m_emptyDetail = detail && m_details.isEmpty() && detail->printWhenEmpty;
            if (detail && (!m_details.isEmpty() || m_emptyDetail))
                emitBand(bandOf(BandKind::DetailHeader));
            m_phase = Phase::Detail;
            break;
        }
        case Phase::Detail: {
            if (detail && m_di < m_details.size()) {
                m_detailCursor = m_details[m_di];
                emitBand(detail, int(m_di + 1));
                ++m_di;
                break;
            }
            // Clearing the flag lets the next pass go on to the footer instead of printing the
            // empty detail again.
            if (m_emptyDetail) {
                m_detailCursor = -1;
                emitBand(detail, 1);
                m_emptyDetail = false;
                break;
            }
            // Printed while m_details and the cursor still belong to this master row, which is
            // what the footer's sums cover; only then does m_mi move on.
            emitBand(bandOf(BandKind::Footer));
            ++m_mi;
            m_phase = Phase::Master;
            break;
        }
        case Phase::Summary:
            // Plain fields in the summary show the last master row; its sums do not depend on the
            // cursor, because scopeRows gives that band all rows.
            if (m_master && m_master->rowCount() > 0)
                m_masterCursor = m_master->rowCount() - 1;
            m_details = {};
            emitBand(bandOf(BandKind::Summary));
            finish();
            m_phase = Phase::Done;
            return true;
        case Phase::Done:
            return true;
        }
    }
    return m_phase == Phase::Done;
}

// Prints the last footer, after which the number of pages is final, and puts it into the waiting
// texts. They are laid out again because the number may be wider than the one measured with (12
// instead of 1), which moves centred or right-aligned text.
void Preparer::finish()
{
    finishPage();
    const QString count = QString::number(m_report.m_pages.size());
    for (const Pending& p : std::as_const(m_pending)) {
        PageItem& item = m_report.m_pages[p.page].items[p.item];
        QString text = p.text;
        text.replace(TotalPagesMark, count);
        const ReportObject& o = *p.object;
        item.text = text;
        item.lines = LayOutObjectText(o, text, item.rect.height()).lines;
    }
}

// Each message is kept once: the same band is measured for many rows and would repeat it each
// time.
void Preparer::warn(const QString& text)
{
    if (!m_report.m_warnings.contains(text))
        m_report.m_warnings.append(text);
}

Report::Report() = default;
Report::~Report() = default;

void Report::load(const QString& path)
{
    ReportTemplate t = LoadTemplate(path); // throws before anything changes
    setTemplate(std::move(t));
    // Set after setTemplate, which clears the file name.
    m_fileName = path;
}

// The bound sources stay, so a report can switch templates without its data being bound again.
// invalidate runs first because a running Preparer refers to the old template.
void Report::setTemplate(ReportTemplate t)
{
    invalidate();
    m_template = std::move(t);
    m_fileName.clear();
    m_missing.clear();
}

ReportObject* Report::findObject(const QString& name)
{
    return m_template.findObject(name);
}

// Replaces the text of a text or bar code object and marks it literal, so that brackets in it are
// not evaluated. A name that matches no such object is noted once in m_missing and gives false.
bool Report::setText(const QString& name, const QString& text)
{
    invalidate();
    ReportObject* o = m_template.findObject(name);
    if (!o || (o->type != ObjectType::Text && o->type != ObjectType::Barcode)) {
        if (!m_missing.contains(name))
            m_missing.append(name);
        return false;
    }
    o->text = text;
    o->literal = true;
    return true;
}

// Names are kept in lower case and source looks them up the same way, so case does not matter.
// Binding a name again replaces its source.
void Report::bind(const QString& name, DataSource source)
{
    invalidate();
    m_sources.insert(name.toLower(), std::move(source));
}

void Report::clearData()
{
    invalidate();
    m_sources.clear();
}

// The pointer leads into m_sources and lasts until the sources change. The Preparer keeps such
// pointers, which is why bind and clearData invalidate first.
const DataSource* Report::source(const QString& name) const
{
    const auto it = m_sources.constFind(name.toLower());
    return it == m_sources.cend() ? nullptr : &*it;
}

// Takes pages that are already finished, with an empty template that carries just the title. There
// is nothing to rebuild them from: preparing again, or any change that invalidates, discards them.
void Report::setPreparedPages(QList<PreparedPage> pages, const QString& title)
{
    invalidate();
    m_template = ReportTemplate {};
    m_template.title = title;
    m_fileName.clear();
    m_missing.clear();
    m_warnings.clear();
    m_pages = std::move(pages);
    m_prepared = true;
}

// The common first step of every change to template or data: a half-finished run and the pages of
// an earlier one are dropped together.
void Report::invalidate()
{
    m_preparer.reset();
    m_pages.clear();
    m_prepared = false;
}

void Report::prepare()
{
    startPrepare();
    while (!prepareStep(100000)) { }
}

void Report::startPrepare()
{
    invalidate();
    m_preparer = std::make_unique<Preparer>(*this);
}

// Does one slice of the work and returns true when the pages are complete. Without a running
// Preparer it just reports whether prepared pages are there.
bool Report::prepareStep(int bands)
{
    if (!m_preparer)
        return m_prepared;
    // A step is meant to stay short whatever the template: a template with many objects lays out
    // fewer bands a step (one band at the object limit).
    qsizetype objects = 0;
    for (const Band& b : m_template.bands)
        objects += b.objects.size();
    // With 250 objects the weight is 2, so a request for 50 bands handles 25; below 200 objects
    // the request is taken as it is.
    const int weight = int(std::max<qsizetype>(1, objects / 100));
    try {
        if (m_preparer->step(std::max(1, bands / weight))) {
            m_preparer.reset();
            m_prepared = true;
        }
    } catch (...) {
        // Half a report is never shown or printed as if it were the whole.
        invalidate();
        throw;
    }
    return m_prepared;
}

// Draws nothing for a page number out of range or a painter that is not active. The scale is the
// device's dots per millimetre: 96 dpi / 25.4 is about 3.78.
void Report::render(int page, QPainter* painter) const
{
    if (!painter || page < 0 || page >= m_pages.size() || !painter->device())
        return;
    RenderPage(m_pages[page], *painter, painter->device()->logicalDpiX() / 25.4);
}

} // namespace report
