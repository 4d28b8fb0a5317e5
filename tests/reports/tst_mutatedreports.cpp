// Report files a shop may open, damaged at random: the shipped templates (opened by the designer and
// by every print) and a prepared report saved by the preview, each with a number of its text made an
// edge value or a few bytes changed. Whatever the damage, the file is read or refused with a message;
// a template read is prepared and a prepared report read is painted, both within a bounded heap and
// time, never crashing or reading past a buffer (the test build runs under the address sanitizer).
// Every run walks the fixed seeds; QUORVEL_FUZZ_SEEDS=n adds n random ones.

#include "HeapPeak.h"
#include "WorkTime.h"
#include "Mutate.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/DbError.h"
#include "reports/engine/PreparedFile.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportBuilder.h"
#include "reports/engine/ReportRender.h"
#include "reports/engine/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr long long MB = 1024 * 1024;

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Paints every page small: what the preview does with a report it opened.
void Paint(const QList<report::PreparedPage>& pages)
{
    QImage image(210, 297, QImage::Format_RGB32);
    for (const report::PreparedPage& page : pages) {
        image.fill(Qt::white);
        QPainter painter(&image);
        report::RenderPage(page, painter, 1.0);
    }
}

} // namespace

class TestMutatedReports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    QHash<QString, QByteArray> originals; // by the file's name

private Q_SLOTS:
    void initTestCase()
    {
        dir = std::make_unique<TestAppDir>();
        const QDir reports(dir->file(u"report"_s));
        for (const QString& name : reports.entryList({u"*.frf"_s}, QDir::Files))
            originals.insert(name, FileBytes(reports.filePath(name)));
        QVERIFY(originals.size() >= 10);
        // A prepared report of three pages with texts, lines and a bar code, as the preview saves it.
        report::ReportBuilder b;
        b.page(u"A4"_s, false, {10, 10, 10, 10});
        b.masterData(u"rows"_s, 10).text(u"Row"_s, {0, 0, 100, 8}, u"[n] 绿茶"_s);
        report::Report r;
        r.setTemplate(b.build());
        report::DataSource source({u"n"_s});
        for (int i = 0; i < 70; ++i)
            source.addRow({i});
        r.bind(u"rows"_s, source);
        r.prepare();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"saved.qrp"_s);
        report::SavePrepared({u"销售单"_s, r.pages()}, path);
        originals.insert(u"saved.qrp"_s, FileBytes(path));
        QVERIFY(!originals.value(u"saved.qrp"_s).isEmpty());
    }
    void cleanupTestCase() { dir.reset(); }

    void mutated_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint32>("seed");
        const QList<quint32> seeds = testsupport::FuzzSeeds(12);
        QStringList files = originals.keys();
        files.sort();
        for (const QString& file : files)
            for (quint32 seed : seeds)
                QTest::addRow("%s seed %u", qPrintable(file), seed) << file << seed;
    }

    void mutated()
    {
        QFETCH(QString, file);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QByteArray bytes = testsupport::MutateText(originals.value(file), random);
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        QString outcome;
        testsupport::WorkTime clock;
        const long long held = testsupport::HeapPeak::of([&] {
            try {
                if (file.endsWith(u".qrp"_s)) {
                    Paint(report::LoadPrepared(path).pages);
                } else {
                    // Prepared as a print does, with no rows bound: the template's own texts and bands.
                    report::Report r;
                    r.load(path);
                    r.prepare();
                    Paint(r.pages());
                }
            } catch (const AppError& e) {
                outcome = e.message();
            }
        });
        QVERIFY_WITHIN(clock, 20000, outcome);
        QVERIFY2(held < 256 * MB, qPrintable(u"%1 MB held (%2)"_s.arg(held / MB).arg(outcome)));
    }
};

QUORVEL_TEST(mutatedreports, TestMutatedReports)
#include "tst_mutatedreports.moc"
