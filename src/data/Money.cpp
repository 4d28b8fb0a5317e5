#include "data/Money.h"

#include <limits>

namespace {

__extension__ typedef __int128 Int128; // exact products of two four-place values

// n / d rounded to the nearest whole number, halves to even (d > 0).
qint64 divideHalfEven(Int128 n, qint64 d)
{
    Int128 q = n / d;
    Int128 r = n % d;
    if (r < 0) {
        r = -r;
    }
    const Int128 twice = 2 * r;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += (n < 0) ? -1 : 1;
    return qint64(q);
}

constexpr qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    QString digits;      // every mantissa digit, the decimal point left out
    qsizetype intDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits.append(c);
            if (!point)
                ++intDigits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;

    int exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            expNegative = text[i++] == u'-';
        const qsizetype expStart = i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            exponent = exponent * 10 + text[i].digitValue();
            if (exponent > 400)
                return std::nullopt;
            ++i;
        }
        if (i == expStart)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;

    // The value is 0.digits shifted; place the point four places further right.
    const qsizetype pointAt = intDigits + exponent + 4;
    QString kept;
    QString dropped;
    if (pointAt <= 0) {
        dropped = QString(-pointAt, u'0') + digits;
    } else if (pointAt >= digits.size()) {
        kept = digits + QString(pointAt - digits.size(), u'0');
    } else {
        kept = digits.left(pointAt);
        dropped = digits.mid(pointAt);
    }
    while (kept.size() > 1 && kept.startsWith(u'0'))
        kept.remove(0, 1);
    if (kept.size() > 18)
        return std::nullopt;
    qint64 raw = kept.isEmpty() ? 0 : kept.toLongLong();
    if (!dropped.isEmpty()) {
        const QChar first = dropped[0];
        bool restNonZero = false;
        for (qsizetype k = 1; k < dropped.size(); ++k)
            restNonZero |= dropped[k] != u'0';
        if (first > u'5' || (first == u'5' && (restNonZero || raw % 2 != 0)))
            ++raw;
    }
    return Money(negative ? -raw : raw);
}

Money Money::fromDouble(double value)
{
    if (!(value == value) || value > 9e14 || value < -9e14)
        return Money();
    return parse(QString::number(value, 'g', QLocale::FloatingPointShortest)).value_or(Money());
}

Money Money::fromDb(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return Money();
    bool ok = false;
    const qint64 raw = value.toLongLong(&ok);
    return ok ? Money(raw) : Money();
}

QString Money::toString() const
{
    const bool negative = m_raw < 0;
    // Work on the magnitude as unsigned so that the most negative value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(m_raw) : quint64(m_raw);
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        QString f = QString::number(fraction).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        text += u'.' + f;
    }
    return negative ? u'-' + text : text;
}

Money Money::rounded(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const qint64 step = pow10(4 - decimals);
    return Money(divideHalfEven(m_raw, step) * step);
}

QString Money::toFixed(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const qint64 r = rounded(decimals).raw();
    const bool negative = r < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(r) : quint64(r);
    QString text = QString::number(magnitude / Scale);
    if (decimals > 0) {
        const quint64 fraction = (magnitude % Scale) / quint64(pow10(4 - decimals));
        text += u'.' + QString::number(fraction).rightJustified(decimals, u'0');
    }
    return negative ? u'-' + text : text;
}

Money Money::times(Money factor) const
{
    return Money(divideHalfEven(Int128(m_raw) * factor.m_raw, Scale));
}
