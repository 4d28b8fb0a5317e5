// Every file the program writes for the operator (report exports, saved reports, templates, list
// exports, settings, the take-over log, the backup job's notes, goods pictures) is readable by its
// owner only, and a link planted at its name is replaced, never followed: the file behind the link
// keeps its bytes, a pipe behind it does not hold the program, a big file behind it is not read.

#include "HeapPeak.h"
#include "WorkTime.h"
#include "TestRegistry.h"

#include "admin/BackupJob.h"
#include "common/IniFile.h"
#include "data/DbError.h"
#include "import/OldVersionMigration.h"
#include "reports/ListExport.h"
#include "reports/engine/PreparedFile.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportBuilder.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportTemplate.h"
#include "stock/StockPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr long long MB = 1024 * 1024;

using Writer = std::function<void(const QString& folder)>;

QList<report::PreparedPage> Pages()
{
    report::ReportBuilder b;
    b.page(u"A5"_s, false, { 10, 10, 10, 10 });
    b.masterData(u"rows"_s, 10).text(u"Row"_s, { 0, 0, 100, 8 }, u"[n]"_s);
    report::Report r;
    r.setTemplate(b.build());
    report::DataSource source({ u"n"_s });
    source.addRow({ u"张三 北京市海淀区"_s });
    r.bind(u"rows"_s, source);
    r.prepare();
    return r.pages();
}

// The name each writer writes in the folder, and the write.
QList<std::pair<QString, Writer>> Writers()
{
    const auto exportAs = [](report::ExportFormat format) {
        return [format](const QString& path) { report::ExportPages(Pages(), format, path); };
    };
    return {
        { u"报表.qrp"_s, [](const QString& path) { report::SavePrepared({ u"t"_s, Pages() }, path); } },
        { u"报表.pdf"_s, exportAs(report::ExportFormat::Pdf) },
        { u"报表.png"_s, exportAs(report::ExportFormat::Png) },
        { u"报表.csv"_s, exportAs(report::ExportFormat::Csv) },
        { u"报表.htm"_s, exportAs(report::ExportFormat::Html) },
        { u"报表.rtf"_s, exportAs(report::ExportFormat::Rtf) },
        { u"报表.xlsx"_s, exportAs(report::ExportFormat::Xlsx) },
        { u"列表.htm"_s,
            [](const QString& path) {
                const QStringListModel model({ u"alice"_s });
                auto source = listexport::ItemModelRows(model);
                listexport::WriteHtml(path, u"客户"_s, { { u"网名"_s, u"网名"_s, 80 } }, *source);
            } },
        { u"模板.frf"_s, [](const QString& path) { report::SaveTemplate(report::ReportTemplate(), path); } },
        { u"config.ini"_s,
            [](const QString& path) {
                IniFile ini(path);
                ini.setValue(u"Other"_s, u"user"_s, u"admin"_s);
                ini.save();
            } },
        { u"upgrade.log"_s,
            [](const QString& path) {
                import::LogTakeOverFailure(QFileInfo(path).absolutePath(), QDateTime(QDate(2026, 12, 14), QTime(9, 0)),
                    u"客户 alice：网名太长"_s);
            } },
        { u"_qvrl.check"_s,
            [](const QString& path) { NoteUncheckedCopy(QFileInfo(path).absolutePath(), u"db17.bak"_s); } },
        { u"图片.png"_s,
            [](const QString& path) {
                const QString source = QFileInfo(path).absolutePath() + u"/../source.png"_s;
                QImage(8, 8, QImage::Format_RGB32).save(source);
                QVERIFY(stock::CopyPictureFile(source, path));
            } },
    };
}

} // namespace

class TestOwnerFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writtenOwnerOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("behind"); // what the planted link points at; empty: no link
        for (const auto& [name, write] : Writers()) {
            QTest::newRow(qPrintable(name + u": new"_s)) << name << QString();
            QTest::newRow(qPrintable(name + u": link to a file"_s)) << name << u"file"_s;
            QTest::newRow(qPrintable(name + u": link to a pipe"_s)) << name << u"pipe"_s;
            QTest::newRow(qPrintable(name + u": link to 64 MB"_s)) << name << u"big"_s;
        }
    }

    // Under the usual umask the file is still 0600; a link at its name is replaced by it, and what the
    // link pointed at is untouched. Following the link into a pipe would wait for a reader for ever, and
    // carrying a 64 MB file over would read it: each write ends within 10 s holding at most 48 MB (the
    // PDF writer alone holds 34 MB with its embedded font).
    void writtenOwnerOnly()
    {
        QFETCH(QString, name);
        QFETCH(QString, behind);
        Writer write;
        for (const auto& [n, w] : Writers())
            if (n == name)
                write = w;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
        const QString path = dir.filePath(u"out/"_s + name);
        const QString victim = dir.filePath(u"victim"_s);
        const QByteArray victimBytes = "the operator's own file\n";
        if (behind == u"file"_s) {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(victimBytes) == victimBytes.size());
        } else if (behind == u"pipe"_s) {
            QCOMPARE(::mkfifo(QFile::encodeName(victim).constData(), 0644), 0);
        } else if (behind == u"big"_s) {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(64 * MB));
        }
        if (!behind.isEmpty())
            QVERIFY(QFile::link(victim, path));
        const mode_t umask = ::umask(022);

        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] { write(path); });
        ::umask(umask);
        QVERIFY_WITHIN(clock, 10'000, u"writing"_s);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 48 * MB, qPrintable(u"%1 bytes held writing"_s.arg(peak)));

        const QFileInfo written(path);
        QVERIFY(written.isFile() && !written.isSymLink());
        QVERIFY(written.size() > 0);
        QCOMPARE(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { name });
        if (behind == u"file"_s) {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), victimBytes);
        } else if (behind == u"big"_s) {
            QCOMPARE(QFileInfo(victim).size(), 64 * MB);
        }
    }

    // A write that cannot be finished (its folder is missing) leaves nothing behind.
    void failedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"missing/报表.qrp"_s);
        try {
            report::SavePrepared({ u"t"_s, Pages() }, path);
            QFAIL("written");
        } catch (const AppError&) {
        }
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }
};

QUORVEL_TEST(ownerfiles, TestOwnerFiles)
#include "tst_ownerfiles.moc"
