#include "data/DateText.h"

QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QString::fromUtf16(DateFormat)) : QString();
}

QString TimeText(const QTime& time)
{
    return time.isValid() ? time.toString(QString::fromUtf16(TimeFormat)) : QString();
}

QString DateTimeText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QString::fromUtf16(DateTimeFormat)) : QString();
}

QDate ParseDateText(const QString& text)
{
    if (text.size() != 10)
        return {};
    return QDate::fromString(text, QString::fromUtf16(DateFormat));
}

QDateTime ParseDateTimeText(const QString& text)
{
    if (text.size() != 19)
        return {};
    return QDateTime::fromString(text, QString::fromUtf16(DateTimeFormat));
}
