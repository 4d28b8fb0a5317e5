/*
 * Turns a typed amount into cents and finds the stamps for it. FindStamps takes whole blocks off a
 * larger amount and leaves the rest to CombinationOf; without a matching row there is no answer.
 */
#include "admin/Stamps.h"

#include "data/Db.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace stamps {

std::optional<qint64> ParseCents(const QString& text)
{
    static const QRegularExpression number(u"^([+-]?)(\\d{0,12})(?:\\.(\\d{0,2}))?$"_s);
    const QRegularExpressionMatch m = number.match(text.trimmed());
    // The pattern alone also accepts "", "-" and "."; a digit on at least one side of the point is
    // required.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    // Padded on the right, so "1.5" gives 100 + 50 = 150, not 105.
    const qint64 cents = m.captured(2).toLongLong() * 100 + m.captured(3).leftJustified(2, u'0').toLongLong();
    return m.captured(1) == u"-"_s ? -cents : cents;
}

std::optional<QString> CombinationOf(Db& ref, qint64 cents)
{
    // The price columns count ten-thousandths of a yuan.
    QSqlQuery q = ref.exec(u"SELECT 组合 FROM mail WHERE ? <= 票面终止价格 AND ? >= 票面起始价格 ORDER BY id LIMIT 1"_s,
                           {cents * 100, cents * 100});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

std::optional<Answer> FindStamps(Db& ref, qint64 cents, Split split)
{
    Q_ASSERT(cents >= 0);
    const qint64 block = split == Split::Blocks26 ? 2600 : 1600;
    if (cents <= block) {
        const auto whole = CombinationOf(ref, cents);
        return whole ? std::optional<Answer>({*whole, false}) : std::nullopt;
    }
    // With Blocks26, 6000 cents give n = 2 and a rest of 800: "8*6+2*2", then the combination for
    // 800. A rest of 0 is looked up too and needs a row.
    const qint64 n = cents / block;
    const auto rest = CombinationOf(ref, cents - n * block);
    if (!rest)
        return std::nullopt;
    QString text = split == Split::Blocks26 ? u"8*%1+2*%2"_s.arg(3 * n).arg(n) : u"8*%1"_s.arg(2 * n);
    if (!rest->isEmpty())
        text += u'+' + *rest;
    return Answer{text, true};
}

} // namespace stamps
