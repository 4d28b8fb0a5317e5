// Where the app dir is, and laying out a fresh one without touching what is there.

#include "TestRegistry.h"

#include "app/AppDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestAppDirLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv("QUORVEL_APPDIR"); }

    void resolution()
    {
        QTemporaryDir program;
        QTemporaryDir chosen;
        QTemporaryDir fromEnv;
        const QString exe = program.filePath(u"quorvel"_s);
        const QString home = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                 .filePath(u"Quorvel"_s);

        // Nothing given and no config.ini beside the program: the per-user folder, laid out once.
        AppDirChoice c = ResolveAppDir({exe}, program.path());
        QCOMPARE(c.dir, home);
        QCOMPARE(c.layOut, !QFileInfo::exists(home) || QDir(home).isEmpty());

        QFile config(program.filePath(u"config.ini"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.close();
        c = ResolveAppDir({exe}, program.path());
        QCOMPARE(c.dir, program.path());
        QVERIFY(!c.layOut);

        qputenv("QUORVEL_APPDIR", fromEnv.path().toUtf8());
        QCOMPARE(ResolveAppDir({exe}, program.path()).dir, fromEnv.path());
        QCOMPARE(ResolveAppDir({exe, u"--appdir"_s, chosen.path()}, program.path()).dir, chosen.path());
        QCOMPARE(ResolveAppDir({exe, u"--appdir="_s + chosen.path() + u"/"_s}, program.path()).dir, chosen.path());
    }

    // A chosen folder is laid out when it is new: missing or empty. One that holds something else is
    // probably the wrong folder and is left to the start's "配置文件不存在！".
    void chosenFolderLaidOutWhenNew_data()
    {
        QTest::addColumn<QString>("content"); // a file name in the folder, "<missing>" for no folder
        QTest::addColumn<bool>("layOut");
        QTest::newRow("missing") << u"<missing>"_s << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("other files") << u"notes.txt"_s << false;
        QTest::newRow("hidden file") << u".directory"_s << false;
        QTest::newRow("an app dir") << u"config.ini"_s << false;
    }

    void chosenFolderLaidOutWhenNew()
    {
        QFETCH(QString, content);
        QFETCH(bool, layOut);
        QTemporaryDir parent;
        const QString dir = parent.filePath(u"shop"_s);
        if (content != u"<missing>"_s) {
            QVERIFY(QDir().mkpath(dir));
            if (!content.isEmpty()) {
                QFile f(QDir(dir).filePath(content));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        const AppDirChoice c = ResolveAppDir({u"quorvel"_s, u"--appdir"_s, dir}, parent.path());
        QCOMPARE(c.dir, dir);
        QCOMPARE(c.layOut, layOut);
        qputenv("QUORVEL_APPDIR", dir.toUtf8());
        QCOMPARE(ResolveAppDir({u"quorvel"_s}, parent.path()).layOut, layOut);
    }

    void layOutNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(u"新 目录"_s);
        const QStringList created = LayOutAppDir(root);
        for (const QString& name : {u"config.ini"_s, u"mail.ini"_s, u"db17.mdb"_s, u"zip"_s})
            QVERIFY2(created.contains(QDir(root).filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(QDir(root).filePath(u"report"_s)).isDir());
        QVERIFY(QFileInfo(QDir(root).filePath(u"template"_s)).isDir());
        // Settings and books are the operator's alone, from the start.
        for (const QString& name : {u"config.ini"_s, u"mail.ini"_s, u"db17.mdb"_s, u"zip"_s})
            QCOMPARE(QFile::permissions(QDir(root).filePath(name)) & 0x7077,
                     QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // The operator's own files stay as they are.
        QFile config(QDir(root).filePath(u"config.ini"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[DateMode]\nFlag=1\n");
        config.close();
        QVERIFY(QFile::remove(QDir(root).filePath(u"zip"_s)));
        const QDateTime dbTime = QFileInfo(QDir(root).filePath(u"db17.mdb"_s)).lastModified();
        QCOMPARE(LayOutAppDir(root), QStringList{QDir(root).filePath(u"zip"_s)});
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), QByteArray("[DateMode]\nFlag=1\n"));
        QCOMPARE(QFileInfo(QDir(root).filePath(u"db17.mdb"_s)).lastModified(), dbTime);
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(u"db17.mdb.new"_s)));
    }
};

QUORVEL_TEST(appdir, TestAppDirLayout)
#include "tst_appdir.moc"
