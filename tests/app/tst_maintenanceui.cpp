// The maintenance functions of the menu: their dialogs, questions, status titles and messages.

#include "IndexCheck.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "app/FunctionTableUi.h"
#include "app/ProgramUi.h"
#include "app/TForm_main.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/TForm_Importprocess.h"
#include "admin/Maintenance.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

void trigger(const QString& item)
{
    for (QAction* a : Form_main->findChildren<QAction*>(item))
        if (a->text() == item) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable(item));
}

const QString RestoreFailed = u"更新过程中出现异常！请退出系统再试一次。"_s;

// Runs statements on a plain connection of their own, each on a fresh one (a changed definition is
// read again); the first error, or empty.
QString RunEach(const QString& file, const QStringList& statements)
{
    for (const QString& statement : statements) {
        QString problem;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain"_s);
            db.setDatabaseName(file);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(u"PRAGMA writable_schema=ON"_s) || !q.exec(statement))
                problem = statement + u": "_s + q.lastError().text() + db.lastError().text();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"plain"_s);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

class TestMaintenanceUi : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        CreatePermanentWindows();
        SetCurrentSession({.rights = AllRights});
    }

    void cleanup()
    {
        DeletePermanentWindows();
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        msg.reset();
        dir.reset();
    }

    void backupProposesDbMdbAndSaysSo()
    {
        QTemporaryDir out;
        const QString file = out.filePath(u"db.mdb"_s);
        trigger(u"交易查询"_s);
        QVERIFY(Form_main->currentChild());
        msg->answerText(file);
        trigger(u"数据备份"_s);
        QVERIFY(!Form_main->currentChild()); // freed first
        QCOMPARE(msg->shown().at(0).kind, u"save"_s);
        QVERIFY(!msg->shown().at(0).dialogAsksOverwrite); // a file of that name is replaced, unasked
        QCOMPARE(msg->infoTexts(), QStringList{u"备份成功！"_s});
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(Form_main->statusText(2), u" 欢迎使用"_s);
        QVERIFY(Form_main->findChildren<TForm_Importprocess*>().isEmpty());

        // Cancelled: nothing.
        msg->clear();
        msg->answerText(QString());
        trigger(u"数据备份"_s);
        QVERIFY(msg->infoTexts().isEmpty());

        // A folder that does not exist.
        msg->answerText(out.filePath(u"missing/db.mdb"_s));
        trigger(u"数据备份"_s);
        QCOMPARE(msg->infoTexts(), QStringList{u"备份失败！"_s});
    }

    // Books damaged since the last manual backup (an index holding another index's pages): the new
    // backup fails its check and does not take the earlier file's place. The operator is told in one box
    // that the backup failed, what is damaged and which backup to restore, and nothing more is saved.
    void damagedBooksKeepTheEarlierBackup()
    {
        QTemporaryDir out;
        const QString file = out.filePath(u"db.mdb"_s);
        MainDb().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('aaa', '甲'), ('bbb', '乙')"_s);
        msg->answerText(file);
        trigger(u"数据备份"_s);
        QCOMPARE(msg->infoTexts(), QStringList{u"备份成功！"_s});
        const auto contents = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray good = contents();

        msg->clear();
        MainDb().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('ccc', '丙')"_s);
        QCOMPARE(indextest::SwapIndexRoots(MainDb().settings().path, u"ux_客户_网名"_s, u"ix_客户_姓名"_s), QString());
        msg->answerText(file);
        trigger(u"数据备份"_s);
        QCOMPARE(msg->infoTexts().size(), 1);
        const QString told = msg->infoTexts().first();
        QVERIFY2(told.startsWith(u"备份失败！"_s), qPrintable(told));
        for (const QString& words : {u"ux_客户_网名"_s, u"不再保存任何修改"_s, u"恢复最近一次完好的备份"_s})
            QVERIFY2(told.contains(words), qPrintable(told));
        QVERIFY(contents() == good);
        QVERIFY(!MainDb().writesRefused().isEmpty());
    }

    void restoreAsksFirstAndRefusesAnUnfitFile()
    {
        msg->answer(false);
        trigger(u"数据恢复"_s);
        QCOMPARE(msg->shown().size(), 1);
        QCOMPARE(msg->shown().at(0).kind, u"okcancel"_s);
        QCOMPARE(msg->shown().at(0).caption, u"提示"_s);
        QCOMPARE(msg->shown().at(0).text,
                 u"只能用于同一个版本的数据恢复，不同版本的数据不能恢复\n\n★★特别提醒：该功能不可用于数据升级★★\n\n"
                 "数据更新将会覆盖现有所有数据，确定继续吗？"_s);
        QVERIFY(msg->shown().at(0).noByDefault);
        QCOMPARE(Form_main->statusText(2), u" 欢迎使用"_s);

        QTemporaryDir out;
        const QString text = out.filePath(u"db.mdb"_s);
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a data file");
        f.close();
        msg->clear();
        msg->answer(true).answerText(text);
        trigger(u"数据恢复"_s);
        QCOMPARE(msg->infoTexts(), QStringList{RestoreFailed + u"\n所选文件不是本系统的数据文件：not a SQLite file"_s});
    }

    // A refused backup: the box says under its first line what is damaged, by name, with the engine's
    // words after it. An index that lost the entry of a row (written under another definition, as a
    // tool that ignores the program's schema leaves it); a table whose tree points past the file.
    void restoreRefusalNamesTheDamage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("detail");
        QTest::newRow("index short of a row")
            << u"index"_s << u"索引“ix_记事本_设置提醒_已经提醒”"_s << u"missing from index ix_记事本_设置提醒_已经提醒"_s;
        QTest::newRow("table rows out of order") << u"table"_s << u"数据表“记事本”"_s << u"out of order"_s;
    }

    void restoreRefusalNamesTheDamage()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        QFETCH(QString, detail);
        dir->db().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       u"INSERT INTO 记事本 (主题, 内容) SELECT 'note ' || i, hex(zeroblob(300)) FROM n"_s);
        QTemporaryDir out;
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir->db(), backup, dir->path()), CopyResult::Done);
        if (damage == u"index"_s) {
            const QString index = u"ix_记事本_设置提醒_已经提醒"_s;
            const QString defined = u"UPDATE sqlite_schema SET sql = 'CREATE INDEX %1 ON 记事本 (%2)' WHERE name = '%1'"_s;
            QCOMPARE(RunEach(backup, {defined.arg(index, u"已经提醒, 设置提醒"_s),
                                      u"INSERT INTO 记事本 (主题, 设置提醒, 已经提醒) VALUES ('x', 1, 0)"_s,
                                      defined.arg(index, u"设置提醒, 已经提醒"_s)}),
                     QString());
        } else {
            // The first row of the table's first leaf gets a greater rowid than the rows after it.
            const int root = ScalarIn(backup, u"SELECT rootpage FROM sqlite_schema WHERE name = '记事本'"_s).toInt();
            const qint64 pageSize = ScalarIn(backup, u"PRAGMA page_size"_s).toInt();
            QFile f(backup);
            QVERIFY(root > 1 && f.open(QIODevice::ReadWrite));
            const auto at = [&f](qint64 offset, int size) {
                f.seek(offset);
                return f.read(size);
            };
            const QByteArray rootPage = at((root - 1) * pageSize, int(pageSize));
            QCOMPARE(rootPage.at(0), char(0x05)); // an interior page of a table
            const auto u16 = [](const QByteArray& b, int i) { return (uchar(b.at(i)) << 8) | uchar(b.at(i + 1)); };
            const int firstCell = u16(rootPage, 12);
            const qint64 leaf = qFromBigEndian<quint32>(rootPage.constData() + firstCell);
            const QByteArray leafPage = at((leaf - 1) * pageSize, int(pageSize));
            QCOMPARE(leafPage.at(0), char(0x0d)); // a leaf page of a table
            const int cell = u16(leafPage, 8);
            // The payload's size takes two bytes; the rowid (1) one.
            QCOMPARE(leafPage.at(cell + 2), char(1));
            f.seek((leaf - 1) * pageSize + cell + 2);
            f.write(QByteArray(1, char(0x7f)));
        }
        msg->answer(true).answerText(backup);
        trigger(u"数据恢复"_s);
        const QStringList said = msg->infoTexts();
        QCOMPARE(said.size(), 1);
        const QStringList lines = said.first().split(u'\n');
        QCOMPARE(lines.first(), RestoreFailed);
        QVERIFY2(lines.size() == 2 && lines.at(1).startsWith(u"所选文件已经损坏："_s + named) && lines.at(1).contains(detail),
                 qPrintable(said.first()));
    }

    // The open dialog starts in the backup folder and offers the program's own backups first.
    void restoreOffersTheProgramsBackups_data()
    {
        QTest::addColumn<QString>("folder"); // 基本信息.备份路径, under the app dir; empty: none set
        QTest::newRow("no backup folder set: the app dir") << QString();
        QTest::newRow("the exit backups' folder") << u"backups"_s;
    }

    void restoreOffersTheProgramsBackups()
    {
        QFETCH(QString, folder);
        const QString expected = folder.isEmpty() ? dir->path() : dir->file(folder);
        dir->db().exec(u"UPDATE 基本信息 SET 备份路径 = ?"_s, {expected == dir->path() ? QString() : expected});
        msg->answer(true).answerText(QString());
        trigger(u"数据恢复"_s);
        const ScriptedMsg::Shown open = msg->shown().value(1);
        QCOMPARE(open.kind, u"open"_s);
        QCOMPARE(QFileInfo(open.dir).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
        const QStringList filters = open.filter.split(u";;"_s);
        for (const QString& name : {u"_qvrl.bak"_s, u"20260101_qvrl.bak"_s, u"20260101_120000_init.bak"_s,
                                    u"20260101_120000_qvrl_restore.bak"_s, u"db.mdb"_s}) {
            const QString patterns = filters.first().section(u'(', 1).chopped(1);
            bool matched = false;
            for (const QString& p : patterns.split(u' '))
                matched = matched || QDir::match(p, name);
            QVERIFY2(matched, qPrintable(name));
        }
        QVERIFY(filters.first().indexOf(u"_qvrl.bak"_s) < filters.first().indexOf(u"*.mdb"_s));
    }

    void compactionAndMnemonicsSayNothing()
    {
        trigger(u"优化数据库"_s);
        QVERIFY(msg->shown().isEmpty());
        QVERIFY(QFileInfo::exists(dir->file(u"bak"_s)));
        QCOMPARE(Form_main->statusText(2), u" 欢迎使用"_s);
        trigger(u"初始化首拼码"_s);
        QVERIFY(msg->shown().isEmpty());
        QVERIFY(Form_main->findChildren<TForm_Importprocess*>().isEmpty());
    }
};

QUORVEL_TEST(maintenanceui, TestMaintenanceUi)
#include "tst_maintenanceui.moc"
