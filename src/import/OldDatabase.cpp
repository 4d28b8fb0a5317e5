#include "import/OldDatabase.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/LetterCase.h"
#include "data/OwnSchema.h"
#include "common/ReaderCopy.h"

#include <QAtomicInt>
#include <QDataStream>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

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

AppError Damaged(const QString& table)
{
    return AppError(u"旧版本的数据文件已损坏，“%1”表不能完整读出。"_s.arg(table));
}

// libmdb's text of a Jet date, as the format set below writes it. A time of 23:59:59.5 or later it
// rounds up to "24:00:00" of the same day, which is the next day's start. A value that is no date
// (NaN, or beyond its arithmetic) comes as numbers that make none, such as
// "2030437202-01--211 -1011703407:-30:-8": the date that cannot be read, as a day before its range is.
QString JetDateText(const QString& text)
{
    static const QRegularExpression form(u"^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return UnreadableDate;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (!day.isValid())
        return UnreadableDate;
    if (hour == 24 && minute == 0 && second == 0)
        return day.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s);
    if (!QTime::isValid(hour, minute, second))
        return UnreadableDate;
    return text;
}

quint32 Le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// A Jet 3 file names no code page for its texts, and libmdb takes them as Western (CP1252); version
// 1.6 ran on a Chinese Windows and wrote texts and names in GBK (Jet 4 keeps Unicode). libmdb keeps
// its two converters in the handle: they are replaced there, not through the environment variable it
// reads when opening, which would change it for the whole process. The handle closes them.
bool ReadTextsAsGbk(MdbHandle* mdb)
{
    const auto failed = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", "GBK");
    mdb->iconv_out = iconv_open("GBK", "UTF-8");
    return mdb->iconv_in != failed && mdb->iconv_out != failed;
}

// The file read through libmdb. It runs only in a copy of the process (see JetDatabase).
class JetFile final : public OldDatabase {
public:
    explicit JetFile(const QString& path) : m_path(path)
    {
        if (!QFileInfo(path).isFile())
            throw NotOldData(path);
        m_mdb.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
        // A Jet file is whole pages; a shorter copy lost its end, and libmdb would read it as fewer rows.
        if (!m_mdb || QFileInfo(path).size() % m_mdb->fmt->pg_size != 0)
            throw NotOldData(path);
        // Before the catalogue is read: its table names are texts too.
        if (IS_JET3(m_mdb.get()) && !ReadTextsAsGbk(m_mdb.get()))
            throw NotOldData(path);
        if (!catalogueHoldsTogether() || !mdb_read_catalog(m_mdb.get(), MDB_TABLE))
            throw NotOldData(path);
        // Dates come as the zero-padded text the copy reads, switches as 1 and 0.
        mdb_set_date_fmt(m_mdb.get(), "%Y-%m-%d %H:%M:%S");
        mdb_set_boolean_fmt_numbers(m_mdb.get());
        // A damaged catalogue reads as fewer tables without any error: its row count tells.
        try {
            readRows(u"MSysObjects"_s, [](const QStringList&) {});
        } catch (const AppError&) {
            throw NotOldData(path);
        }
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
            // libmdb answers 0 when the table is ready to be read from its first row.
            if (mdb_rewind_table(def) != 0)
                throw Damaged(table);
            // Each long value is bounded by its own chain, but rows may all name the same one: a file
            // keeps every byte of its values once, so the values of a sound table together are never
            // more than the file. Past that the same pages are read again and again.
            m_longBytes = 0;
            m_longBudget = QFileInfo(m_path).size();
            unsigned long count = 0;
            while (mdb_fetch_row(def)) {
                ++count;
                QStringList values;
                for (unsigned int c = 0; c < n; ++c) {
                    const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
                    if (col->col_type == MDB_MEMO)
                        values << memo(table, col);
                    else if (col->col_type == MDB_OLE || lengths[c] <= 0)
                        values << QString();
                    else if (col->col_type == MDB_DATETIME)
                        values << JetDateText(
                            QString::fromUtf8(buffers[c].data(), std::min(lengths[c], int(MDB_BIND_SIZE))));
                    else
                        values << QString::fromUtf8(buffers[c].data(), std::min(lengths[c], int(MDB_BIND_SIZE)));
                }
                row(values);
            }
            // A page that cannot be read ends the rows early without an error: the count of the
            // table's definition tells.
            if (count != def->num_rows)
                throw Damaged(table);
        });
    }

private:
    struct Close {
        void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
    };

    // libmdb reads the catalogue's names into buffers of MDB_MAX_OBJ_NAME bytes and walks each
    // object's property block by the lengths the block states, checking neither: a damaged catalogue
    // would overrun such a buffer, or keep libmdb in a block whose record says it is 0 bytes long for
    // ever. Both are checked here on the catalogue's own rows, before libmdb reads it.
    bool catalogueHoldsTogether() const
    {
        MdbCatalogEntry catalogue{};
        catalogue.mdb = m_mdb.get();
        catalogue.object_type = MDB_TABLE;
        catalogue.table_pg = 2;
        qstrcpy(catalogue.object_name, "MSysObjects");
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> def(mdb_read_table(&catalogue), mdb_free_tabledef);
        if (!def || !usageMapHolds(def.get()) || !mdb_read_columns(def.get()))
            return false;
        std::vector<char> name(MDB_BIND_SIZE + 1, 0);
        std::vector<char> props(MDB_BIND_SIZE + 1, 0);
        int nameLength = 0;
        int propsLength = 0;
        QByteArray nameColumn("Name");
        QByteArray propsColumn("LvProp");
        const int propsAt = mdb_bind_column_by_name(def.get(), propsColumn.data(), props.data(), &propsLength);
        if (mdb_bind_column_by_name(def.get(), nameColumn.data(), name.data(), &nameLength) < 1 || propsAt < 1
            || mdb_rewind_table(def.get()) != 0)
            return false;
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, propsAt - 1));
        while (mdb_fetch_row(def.get())) {
            if (nameLength >= MDB_MAX_OBJ_NAME)
                return false;
            try {
                if (col->cur_value_len > 0 && !JetPropertiesHoldTogether(longValue(u"MSysObjects"_s, col)))
                    return false;
            } catch (const AppError&) {
                return false;
            }
        }
        return true;
    }

    // A table's usage map names the pages of its rows: a bitmap from a first page (kind 0) or the
    // numbers of pages that hold the bitmaps (kind 1). libmdb walks it without checking its size or
    // that its pages exist, and a map it could not read at all is no map.
    bool usageMapHolds(const MdbTableDef* def) const
    {
        const unsigned char* map = def->usage_map;
        const size_t size = def->map_sz;
        if (!map || size < 1)
            return false;
        if (map[0] == 0)
            return size >= 5;
        if (map[0] != 1)
            return false;
        const quint64 pages = quint64(QFileInfo(m_path).size()) / m_mdb->fmt->pg_size;
        for (size_t at = 1; at + 4 <= size; at += 4)
            if (Le32(reinterpret_cast<const char*>(map) + at) >= pages)
                return false;
        return true;
    }

    // A memo whole: libmdb's bound text stops at its buffer's size, so the value is read again from
    // its header in the current row and the pages it names.
    QString memo(const QString& table, const MdbColumn* col) const
    {
        const QByteArray raw = longValue(table, col);
        if (raw.isEmpty())
            return {};
        m_longBytes += raw.size();
        if (m_longBytes > m_longBudget)
            throw Damaged(table);
        // One byte of the stored text becomes at most two of UTF-8 (compressed), two at most three.
        const qsizetype room = raw.size() * 2 + 16;
        std::vector<char> text(size_t(room) + 1, 0);
        const int written =
            mdb_unicode2ascii(m_mdb.get(), raw.constData(), size_t(raw.size()), text.data(), size_t(room));
        return QString::fromUtf8(text.data(), std::clamp(written, 0, int(room)));
    }

    // The bytes of a long value (a memo or an OLE object) of the current row, from its header in the
    // row and the pages it names; a damaged one is refused as the table's damage.
    QByteArray longValue(const QString& table, const MdbColumn* col) const
    {
        MdbHandle* mdb = m_mdb.get();
        const int pageSize = int(mdb->fmt->pg_size);
        if (col->cur_value_len <= 0)
            return {};
        if (col->cur_value_start < 0 || col->cur_value_len < MDB_MEMO_OVERHEAD
            || col->cur_value_start + col->cur_value_len > pageSize)
            throw Damaged(table);
        const QByteArrayView field(reinterpret_cast<const char*>(mdb->pg_buf) + col->cur_value_start,
                                   col->cur_value_len);
        QByteArray raw;
        try {
            raw = JetLongValue(field, [&](quint32 pageRow) -> std::optional<QByteArray> {
                void* page = nullptr;
                int offset = 0;
                size_t length = 0;
                if (mdb_find_pg_row(mdb, int(pageRow), &page, &offset, &length) != 0)
                    return std::nullopt;
                // The high bits of a row's offset are flags; a deleted row holds no part of a value.
                const int start = offset & 0x1fff;
                if ((offset & 0x8000) || start + qsizetype(length) > pageSize)
                    return std::nullopt;
                return QByteArray(static_cast<const char*>(page) + start, qsizetype(length));
            });
        } catch (const AppError&) {
            throw Damaged(table);
        }
        return raw;
    }

    void withTable(const QString& table, const std::function<void(MdbTableDef*)>& work) const
    {
        QByteArray name = table.toUtf8();
        MdbTableDef* def = mdb_read_table_by_name(m_mdb.get(), name.data(), MDB_TABLE);
        if (!def || !usageMapHolds(def) || !mdb_read_columns(def)) {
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
    // The bytes of long values one reading of a table has taken, and what it may take.
    mutable qint64 m_longBytes = 0;
    mutable qint64 m_longBudget = 0;
};

// libmdb checks little of what a file says; beyond the checks above, a damaged file may still crash
// it or keep it looping. Every read runs in a copy of the process that opens the file afresh and
// sends back what it read (the rows one by one); a copy that fails is the file's damage.
class JetDatabase final : public OldDatabase {
public:
    explicit JetDatabase(const QString& path) : m_path(path)
    {
        // The copy refuses a missing file as JetFile does anywhere.
        const bool read = ReadInCopy([&](const auto& send) { send(FrameOf(JetFile(path).tableNames())); },
                                     [&](const QByteArray& frame) { m_tables = Texts(frame); });
        if (!read)
            throw NotOldData(path);
    }

    QStringList tableNames() const override { return m_tables; }

    QStringList columns(const QString& table) const override
    {
        QStringList names;
        if (!ReadInCopy([&](const auto& send) { send(FrameOf(JetFile(m_path).columns(table))); },
                        [&](const QByteArray& frame) { names = Texts(frame); }))
            throw Damaged(table);
        return names;
    }

    void readRows(const QString& table, const std::function<void(const QStringList& row)>& row) const override
    {
        const bool read = ReadInCopy(
            [&](const auto& send) { JetFile(m_path).readRows(table, [&](const QStringList& r) { send(FrameOf(r)); }); },
            [&](const QByteArray& frame) { row(Texts(frame)); });
        if (!read)
            throw Damaged(table);
    }

private:
    static QStringList Texts(const QByteArray& frame)
    {
        QDataStream in(frame);
        QStringList texts;
        in >> texts;
        return texts;
    }

    QString m_path;
    QStringList m_tables;
};

class SqliteOldDatabase final : public OldDatabase {
public:
    explicit SqliteOldDatabase(const QString& path)
        : m_name(u"old-data-%1"_s.arg(s_counter.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
        const auto sqliteFile = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
        };
        if (!QFileInfo(path).isFile() || !sqliteFile() || !db.open()) {
            close();
            throw NotOldData(path);
        }
        HardenConnection(NativeHandle(db));
        // The earlier version made none of these: one here would run its own code as its tables are
        // read. Asked of the schema's text before anything reads a table.
        if (const QString foreign = ForeignCodeObjects(NativeHandle(db)); !foreign.isEmpty()) {
            close();
            throw AppError(foreign);
        }
        if (db.tables().isEmpty()) {
            close();
            throw NotOldData(path);
        }
        lettercase::Register(NativeHandle(db));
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

QByteArray JetLongValue(QByteArrayView field, const std::function<std::optional<QByteArray>(quint32 pageRow)>& pageRow)
{
    const AppError damaged(u"旧版本的数据文件中有一个长文本已损坏。"_s);
    if (field.size() < MDB_MEMO_OVERHEAD)
        throw damaged;
    const quint32 header = Le32(field.data());
    const quint32 declared = header & 0x3fffffff;
    if (header & 0x80000000) // kept in the row itself
        return field.sliced(MDB_MEMO_OVERHEAD).toByteArray();
    if (header & 0x40000000) { // one row of another page
        const std::optional<QByteArray> row = pageRow(Le32(field.data() + 4));
        if (!row || quint32(row->size()) > declared)
            throw damaged;
        return *row;
    }
    if (header & 0xff000000)
        throw damaged;
    // A chain of rows, each beginning with the page-and-row number of the next (0 ends it). Every link
    // must carry bytes and the whole stays within the declared length. A chain that comes back to a
    // row it passed runs in a circle: it ends there, at once, instead of when the declared length (up
    // to 16 MB, a row lookup for every byte of one-byte links) is used up.
    QByteArray value;
    QSet<quint32> visited;
    for (quint32 next = Le32(field.data() + 4); next != 0;) {
        if (visited.contains(next))
            throw damaged;
        visited.insert(next);
        const std::optional<QByteArray> row = pageRow(next);
        if (!row || row->size() <= 4 || quint32(value.size() + row->size() - 4) > declared)
            throw damaged;
        next = Le32(row->constData());
        value += QByteArrayView(*row).sliced(4);
    }
    return value;
}

bool JetPropertiesHoldTogether(QByteArrayView block)
{
    const auto at16 = [](QByteArrayView b, qsizetype i) { return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8; };
    if (block.size() < 4 || (block.first(4) != QByteArrayView("KKD\0", 4) && block.first(4) != QByteArrayView("MR2\0", 4)))
        return false;
    // Chunks: a 4-byte length that counts itself, a 2-byte kind, then the chunk's own bytes.
    for (qsizetype pos = 4; pos < block.size();) {
        if (block.size() - pos < 6)
            return false;
        const quint32 length = Le32(block.data() + pos);
        if (length < 6 || length > quint64(block.size() - pos))
            return false;
        const QByteArrayView chunk = block.sliced(pos + 6, length - 6);
        const quint32 kind = at16(block, pos + 4);
        if (kind == 0x80) {
            // The names of the properties: each a 2-byte length, then the name.
            for (qsizetype at = 0; at < chunk.size(); at += 2 + at16(chunk, at))
                if (chunk.size() - at < 2 || at16(chunk, at) > quint64(chunk.size() - at - 2))
                    return false;
        } else if (kind <= 2) {
            // A block of values: a 6-byte head ending in its name's length, the name, then records of a
            // 2-byte length that counts itself, its kind, the property's number and the value's size.
            if (chunk.size() < 6 || at16(chunk, 4) > quint64(chunk.size() - 6))
                return false;
            for (qsizetype at = 6 + at16(chunk, 4); at < chunk.size();) {
                if (chunk.size() - at < 8)
                    return false;
                const quint32 record = at16(chunk, at);
                if (record < 8 || record > quint64(chunk.size() - at) || 8 + at16(chunk, at + 6) > record)
                    return false;
                at += record;
            }
        }
        pos += length;
    }
    return true;
}

std::unique_ptr<OldDatabase> OpenJetDatabase(const QString& path) { return std::make_unique<JetDatabase>(path); }

std::unique_ptr<OldDatabase> OpenSqliteOldDatabase(const QString& path)
{
    return std::make_unique<SqliteOldDatabase>(path);
}

} // namespace import
