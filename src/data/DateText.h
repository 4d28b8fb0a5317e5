#pragma once
// Dates and times are stored and exchanged as zero-padded text, so that text order is time order:
// "yyyy-MM-dd", "HH:mm:ss" and "yyyy-MM-dd HH:mm:ss". This is the one place that writes and reads
// those forms.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

inline constexpr char16_t DateFormat[] = u"yyyy-MM-dd";
inline constexpr char16_t TimeFormat[] = u"HH:mm:ss";
inline constexpr char16_t DateTimeFormat[] = u"yyyy-MM-dd HH:mm:ss";

QString DateText(const QDate& date);
QString TimeText(const QTime& time);
QString DateTimeText(const QDateTime& dateTime);

// Strict readers: anything but the exact form gives an invalid value.
QDate ParseDateText(const QString& text);
QDateTime ParseDateTimeText(const QString& text);
