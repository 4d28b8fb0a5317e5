#include "data/Money.h"

#include <algorithm>
#include <limits>

namespace {

__extension__ typedef __int128 Int128; // exact products of two four-place values
__extension__ typedef unsigned __int128 UInt128;

// n / d rounded to the nearest whole number, halves to even (d > 0).
Int128 divideHalfEven(Int128 n, qint64 d)
{
    Int128 q = n / d;
    Int128 r = n % d;
    if (r < 0) {
        r = -r;
    }
    const Int128 twice = 2 * r;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += (n < 0) ? -1 : 1;
    return q;
}

bool fitsRaw(Int128 v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

constexpr qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

MoneyOverflow::MoneyOverflow() : AppError(MoneyTooLargeText) {}

void Money::overflow() { throw MoneyOverflow(); }

namespace {

// The ten-thousandths a number text stands for, rounded halves to even; nothing when it is no number
// or its magnitude, once rounded, lies above maxRaw (then tooLarge is set).
std::optional<qint64> parseRaw(QStringView text, qint64 maxRaw, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const auto refuseTooLarge = [tooLarge]() -> std::optional<qint64> {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    };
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
            if (exponent > 400) {
                // Far beyond any amount; a tiny one stays "no number" as it always was.
                const bool nonZero = std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c != u'0'; });
                if (!expNegative && nonZero)
                    return refuseTooLarge();
                return std::nullopt;
            }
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
    // Eighteen digits still fit the type after rounding up; the limit itself is checked on the
    // rounded value, so that every accepted value's own text reads back.
    if (kept.size() > 18)
        return refuseTooLarge();
    qint64 raw = kept.isEmpty() ? 0 : kept.toLongLong();
    if (!dropped.isEmpty()) {
        const QChar first = dropped[0];
        bool restNonZero = false;
        for (qsizetype k = 1; k < dropped.size(); ++k)
            restNonZero |= dropped[k] != u'0';
        if (first > u'5' || (first == u'5' && (restNonZero || raw % 2 != 0)))
            ++raw;
    }
    if (raw > maxRaw)
        return refuseTooLarge();
    return negative ? -raw : raw;
}

} // namespace

std::optional<Money> Money::parse(QStringView text, bool* tooLarge)
{
    const std::optional<qint64> raw = parseRaw(text, MaxTypedRaw, tooLarge);
    return raw ? std::optional<Money>(Money(*raw)) : std::nullopt;
}

Money Money::fromDouble(double value)
{
    if (!(value == value) || value > 9e14 || value < -9e14)
        return Money();
    return Money(parseRaw(QString::number(value, 'g', QLocale::FloatingPointShortest),
                          std::numeric_limits<qint64>::max(), nullptr)
                     .value_or(0));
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
    const Int128 r = divideHalfEven(m_raw, step) * step;
    if (!fitsRaw(r))
        overflow();
    return Money(qint64(r));
}

QString Money::toFixed(int decimals) const
{
    // Shown for any stored value, so worked out wider than the type: rounding the largest values up
    // must not overflow.
    decimals = qBound(0, decimals, 4);
    const qint64 step = pow10(4 - decimals);
    const Int128 r = divideHalfEven(m_raw, step) * step;
    const bool negative = r < 0;
    const UInt128 magnitude = negative ? UInt128(-r) : UInt128(r);
    QString text = QString::number(quint64(magnitude / Scale));
    if (decimals > 0) {
        const quint64 fraction = quint64(magnitude % Scale) / quint64(step);
        text += u'.' + QString::number(fraction).rightJustified(decimals, u'0');
    }
    return negative ? u'-' + text : text;
}

Money Money::times(Money factor) const
{
    const Int128 r = divideHalfEven(Int128(m_raw) * factor.m_raw, Scale);
    if (!fitsRaw(r))
        overflow();
    return Money(qint64(r));
}
