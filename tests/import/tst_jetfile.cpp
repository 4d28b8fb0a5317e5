// The Jet reader on a real Jet 4 file (Monitor.mdb from Debian's mrtg-contrib, fetched into the build
// tree by the import/fetchjetfile test), on damaged, password-protected and date-patched copies of
// it, on a Jet 3 file in GBK made by JetFiles.h, and its reading of long values whole.

#include "TestRegistry.h"
#include "HeapPeak.h"
#include "WorkTime.h"
#include "JetFiles.h"

#include "data/DbError.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "import/ColumnValues.h"
#include "import/OldDatabase.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace import;

namespace {

const QString Table = u"Monitor_Authenticate"_s;

QByteArray JetFileBytes()
{
    QFile f(QStringLiteral(QUORVEL_JET_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Everything the reader gives for a file: its tables, and every table's columns and rows.
QString ReadAll(const QString& path, QList<QStringList>* rows = nullptr)
{
    try {
        const auto db = OpenJetDatabase(path);
        for (const QString& t : db->tableNames()) {
            db->columns(t);
            db->readRows(t, [&](const QStringList& r) {
                if (rows)
                    *rows << r;
            });
        }
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

QString WriteCopy(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(u"db.mdb"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray Gbk(const QString& text)
{
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// A long value's field in its row: the header (flags and length, then a page-and-row number and four
// unused bytes), then what the row itself keeps.
QByteArray Field(quint32 header, quint32 pageRow, const QByteArray& inlineBytes = {})
{
    return Le32(header) + Le32(pageRow) + Le32(0) + inlineBytes;
}

} // namespace

class TestJetFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_JET_FILE)),
                 "the Jet file is missing: run the import/fetchjetfile test (ctest fetches it before this one)");
    }

    // Tables, columns and the one row, each value as the take-over's kinds read it; a second read of
    // the same table starts again from its first row.
    void realFile()
    {
        const auto db = OpenJetDatabase(QStringLiteral(QUORVEL_JET_FILE));
        QCOMPARE(db->tableNames(), QStringList{Table});
        const QStringList columns{u"ID"_s,          u"LineNumber"_s, u"LinePassword"_s, u"LineSpeed"_s,
                                  u"EMail_Address"_s, u"Graph_Day"_s, u"Graph_Week"_s,   u"Graph_Month"_s,
                                  u"Graph_Year"_s,  u"Graph_EMail"_s, u"LastVisit"_s,     u"Comment"_s};
        QCOMPARE(db->columns(Table), columns);

        for (int pass = 0; pass < 2; ++pass) {
            QList<QStringList> rows;
            db->readRows(Table, [&](const QStringList& r) { rows << r; });
            QCOMPARE(rows.size(), 1);
            const QStringList& r = rows.first();
            QCOMPARE(r.size(), columns.size());
            QHash<QString, QString> v;
            for (qsizetype i = 0; i < columns.size(); ++i)
                v[columns[i]] = r[i];

            // Each source column of its Jet type into a column of ours of the kind it would feed.
            const auto stored = [](const char* table, const char* column, const QString& text) {
                QString refusal;
                const std::optional<QVariant> value =
                    StoredValue(SchemaColumn(QString::fromUtf8(table), QString::fromUtf8(column)), text, &refusal);
                return value ? *value : QVariant(u"refused: "_s + refusal);
            };
            QCOMPARE(stored("客户", "交易次数", v[u"ID"_s]), QVariant(qint64(1)));                  // Long Integer
            QCOMPARE(stored("交易", "邮寄包裹编号", v[u"LineNumber"_s]), QVariant(u"1234567890"_s)); // Numeric
            QCOMPARE(stored("客户", "交易额", v[u"LineSpeed"_s]), Money::parse(u"33600").value().toDb());
            QCOMPARE(stored("客户", "电子邮件地址", v[u"EMail_Address"_s]), QVariant(u"nobody@sunnyline.co.za"_s));
            QCOMPARE(stored("交易", "收到货款", v[u"Graph_Day"_s]).toInt(), 1); // Boolean
            QCOMPARE(stored("交易", "已经发货", v[u"Graph_EMail"_s]).toInt(), 0);
            QCOMPARE(stored("交易", "登记时间", v[u"LastVisit"_s]), QVariant(u"2000-06-17 20:36:24"_s));
            QCOMPARE(v[u"LinePassword"_s], u"12345678"_s);
            QCOMPARE(v[u"Comment"_s], u"Example Circuit Added For Monitor Example To Potential New Clients"_s);
        }
    }

    // Version 1.6 kept a database password on its file. Jet 4 hides it in the header; libmdb needs
    // none: a protected copy reads as the file itself.
    void passwordProtectedCopy()
    {
        const QByteArray original = JetFileBytes();
        QVERIFY(!original.isEmpty());
        // The real file has no password: its field holds the mask alone, so the field is written as
        // Jet 4 writes it.
        QByteArray revealed = original;
        jettest::Rc4(revealed, 0x18, 128, jettest::HeaderKey());
        QCOMPARE(revealed.mid(0x42, 40).toHex(), jettest::Jet4PasswordField(revealed, QString()).toHex());
        QVERIFY(revealed.mid(0x42, 40) != QByteArray(40, '\0'));

        const QByteArray locked = jettest::WithJet4Password(original, u"pelvim"_s);
        QByteArray lockedRevealed = locked;
        jettest::Rc4(lockedRevealed, 0x18, 128, jettest::HeaderKey());
        QCOMPARE(lockedRevealed.mid(0x42, 40).toHex(), jettest::Jet4PasswordField(revealed, u"pelvim"_s).toHex());
        QCOMPARE(locked.size(), original.size());
        QVERIFY(locked.mid(0x42, 40) != original.mid(0x42, 40));

        QTemporaryDir dir;
        const QString path = WriteCopy(dir, locked);
        QList<QStringList> expected, rows;
        QCOMPARE(ReadAll(QStringLiteral(QUORVEL_JET_FILE), &expected), QString());
        QCOMPARE(ReadAll(path, &rows), QString());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows, expected);
        QCOMPARE(OpenJetDatabase(path)->tableNames(), QStringList{Table});
    }

    // Dates before 1899-12-30 or as late as the year 9999 are beyond libmdb: it gives them as a text
    // that is no date (day 00), the same for both, which the take-over recognises.
    void datesBeyondTheReader_data()
    {
        QTest::addColumn<double>("days"); // since 1899-12-30, as Jet keeps a date
        QTest::addColumn<QString>("text");
        const QDate zero(1899, 12, 30);
        QTest::newRow("1899-12-30 itself") << 0.0 << u"1899-12-30 00:00:00"_s;
        QTest::newRow("the day before") << -1.0 << UnreadableDate;
        QTest::newRow("1850-06-01 noon") << double(zero.daysTo(QDate(1850, 6, 1))) - 0.5 << UnreadableDate;
        QTest::newRow("9999-12-31") << double(zero.daysTo(QDate(9999, 12, 31))) << UnreadableDate;
        QTest::newRow("2026-12-14 12:00") << double(zero.daysTo(QDate(2026, 12, 14))) + 0.5 << u"2026-12-14 12:00:00"_s;
    }

    void datesBeyondTheReader()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        QByteArray bytes = JetFileBytes();
        // LastVisit (2000-06-17 20:36:24) as its 8-byte double in the table's page of rows.
        const double lastVisit = QDate(1899, 12, 30).daysTo(QDate(2000, 6, 17)) + (20 * 3600 + 36 * 60 + 24) / 86400.0;
        qsizetype at = -1;
        for (qsizetype i = 17 * 4096; i + 8 <= 18 * 4096 && at < 0; ++i)
            if (std::abs(qFromLittleEndian<double>(bytes.constData() + i) - lastVisit) < 1e-6)
                at = i;
        QVERIFY(at >= 0);
        qToLittleEndian(days, bytes.data() + at);
        QTemporaryDir dir;
        QList<QStringList> rows;
        QCOMPARE(ReadAll(WriteCopy(dir, bytes), &rows), QString());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][10], text); // LastVisit
    }

    // A Jet 3 file keeps its texts and names in the code page of the Windows that wrote it, GBK for a
    // version 1.6 shop; libmdb alone reads them as Western. 楊 is in GBK but not in GB2312.
    void jet3InGbk()
    {
        const jettest::Jet3Table customers{
            Gbk(u"客户"_s),
            {{Gbk(u"登记时间"_s), jettest::Jet3DateTime}, {Gbk(u"姓名"_s)}, {Gbk(u"网名"_s)}},
            {{jettest::Jet3Date(38355 + (8 * 3600 + 5 * 60 + 9) / 86400.0), Gbk(u"张三"_s), QByteArray("old1")},
             {std::nullopt, std::nullopt, Gbk(u"楊小店"_s)}}};
        QTemporaryDir dir;
        const QByteArray file = jettest::Jet3File({customers});
        QCOMPARE(file.size(), 6 * 2048);
        const auto db = OpenJetDatabase(WriteCopy(dir, file));
        QCOMPARE(db->tableNames(), QStringList{u"客户"_s});
        QCOMPARE(db->columns(u"客户"_s), (QStringList{u"登记时间"_s, u"姓名"_s, u"网名"_s}));
        QList<QStringList> rows;
        db->readRows(u"客户"_s, [&](const QStringList& r) { rows << r; });
        QCOMPARE(rows, (QList<QStringList>{{u"2005-01-03 08:05:09"_s, u"张三"_s, u"old1"_s},
                                           {QString(), QString(), u"楊小店"_s}}));
    }

    // Rows whose memos all name the same long row of another page: each value is sound, but reading
    // them all reads the same bytes again for every row. A few such rows are read; more than the file
    // could hold together are refused as damage, not read on.
    void memosSharingOneLongRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("read");
        QTest::newRow("3 rows: 5.7 KB of a 16 KB file") << 3 << true;
        QTest::newRow("40 rows: 76 KB of a 16 KB file") << 40 << false;
    }
    void memosSharingOneLongRow()
    {
        QFETCH(int, rows);
        QFETCH(bool, read);
        // The memo table's data page is page 5, the long row's table's page 7 (row 0).
        jettest::Jet3Table notes{Gbk(u"备注"_s), {{"Id", jettest::Jet3Long}, {"Note", jettest::Jet3Memo}}, {}};
        for (int i = 0; i < rows; ++i)
            notes.rows << QList<std::optional<QByteArray>>{Le32(quint32(i)), Field(0x40000000u | 4000, 7u << 8)};
        const jettest::Jet3Table longRow{"LongRow", {{"Bytes", jettest::Jet3Ole}}, {{QByteArray(1900, 'x')}}};
        QTemporaryDir dir;
        const QByteArray file = jettest::Jet3File({notes, longRow});
        QCOMPARE(file.size(), 8 * 2048);
        QString refusal;
        QList<QStringList> got;
        try {
            OpenJetDatabase(WriteCopy(dir, file))->readRows(u"备注"_s, [&](const QStringList& r) { got << r; });
        } catch (const AppError& e) {
            refusal = e.message();
        }
        if (read) {
            QCOMPARE(refusal, QString());
            QCOMPARE(got.size(), rows);
            QVERIFY2(got.last().value(1).count(u'x') == 1900, qPrintable(got.last().value(1).left(40)));
        } else {
            QCOMPARE(refusal, u"旧版本的数据文件已损坏，“备注”表不能完整读出。"_s);
        }
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db.mdb"_s);
        QCOMPARE(ReadAll(path), u"无法读取旧版本的数据文件：%1"_s.arg(QDir::toNativeSeparators(path)));
    }

    // A damaged copy is refused with a message, wherever the damage lies; nothing reads past a buffer
    // (the test build runs under the address sanitizer).
    void damagedCopies_data()
    {
        QTest::addColumn<int>("keepBytes");   // -1: the whole file
        QTest::addColumn<int>("randomPage");  // -1: none
        QTest::addColumn<QString>("message"); // how the refusal begins
        const QString unreadable = u"无法读取旧版本的数据文件："_s;
        const QString damaged = u"旧版本的数据文件已损坏，“Monitor_Authenticate”表不能完整读出。"_s;
        QTest::newRow("cut inside a page") << 40000 << -1 << unreadable;
        QTest::newRow("cut before the catalogue") << 8192 << -1 << unreadable;
        QTest::newRow("cut inside the catalogue") << 6 * 4096 << -1 << unreadable;
        // The catalogue's property blocks lie further on: the catalogue is cut too.
        QTest::newRow("cut before the table's rows") << 16 * 4096 << -1 << unreadable;
        QTest::newRow("random header page") << -1 << 0 << unreadable;
        QTest::newRow("random catalogue page") << -1 << 14 << unreadable;
        QTest::newRow("random table definition") << -1 << 15 << u"旧版本的数据文件中没有可以读取的“Monitor_Authenticate”表。"_s;
        QTest::newRow("random page of rows") << -1 << 17 << damaged;
    }

    void damagedCopies()
    {
        QFETCH(int, keepBytes);
        QFETCH(int, randomPage);
        QFETCH(QString, message);
        QByteArray bytes = JetFileBytes();
        QVERIFY(!bytes.isEmpty());
        if (keepBytes >= 0)
            bytes.truncate(keepBytes);
        if (randomPage >= 0) {
            QRandomGenerator random(quint32(randomPage) + 7);
            for (int i = 0; i < 4096; ++i)
                bytes[randomPage * 4096 + i] = char(random.bounded(256));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db.mdb"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        const QString refusal = ReadAll(path);
        QVERIFY2(refusal.startsWith(message), qPrintable(refusal));
    }

    // A long value is read whole from wherever the file keeps it; a damaged chain is refused, never cut
    // short or followed for ever.
    void longValues_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        // Rows of other pages by page-and-row number: a chain of three rows (0x100 -> 0x201 -> 0x302)
        // holding 40 000 bytes, more than libmdb's bound buffer of 16 KB.
        const QByteArray a(16000, 'a'), b(16000, 'b'), c(8000, 'c');
        QTest::newRow("in the row") << Field(0x80000000u | 5, 0, "hello") << QByteArray("hello");
        QTest::newRow("one other row") << Field(0x40000000u | 7, 0x400) << QByteArray("one row");
        QTest::newRow("chain beyond 16 KB") << Field(40000, 0x100) << a + b + c;
        QTest::newRow("chain longer than declared") << Field(39999, 0x100) << QByteArray();
        QTest::newRow("chain cut") << Field(40000, 0x999) << QByteArray();
        QTest::newRow("chain in a circle") << Field(0xffffff, 0x500) << QByteArray();
        QTest::newRow("link without bytes") << Field(100, 0x600) << QByteArray();
        QTest::newRow("unknown flags") << Field(0x20000000u | 5, 0) << QByteArray();
        QTest::newRow("field shorter than its header") << QByteArray(8, '\x80') << QByteArray();
    }

    void longValues()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, expected);
        const QHash<quint32, QByteArray> rows{
            {0x100, Le32(0x201) + QByteArray(16000, 'a')},
            {0x201, Le32(0x302) + QByteArray(16000, 'b')},
            {0x302, Le32(0) + QByteArray(8000, 'c')},
            {0x400, "one row"},
            {0x500, Le32(0x500) + "loop"},
            {0x600, Le32(0)},
        };
        const auto pageRow = [&](quint32 at) -> std::optional<QByteArray> {
            if (!rows.contains(at))
                return std::nullopt;
            return rows.value(at);
        };
        QByteArray value;
        QString refusal;
        try {
            value = JetLongValue(field, pageRow);
        } catch (const AppError& e) {
            refusal = e.message();
        }
        if (expected.isEmpty()) {
            QCOMPARE(refusal, u"旧版本的数据文件中有一个长文本已损坏。"_s);
        } else {
            QCOMPARE(refusal, QString());
            QCOMPARE(value.size(), expected.size());
            QVERIFY(value == expected);
        }
    }

    // An object's property block is walked by the lengths it states: one that would not move the
    // walk on, or would take it past the block, is refused before libmdb walks it.
    void propertyBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("holds");
        const auto le16 = [](int v) { return Le32(quint32(v)).left(2); };
        const QByteArray names = le16(8) + QByteArray("N\0a\0m\0e\0", 8);                 // one name
        const QByteArray namesChunk = Le32(6 + names.size()) + le16(0x80) + names;
        const auto record = [&](int length, int size) { return le16(length) + le16(10) + le16(0) + le16(size); };
        const QByteArray mr2("MR2\0", 4);
        const QByteArray kkd("KKD\0", 4);
        const auto values = [&](const QByteArray& records) {
            const QByteArray body = Le32(0) + le16(0) + records; // no block name
            return Le32(6 + body.size()) + le16(0) + body;
        };
        QTest::newRow("sound") << mr2 + namesChunk + values(record(10, 2) + "xy") << true;
        QTest::newRow("record of length 0") << mr2 + namesChunk + values(record(0, 2) + "xy") << false;
        QTest::newRow("value past its record") << mr2 + namesChunk + values(record(10, 4) + "xy") << false;
        QTest::newRow("chunk past the block") << kkd + Le32(400) + le16(0x80) + names << false;
        QTest::newRow("chunk shorter than its head") << kkd + Le32(2) + le16(0x80) << false;
        QTest::newRow("name past its chunk") << kkd + Le32(6 + 2) + le16(0x80) + le16(40) << false;
        QTest::newRow("not a property block") << QByteArray("XYZ\0", 4) << false;
    }

    void propertyBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, holds);
        QCOMPARE(JetPropertiesHoldTogether(block), holds);
    }

    // A circle of one-byte links in a value that declares 16 MB: the chain ends where it comes back to
    // a link it passed, after as many row lookups as the circle has links, not one per declared byte.
    void circleOfOneByteLinks()
    {
        const QHash<quint32, QByteArray> rows{
            {0x700, Le32(0x701) + "a"},
            {0x701, Le32(0x702) + "b"},
            {0x702, Le32(0x700) + "c"},
        };
        qint64 lookups = 0;
        const auto pageRow = [&](quint32 at) -> std::optional<QByteArray> {
            ++lookups;
            if (!rows.contains(at))
                return std::nullopt;
            return rows.value(at);
        };
        QString refusal;
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] {
            try {
                JetLongValue(Field(0xffffff, 0x700), pageRow);
            } catch (const AppError& e) {
                refusal = e.message();
            }
        });
        QCOMPARE(refusal, u"旧版本的数据文件中有一个长文本已损坏。"_s);
        QVERIFY2(lookups <= 3, qPrintable(u"%1 row lookups"_s.arg(lookups)));
        // Generous bounds: the three links take microseconds and a few hundred bytes.
        QVERIFY_WITHIN(clock, 1000, u"following the links"_s);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 64 * 1024, qPrintable(u"%1 bytes held"_s.arg(peak)));
    }
};

QUORVEL_TEST(jetfile, TestJetFile)
#include "tst_jetfile.moc"
