#pragma once
// A temporary app dir laid out like a fresh installation (config.ini, mail.ini, fresh db17.mdb and
// zip), made the process's app dir while the object lives.

#include "data/Db.h"

#include <QString>
#include <QVariant>
#include <QTemporaryDir>

class TestAppDir {
public:
    TestAppDir();
    ~TestAppDir();

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    Db& db() { return MainDb(); }
    Db& ref() { return RefDb(); }

private:
    QTemporaryDir m_dir;
};

// A value read from another data file (a copy, a backup) on a read-only connection of its own; invalid
// when the file cannot be opened or the statement gives no row.
QVariant ScalarIn(const QString& file, const QString& sql);
