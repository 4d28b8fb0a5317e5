#pragma once
// Whether the data may have changed since a moment: lists that read again without a change keep their
// count instead of counting every row once more.

#include <QString>

class Db;

// Differs from an earlier stamp of the same connection whenever the file may have changed since: a
// commit by any other connection (another station, another connection of this program) or any row
// this connection wrote, committed or not. Throws DbError.
QString DataChangeStamp(Db& db);
