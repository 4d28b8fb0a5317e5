#include "data/ChangeStamp.h"

#include "data/Db.h"
#include "data/DbError.h"

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

QString DataChangeStamp(Db& db)
{
    // On a server the change count of the books moves with every write, this connection's uncommitted
    // ones included (its triggers run inside the writing transaction).
    if (db.onServer())
        return db.scalar(u"SELECT 次数 FROM 数据变更 ORDER BY id LIMIT 1"_s).toString();
    sqlite3* h = NativeHandle(db.database());
    if (!h)
        throw DbError(u"数据库操作失败。"_s, u"no SQLite handle"_s);
    // data_version moves with other connections' commits, total_changes with this connection's writes.
    const qint64 others = db.scalar(u"PRAGMA data_version"_s).toLongLong();
    return u"%1/%2"_s.arg(others).arg(sqlite3_total_changes64(h));
}
