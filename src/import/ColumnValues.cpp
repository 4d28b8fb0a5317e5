#include "import/ColumnValues.h"

#include "common/Helpers.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "data/Money.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace import {

const schema::Column& SchemaColumn(const QString& table, const QString& column)
{
    const schema::Table* t = schema::FindTable(table);
    const schema::Column* c = t ? t->column(column) : nullptr;
    if (!c)
        throw AppError(u"数据表“%1”没有“%2”列。"_s.arg(table, column));
    return *c;
}

QString NormalisedDate(const QString& text, bool withTime)
{
    static const QRegularExpression yearFirst(
        uR"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"_s);
    static const QRegularExpression monthFirst(
        uR"(^(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?: (\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"_s);
    const QString t = text.trimmed();
    int year = 0, month = 0, day = 0;
    QRegularExpressionMatch m = yearFirst.match(t);
    if (m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        m = monthFirst.match(t);
        if (!m.hasMatch())
            return {};
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;
    }
    const QDate date(year, month, day);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return withTime ? DateTimeText(QDateTime(date, time)) : DateText(date);
}

namespace {

bool IsControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }
bool IsLayout(QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

// Text as a text column keeps it, cleaned as typed text is (WithoutLayoutControls), so that a sheet's
// cell and the same text typed or pasted into a window are stored alike. Control characters other
// than tabs and line breaks never come from typing: a NUL or an escape in a cell is what another
// program's export left there, or was put there on purpose; a spreadsheet shows it as nothing, and
// what reads the text as a C string (the search index, LIKE) stops at a NUL. They are dropped, so the
// text stored is the text the operator sees. Tabs and line breaks are a cell's layout: a memo keeps
// them; a one-line text, whose edit cannot show them, shows each break (CR LF as one) or tab as a blank.
QString CleanText(const QString& source, bool multiLine) { return WithoutLayoutControls(source, multiLine); }

// The value as a message shows it: a control character as "?".
QString Shown(QString text)
{
    for (QChar& c : text)
        if (IsControl(c) && !IsLayout(c))
            c = u'?';
    return text;
}

} // namespace

std::optional<QVariant> StoredValue(const schema::Column& column, const QString& text, QString* refusal)
{
    if (column.type == schema::ColType::Text || column.type == schema::ColType::Memo) {
        const QString clean = CleanText(text, column.type == schema::ColType::Memo);
        if (clean.isEmpty())
            return QVariant();
        if (column.byteLimit > 0 && GbkByteLength(clean) > column.byteLimit) {
            *refusal = u"“%1”最多%2个字节：%3"_s.arg(column.name).arg(column.byteLimit).arg(clean);
            return std::nullopt;
        }
        return QVariant(clean);
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    const auto refused = [&] {
        *refusal = u"“%1”不能保存这个值：%2"_s.arg(column.name, Shown(text));
        return std::nullopt;
    };
    // A number, date or switch holding a control character is not the value the sheet shows.
    if (std::any_of(t.cbegin(), t.cend(), IsControl))
        return refused();
    switch (column.type) {
    case schema::ColType::Text:
    case schema::ColType::Memo:
        break;
    case schema::ColType::Integer: {
        bool ok = false;
        const double n = t.toDouble(&ok);
        // Old files and sheets write whole numbers as "12" or "12.0".
        if (ok && std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9e15)
            return QVariant(static_cast<qint64>(n));
        break;
    }
    case schema::ColType::Currency:
        if (const std::optional<Money> m = Money::parse(t))
            return m->toDb();
        break;
    case schema::ColType::Boolean: {
        const QString l = t.toLower();
        if (l == u"是"_s || l == u"true"_s || l == u"yes"_s || l == u"1"_s || l == u"-1"_s)
            return QVariant(1);
        if (l == u"否"_s || l == u"false"_s || l == u"no"_s || l == u"0"_s)
            return QVariant(0);
        break;
    }
    case schema::ColType::Date:
    case schema::ColType::DateTime: {
        const QString d = NormalisedDate(t, column.type == schema::ColType::DateTime);
        if (!d.isEmpty())
            return QVariant(d);
        break;
    }
    case schema::ColType::AutoNumber:
    case schema::ColType::RowId:
        break;
    }
    return refused();
}

} // namespace import
