#pragma once
// Money and other currency values: a whole number of ten-thousandths, so sums stay exact. Every
// rounding to four places (and to fewer, for display) takes halves to the even digit. Arithmetic is
// checked: a result beyond what the type holds throws MoneyOverflow instead of wrapping around.

#include "data/DbError.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <optional>

// An amount too large to be computed or kept; the operator sees one short sentence.
class MoneyOverflow : public AppError {
public:
    MoneyOverflow();
};

// What the operator is told when an amount is too large, typed or computed.
inline const QString MoneyTooLargeText = QStringLiteral("金额太大，无法计算！");
inline const QString QuantityTooLargeText = QStringLiteral("数量太大，无法计算！");

// The largest quantity a goods line may hold. With the amount limit below, a typed price times a typed
// quantity stays within the type.
inline constexpr qint64 MaxTypedQuantity = 999'999;

class Money {
public:
    static constexpr qint64 Scale = 10000;
    // The largest amount a typed number may hold (99 999 999.9999): more than a shop ever books at once,
    // small enough that a sum of nine million such amounts still fits.
    static constexpr qint64 MaxTypedRaw = 100'000'000LL * Scale - 1;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(qint64 units)
    {
        qint64 raw = 0;
        if (__builtin_mul_overflow(units, Scale, &raw))
            overflow();
        return Money(raw);
    }
    // The decimal value the double stands for (its shortest text), rounded to four places.
    static Money fromDouble(double value);
    // A typed number: optional sign, digits with an optional decimal point, an optional exponent;
    // blanks around it are ignored. Nothing when the text is not a number or, once rounded to four
    // places, larger than MaxTypedRaw; tooLarge then tells the two apart.
    static std::optional<Money> parse(QStringView text, bool* tooLarge = nullptr);
    // A database value: NULL or empty reads 0.
    static Money fromDb(const QVariant& value);

    constexpr qint64 raw() const { return m_raw; }
    QVariant toDb() const { return QVariant::fromValue<qint64>(m_raw); }
    double toDouble() const { return double(m_raw) / Scale; }

    // The general form: no trailing zeros, no thousands separator ("10.5", "-3", "0.0001").
    QString toString() const;
    // A fixed number of decimals (0 to 4), rounded halves to even ("10.50").
    QString toFixed(int decimals = 2) const;
    // Rounded to a number of decimals (0 to 4), halves to even.
    Money rounded(int decimals) const;

    // this × factor, where the factor is itself a four-place value (a discount, a price), rounded
    // back to four places.
    Money times(Money factor) const;
    constexpr Money times(qint64 count) const
    {
        qint64 raw = 0;
        if (__builtin_mul_overflow(m_raw, count, &raw))
            overflow();
        return Money(raw);
    }

    constexpr Money operator-() const { return Money() - *this; }
    constexpr Money operator+(Money o) const
    {
        qint64 raw = 0;
        if (__builtin_add_overflow(m_raw, o.m_raw, &raw))
            overflow();
        return Money(raw);
    }
    constexpr Money operator-(Money o) const
    {
        qint64 raw = 0;
        if (__builtin_sub_overflow(m_raw, o.m_raw, &raw))
            overflow();
        return Money(raw);
    }
    constexpr Money& operator+=(Money o) { return *this = *this + o; }
    constexpr Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool isZero() const { return m_raw == 0; }

private:
    constexpr explicit Money(qint64 raw) : m_raw(raw) {}
    [[noreturn]] static void overflow();
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
