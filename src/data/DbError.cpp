/*
 * Joins an error's message and detail into one text, and takes them apart again to give a single
 * line.
 */
#include "data/DbError.h"

#include <QStringList>

namespace {
QString compose(const QString& message, const QString& detail)
{
    return detail.isEmpty() ? message : message + u'\n' + detail;
}
} // namespace

DbError::DbError(const QString& message, const QString& detail)
    : AppError(compose(message, detail)), m_detail(detail)
{
}

QString OneLine(const DbError& e)
{
    QString why;
    // Skips leading blank lines; a detail with nothing else leaves `why` empty, so no brackets
    // follow.
    for (const QString& line : e.detail().split(u'\n')) {
        why = line.trimmed();
        if (!why.isEmpty())
            break;
    }
    if (why.startsWith(QLatin1StringView("QPSQL:")))
        why.clear();
    // The message carries the detail after a line break.
    const QString summary = e.detail().isEmpty() ? e.message() : e.message().chopped(e.detail().size() + 1);
    // Line breaks inside the message itself become single spaces, which keeps the result on one
    // line.
    const QString what = summary.simplified();
    return why.isEmpty() ? what : what + QStringLiteral("（") + why + QStringLiteral("）");
}
