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
    // The form the books write, read by hand: the start reads the deal day of every open trade, and
    // Qt's parser of a format costs microseconds a date. Any other text takes the parser's answer.
    const auto digits = [&text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year >= 0 && month >= 0 && day >= 0 && text.at(4) == u'-' && text.at(7) == u'-')
        return QDate(year, month, day);
    return QDate::fromString(text, QString::fromUtf16(DateFormat));
}

QDateTime ParseDateTimeText(const QString& text)
{
    if (text.size() != 19)
        return {};
    return QDateTime::fromString(text, QString::fromUtf16(DateTimeFormat));
}
