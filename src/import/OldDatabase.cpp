#include "import/OldDatabase.h"

#include "data/DbError.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// libmdb's header needs glib's types first.
#include <glib.h>
#include <mdbtools.h>

using namespace Qt::Literals::StringLiterals;

namespace import {

namespace {

AppError NotOldData(const QString& path)
{
    return AppError(u"无法读取旧版本的数据文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

class JetDatabase final : public OldDatabase {
public:
    explicit JetDatabase(const QString& path) : m_path(path)
    {
        if (!QFileInfo(path).isFile())
            throw NotOldData(path);
        m_mdb.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
        if (!m_mdb || !mdb_read_catalog(m_mdb.get(), MDB_TABLE))
            throw NotOldData(path);
        // Dates come as the zero-padded text the copy reads.
        mdb_set_date_fmt(m_mdb.get(), "%Y-%m-%d %H:%M:%S");
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(const_cast<MdbCatalogEntry*>(entry)))
                m_tables << QString::fromUtf8(entry->object_name);
        }
    }

    QStringList tableNames() const override { return m_tables; }

    QStringList columns(const QString& table) const override
    {
        QStringList names;
        withTable(table, [&](MdbTableDef* def) {
            for (unsigned int c = 0; c < def->num_cols; ++c)
                names << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c))->name);
        });
        return names;
    }

    void readRows(const QString& table, const std::function<void(const QStringList& row)>& row) const override
    {
        withTable(table, [&](MdbTableDef* def) {
            const unsigned int n = def->num_cols;
            std::vector<std::vector<char>> buffers(n, std::vector<char>(MDB_BIND_SIZE + 1, 0));
            std::vector<int> lengths(n, 0);
            for (unsigned int c = 0; c < n; ++c)
                mdb_bind_column(def, int(c + 1), buffers[c].data(), &lengths[c]);
            if (!mdb_rewind_table(def))
                throw NotOldData(m_path);
            while (mdb_fetch_row(def)) {
                QStringList values;
                for (unsigned int c = 0; c < n; ++c) {
                    const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
                    if (col->col_type == MDB_OLE || lengths[c] <= 0)
                        values << QString();
                    else
                        values << QString::fromUtf8(buffers[c].data(), std::min(lengths[c], int(MDB_BIND_SIZE)));
                }
                row(values);
            }
        });
    }

private:
    struct Close {
        void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
    };

    void withTable(const QString& table, const std::function<void(MdbTableDef*)>& work) const
    {
        QByteArray name = table.toUtf8();
        MdbTableDef* def = mdb_read_table_by_name(m_mdb.get(), name.data(), MDB_TABLE);
        if (!def || !mdb_read_columns(def)) {
            if (def)
                mdb_free_tabledef(def);
            throw AppError(u"旧版本的数据文件中没有可以读取的“%1”表。"_s.arg(table));
        }
        try {
            work(def);
        } catch (...) {
            mdb_free_tabledef(def);
            throw;
        }
        mdb_free_tabledef(def);
    }

    QString m_path;
    std::unique_ptr<MdbHandle, Close> m_mdb;
    QStringList m_tables;
};

class SqliteOldDatabase final : public OldDatabase {
public:
    explicit SqliteOldDatabase(const QString& path)
        : m_name(u"old-data-%1"_s.arg(s_counter.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!QFileInfo(path).isFile() || !db.open() || db.tables().isEmpty()) {
            close();
            throw NotOldData(path);
        }
    }
    ~SqliteOldDatabase() override { close(); }
    SqliteOldDatabase(const SqliteOldDatabase&) = delete;
    SqliteOldDatabase& operator=(const SqliteOldDatabase&) = delete;

    QStringList tableNames() const override { return QSqlDatabase::database(m_name, false).tables(); }

    QStringList columns(const QString& table) const override
    {
        const QSqlRecord record = QSqlDatabase::database(m_name, false).record(table);
        if (record.isEmpty())
            throw AppError(u"旧版本的数据文件中没有可以读取的“%1”表。"_s.arg(table));
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        return names;
    }

    void readRows(const QString& table, const std::function<void(const QStringList& row)>& row) const override
    {
        const int width = int(columns(table).size());
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.setForwardOnly(true);
        // The name is one of the file's own tables (columns() found it), quoted as an identifier.
        if (!q.exec(u"SELECT * FROM \"%1\""_s.arg(QString(table).replace(u'"', u"\"\""_s))))
            throw AppError(u"旧版本的数据文件中没有可以读取的“%1”表。"_s.arg(table));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < width; ++i)
                values << (q.isNull(i) ? QString() : q.value(i).toString());
            row(values);
        }
    }

private:
    void close()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    static inline QAtomicInt s_counter;
    QString m_name;
};

} // namespace

std::unique_ptr<OldDatabase> OpenJetDatabase(const QString& path) { return std::make_unique<JetDatabase>(path); }

std::unique_ptr<OldDatabase> OpenSqliteOldDatabase(const QString& path)
{
    return std::make_unique<SqliteOldDatabase>(path);
}

} // namespace import
