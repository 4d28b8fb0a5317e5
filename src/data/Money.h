#pragma once
// Money and other currency values: a whole number of ten-thousandths, so sums stay exact. Every
// rounding to four places (and to fewer, for display) takes halves to the even digit.

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <optional>

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * Scale); }
    // The decimal value the double stands for (its shortest text), rounded to four places.
    static Money fromDouble(double value);
    // A typed number: optional sign, digits with an optional decimal point, an optional exponent;
    // blanks around it are ignored. Nothing when the text is not a number or too large.
    static std::optional<Money> parse(QStringView text);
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
    Money times(qint64 count) const { return Money(m_raw * count); }

    constexpr Money operator-() const { return Money(-m_raw); }
    constexpr Money operator+(Money o) const { return Money(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return Money(m_raw - o.m_raw); }
    constexpr Money& operator+=(Money o) { m_raw += o.m_raw; return *this; }
    constexpr Money& operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool isZero() const { return m_raw == 0; }

private:
    constexpr explicit Money(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
