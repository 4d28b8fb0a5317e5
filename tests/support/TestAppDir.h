#pragma once
// A temporary app dir laid out like a fresh installation (config.ini, mail.ini, fresh db17.mdb and
// zip), made the process's app dir while the object lives.
//
// When QUORVEL_TEST_SERVER names a PostgreSQL server (the address of its maintenance database, as
// scripts/test-server.sh starts one), the main data is instead a fresh database on that server, made
// from its template of a new shop and dropped again at the end.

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

    // The server database of this app dir; empty when the main data is the data file.
    const QString& serverAddress() const { return m_server; }

private:
    static void onServer(const QString& maintenance, const QString& statement);

    QTemporaryDir m_dir;
    QString m_server;
    QString m_serverDb;
};

// A value read from another data file (a copy, a backup) on a read-only connection of its own; invalid
// when the file cannot be opened or the statement gives no row.
QVariant ScalarIn(const QString& file, const QString& sql);
