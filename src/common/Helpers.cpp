#include "common/Helpers.h"

#include "common/Clock.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"

#include <QSet>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

struct LetterRange {
    char letter;
    int first;
    int last;
};

// The first level of GB2312 is ordered by reading; each letter owns one run of codes. There are no
// readings starting with I, U or V.
constexpr std::array<LetterRange, 23> letterRanges{{
    {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
    {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
    {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
    {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
    {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
    {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9},
}};

char letterOf(int code)
{
    for (const LetterRange& r : letterRanges)
        if (code >= r.first && code <= r.last)
            return r.letter;
    return 0;
}

// Characters that show nothing by themselves: the format characters (bidirectional controls, zero
// width spaces and joiners, the word joiner, the byte order mark, the soft hyphen, tags), the control
// characters other than the tab and the line breaks (NUL, ESC, …), the Hangul fillers, the combining
// grapheme joiner and the variation selectors. A name holding one looks the same as the name without
// it, so the operator could never tell the two apart.
bool invisible(char32_t c)
{
    if (c == u'\t' || c == u'\n' || c == u'\r')
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        break;
    }
    return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F)
        || (c >= 0xE0100 && c <= 0xE01EF);
}

// What breaks a line or moves to the next cell: the tab, LF, CR (CR LF is one break), the vertical
// tab, the form feed, the next-line control and the Unicode line and paragraph separators. Cells
// copied from a spreadsheet or lines from a web page bring them into a one-line edit, which keeps them
// though it cannot show them.
bool lineLayout(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x0085)
        || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

QString WithoutLayoutControls(const QString& text, bool multiLine)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (!multiLine && lineLayout(c)) {
            // A one-line text shows each break or tab as the one blank it stands for.
            if (!(c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
                clean += u' ';
        } else if (invisible(pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode())) {
            i += pair ? 1 : 0;
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            clean += u'\n';
        } else {
            clean += c;
            if (pair)
                clean += text[++i];
        }
    }
    return clean;
}

QString CleanName(const QString& text)
{
    QString clean = WithoutLayoutControls(text);
    // Every space separator shows as a blank: a web page's no-break space (&nbsp;), the figure and
    // narrow no-break spaces, the en, em and thinner spaces, the ideographic space of full-width typing.
    // Each becomes one plain space, so that a pasted code is the code typed; a run stays as long as it
    // was, since a stored code of two blanks must still be found by the same two blanks. The Ogham
    // space mark is left: its script draws it as a stroke. All of them lie in the first plane.
    for (QChar& c : clean)
        if (c.category() == QChar::Separator_Space && c != u' ' && c != QChar(0x1680))
            c = u' ';
    clean = clean.trimmed();
    return clean.isNull() ? u""_s : clean;
}

QString NameToStore(const QString& typed, const QString& held, const std::function<bool(const QString&)>& takenElsewhere)
{
    const QString name = CleanName(typed);
    return held != name && CleanName(held) == name && takenElsewhere(name) ? held : name;
}

QString PinyinInitials(const QString& text)
{
    const QByteArray bytes = ToGbk(text);
    QString result;
    qsizetype p = 0;
    while (p < bytes.size()) {
        const int b = static_cast<unsigned char>(bytes[p]);
        if (b < 0xB0 || b > 0xF7) {
            ++p;
            continue;
        }
        const int t = p + 1 < bytes.size() ? static_cast<unsigned char>(bytes[p + 1]) : -1;
        if (t < 0xA1 || t > 0xFE) {
            // Not a GB2312 character (or half of one at the end): no letter.
            ++p;
            continue;
        }
        if (const char letter = letterOf(b * 256 + t))
            result.append(QLatin1Char(letter));
        p += 2;
    }
    return result;
}

DocumentNumbering NumberingOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Trade: return {u"JY-"_s, u"交易"_s, u"交易编号"_s};
    case DocumentKind::DirectSale: return {u"sc-"_s, u"交易"_s, u"交易编号"_s};
    case DocumentKind::StockOut: return {u"ck-"_s, u"出库单"_s, u"单据编号"_s};
    case DocumentKind::StockIn: return {u"rk-"_s, u"入库单"_s, u"单据编号"_s};
    case DocumentKind::Stocktaking: return {u"pd-"_s, u"盘点单"_s, u"单据编号"_s};
    case DocumentKind::Customer: return {u"KH"_s, u"客户"_s, u"网名"_s};
    case DocumentKind::PurchaseReceipt: return {u"RK"_s, u"入库单"_s, u"单据编号"_s};
    case DocumentKind::PurchaseOrder: return {u"CG"_s, u"采购单"_s, u"单据编号"_s};
    }
    return {};
}

QString NewDocumentNumber(Db& db, DocumentKind kind)
{
    db.requireTransaction("drawing a document number");
    return NextDocumentNumber(db, kind);
}

QString NextDocumentNumber(Db& db, DocumentKind kind)
{
    const DocumentNumbering n = NumberingOf(kind);
    const QString stem = n.prefix + Today().toString(u"yyMMdd"_s) + u'-';
    // One query for all of today's numbers; the key columns compare without regard to case, so
    // "jy-…" holds a number as well as "JY-…".
    QSqlQuery q = db.exec(u"SELECT %1 FROM %2 WHERE %1 LIKE ? ESCAPE '\\'"_s.arg(n.column, n.table),
                          {EscapeLike(stem) + u'%'});
    QSet<qint64> taken;
    while (q.next()) {
        const QString value = q.value(0).toString();
        if (value.size() <= stem.size() || value.compare(stem, Qt::CaseInsensitive) == 0)
            continue;
        const QString tail = value.mid(stem.size());
        if (tail.startsWith(u'0'))
            continue; // "JY-…-01" is not the number 1
        bool ok = false;
        const qint64 number = tail.toLongLong(&ok);
        if (ok && number > 0 && QString::number(number) == tail)
            taken.insert(number);
    }
    qint64 next = 1;
    while (taken.contains(next))
        ++next;
    return stem + QString::number(next);
}

QString NewBillNumber(Db& db, BillKind kind)
{
    switch (kind) {
    case BillKind::Customer: return NewDocumentNumber(db, DocumentKind::Customer);
    case BillKind::PurchaseReceipt: return NewDocumentNumber(db, DocumentKind::PurchaseReceipt);
    case BillKind::PurchaseOrder: return NewDocumentNumber(db, DocumentKind::PurchaseOrder);
    }
    throw AppError(u"未知的单据类别：%1"_s.arg(int(kind)));
}

QString ExtractMobileNumber(const QString& text)
{
    if (text.size() <= 10)
        return {};
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'1' && text[i + 1] >= u'3' && text[i + 1] <= u'9')
            return text.size() - i < 11 ? QString() : text.mid(i, 11);
    }
    return {};
}
