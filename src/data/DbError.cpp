#include "data/DbError.h"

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
