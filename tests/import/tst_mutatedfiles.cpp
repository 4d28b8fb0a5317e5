// Files a shop brings, damaged at random: a real Jet file, a Jet 3 file of a version 1.6 shop, and
// workbooks of each kind the goods import reads, each with a few random bytes, fields or stretches
// changed. Whatever the damage, the reader either reads the file or refuses it with a message; it never
// crashes or reads past a buffer (the test build runs under the address sanitizer), holds more than a
// bounded heap or runs on for long. Every run walks the fixed seeds; QUORVEL_FUZZ_SEEDS=n adds n random
// ones (each printed in its row's name, so that a failing one can be added to the fixed rows), and
// QUORVEL_FUZZ_KINDS=jet3,xls walks only those kinds.

#include "HeapPeak.h"
#include "WorkTime.h"
#include "ImportFixtures.h"
#include "JetFiles.h"
#include "Mutate.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "common/Session.h"

#include "data/DbError.h"
#include "data/Gbk.h"
#include "import/OldDatabase.h"
#include "common/ReaderCopy.h"
#include "import/SheetSource.h"
#include "import/TForm_InputGoods.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace import;

namespace {

constexpr long long MB = 1024 * 1024;

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The readers' originals, made once.
struct Originals {
    QByteArray jet4; // the fetched real file
    QByteArray jet3; // made by the tests, as version 1.6 wrote it
    QByteArray xls; // written by an independent writer
    QList<QPair<QString, QByteArray>> xlsxParts; // mutated before they are zipped
    QByteArray xlsx; // mutated after
    QByteArray csv;
};

const Originals& Files()
{
    static const Originals files = [] {
        Originals o;
        o.jet4 = FileBytes(QStringLiteral(QUORVEL_JET_FILE));
        const QByteArray goods = ToGbk(u"货品");
        QList<QList<std::optional<QByteArray>>> rows;
        for (int i = 0; i < 6; ++i)
            rows.append({ jettest::Jet3Date(38355 + i), ToGbk(u"绿茶%1"_s.arg(i)), std::nullopt });
        o.jet3 = jettest::Jet3File({ { goods,
            { { ToGbk(u"登记时间"), jettest::Jet3DateTime }, { ToGbk(u"名称") }, { ToGbk(u"备注") } }, rows } });
        const QList<QVariantList> table { { u"编号"_s, u"名称"_s, u"进价"_s, u"日期"_s },
            { u"G-01"_s, u"绿茶"_s, 12.5, QDate(2024, 2, 29) }, { u"G-02"_s, u"红茶"_s, 8, QDate(1999, 12, 31) },
            { u"G-03"_s, QString(), 13800138000.0, QString() } };
        QTemporaryDir dir;
        const QString xls = dir.filePath(u"w.xls"_s);
        if (importtest::WriteXls(xls, u"货品"_s, table))
            o.xls = FileBytes(xls);
        const QString xlsx = dir.filePath(u"w.xlsx"_s);
        if (importtest::WriteXlsx(xlsx, { { u"货品"_s, table }, { u"其他"_s, { { u"a"_s }, { 1 } } } }))
            o.xlsx = FileBytes(xlsx);
        const QByteArray rowsXml
            = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
              R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>12.5</v></c></row>)"
              R"(<row r="3"><c r="A3" t="inlineStr"><is><t>G-03</t></is></c><c r="C3"><v>45351</v></c></row>)";
        o.xlsxParts = importtest::WorkbookParts(
            u"货品"_s, rowsXml, "<si><t>编号</t></si><si><t>名称</t></si><si><t>G-02</t></si>");
        o.csv = importtest::CsvText(table).toUtf8();
        return o;
    }();
    return files;
}

// Writes the original of the kind, damaged by the seed, into dir; its path, or empty.
QString WriteMutated(const QString& kind, quint32 seed, const QTemporaryDir& dir)
{
    QRandomGenerator random(seed);
    const Originals& o = Files();
    if (kind == u"jet4"_s || kind == u"jet3"_s) {
        const QString path = dir.filePath(u"db.mdb"_s);
        return WriteBytes(path, testsupport::Mutate(kind == u"jet4"_s ? o.jet4 : o.jet3, random)) ? path : QString();
    }
    if (kind == u"xlsx parts"_s) {
        const QString path = dir.filePath(u"货品.xlsx"_s);
        QList<QPair<QString, QByteArray>> parts = o.xlsxParts;
        auto& part = parts[random.bounded(int(parts.size()))];
        part.second = testsupport::Mutate(part.second, random);
        return importtest::WriteZip(path, parts) ? path : QString();
    }
    const QString path = dir.filePath(u"货品."_s + kind);
    const QByteArray& original = kind == u"xls"_s ? o.xls : kind == u"xlsx"_s ? o.xlsx : o.csv;
    return WriteBytes(path, testsupport::Mutate(original, random)) ? path : QString();
}

// Reads everything the reader gives; the refusal's message, or empty when it read the file.
QString ReadJet(const QString& path)
{
    try {
        const auto db = OpenJetDatabase(path);
        for (const QString& t : db->tableNames()) {
            db->columns(t);
            db->readRows(t, [](const QStringList&) {});
        }
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

QString ReadWorkbook(const QString& path)
{
    try {
        const auto book = OpenWorkbook(path);
        for (const QString& s : book->sheetNames())
            book->readSheet(s);
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestMutatedFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!Files().jet4.isEmpty(), "the Jet file is missing: run the import/fetchjetfile test");
        QVERIFY(!Files().jet3.isEmpty());
        QVERIFY(!Files().xls.isEmpty());
        QVERIFY(!Files().xlsx.isEmpty());
    }

    // The copy that reads for the program: its frames arrive in order, its refusal comes back as the
    // reader's own, and a copy that dies, stops early or goes quiet is a failed read, not a hang.
    void readInCopy()
    {
        QStringList got;
        QVERIFY(ReadInCopy(
            [](const auto& send) {
                for (const char* text : { "一", "二", "三" })
                    send(QByteArray(text));
            },
            [&](const QByteArray& frame) { got << QString::fromUtf8(frame); }));
        QCOMPARE(got, (QStringList { u"一"_s, u"二"_s, u"三"_s }));

        QString refusal;
        try {
            ReadInCopy([](const auto&) { throw AppError(u"无法读取"_s); }, [](const QByteArray&) {});
        } catch (const AppError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, u"无法读取"_s);

        const auto noFrame = [](const QByteArray&) {};
        QVERIFY(!ReadInCopy([](const auto&) { ::raise(SIGKILL); }, noFrame));
        QVERIFY(!ReadInCopy(
            [](const auto& send) {
                send("half");
                ::_exit(0);
            },
            noFrame));
        // Given up at its time limit, long before the copy would have ended by itself: only the wall
        // clock tells, with a margin that a busy machine does not reach.
        testsupport::WorkTime clock;
        QVERIFY(!ReadInCopy([](const auto&) { ::sleep(30); }, noFrame, 300));
        QVERIFY2(clock.wallMs() < 20000, qPrintable(clock.describe()));
    }

    // A workbook that once crashed the .xls library, taken through the goods import window: the
    // operator is told it cannot be read, and nothing is written.
    void crashingWorkbookInTheImportWindow()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QTemporaryDir dir;
        const QString path = WriteMutated(u"xls"_s, 2029010963u, dir);
        QVERIFY(!path.isEmpty());
        const auto before = shop.snapshot();
        TForm_InputGoods w;
        w.ExcelConnStr = path;
        w.SheetName = u"货品"_s;
        w.FormShow();
        w.findChild<QCheckBox*>(u"suiCheckBox1"_s)->setChecked(true);
        w.findChild<QPushButton*>(u"suiButton1"_s)->click();
        QCOMPARE(msg.infoTexts(),
            (QStringList { u"无法读取Excel文件：%1"_s.arg(QDir::toNativeSeparators(path)), u"成功导入：0条记录！"_s }));
        QCOMPARE(shop.diff(before), QStringList());
    }

    void mutated_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("seed");
        QStringList kinds { u"jet4"_s, u"jet3"_s, u"xls"_s, u"xlsx parts"_s, u"xlsx"_s, u"csv"_s };
        // QUORVEL_FUZZ_KINDS=jet3,xls walks only those.
        const QStringList only = qEnvironmentVariable("QUORVEL_FUZZ_KINDS").split(u',', Qt::SkipEmptyParts);
        if (!only.isEmpty())
            kinds = only;
        const QList<quint32> seeds = testsupport::FuzzSeeds(40);
        for (const QString& kind : kinds)
            for (quint32 seed : seeds)
                QTest::addRow("%s seed %u", qPrintable(kind), seed) << kind << seed;
        // Seeds that once crashed or hung a reader (the fixed ones above hold jet4 seed 23, which looped).
        const QList<std::pair<QString, quint32>> failedOnce {
            { u"jet3"_s, 4155135477u },
            { u"jet3"_s, 3321828633u },
            { u"xls"_s, 2029010088u },
            { u"xls"_s, 2029010963u },
        };
        for (const auto& [kind, seed] : failedOnce)
            if (kinds.contains(kind))
                QTest::addRow("%s seed %u", qPrintable(kind), seed) << kind << seed;
    }

    void mutated()
    {
        QFETCH(QString, kind);
        QFETCH(quint32, seed);
        QTemporaryDir dir;
        const QString path = WriteMutated(kind, seed, dir);
        QVERIFY(!path.isEmpty());
        const bool jet = kind.startsWith(u"jet"_s);
        testsupport::WorkTime clock;
        QString outcome;
        const long long held = testsupport::HeapPeak::of([&] { outcome = jet ? ReadJet(path) : ReadWorkbook(path); });
        // The originals are a few kilobytes: reading or refusing one costs next to nothing, whatever its
        // damage says of sizes, counts or links.
        QVERIFY2(held < 64 * MB, qPrintable(u"%1 MB held (%2)"_s.arg(held / MB).arg(outcome)));
        QVERIFY_WITHIN(clock, 10000, outcome);
    }
};

QUORVEL_TEST(mutatedfiles, TestMutatedFiles)
#include "tst_mutatedfiles.moc"
