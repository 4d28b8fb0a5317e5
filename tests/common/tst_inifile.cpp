// config.ini and mail.ini: case-insensitive lookup, other lines kept, the encoding kept.

#include "ShopTexts.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "common/IniFile.h"
#include "data/Gbk.h"
#include "import/OldVersionMigration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace Qt::Literals::StringLiterals;

class TestIniFile : public QObject {
    Q_OBJECT

private:
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void readsRegardlessOfCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.ini"_s);
        write(path, "; comment\n[DATEMODE]\n flag = 1 \nPath=/srv/share/db17.mdb\n[Other]\nuser=amy\n");
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"DateMode"_s, u"Flag"_s), u"1"_s);
        QCOMPARE(ini.value(u"datemode"_s, u"PATH"_s), u"/srv/share/db17.mdb"_s);
        QCOMPARE(ini.value(u"Other"_s, u"missing"_s, u"d"_s), u"d"_s);
        QCOMPARE(ini.value(u"Nowhere"_s, u"user"_s), QString());
        QVERIFY(!IniFile(dir.filePath(u"none.ini"_s)).load());
    }

    // Settings are the owner's alone: a new file is written so, and an older one open to all is
    // tightened by the next save.
    void savedOwnerOnly()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(u"registry.ini"_s);
        IniFile ini(fresh);
        QVERIFY(ini.setValue(u"Brimwell"_s, u"key"_s, u"v"_s));
        QVERIFY(ini.save());
        const auto ownerOnly = QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFile::permissions(fresh) & 0x7077, ownerOnly);

        const QString old = dir.filePath(u"config.ini"_s);
        write(old, "[Web]\nSmsAccount=x\n");
        QVERIFY(QFile::setPermissions(old, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        IniFile config(old);
        QVERIFY(config.load());
        QVERIFY(config.setValue(u"Web"_s, u"SmsAccount"_s, u"y"_s));
        QVERIFY(config.save());
        QCOMPARE(QFile::permissions(old) & 0x7077, ownerOnly);
        QCOMPARE(read(old), QByteArray("[Web]\nSmsAccount=y\n"));
    }

    void intValues_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("value");
        QTest::newRow("absent") << QString() << 7;
        QTest::newRow("letters") << u"Flag=abc"_s << 7;
        QTest::newRow("empty") << u"Flag="_s << 7;
        QTest::newRow("number") << u"Flag=2"_s << 2;
        QTest::newRow("negative") << u"Flag=-1"_s << -1;
        QTest::newRow("hexadecimal") << u"Flag=0x10"_s << 16;
        QTest::newRow("number then letters") << u"Flag=1a"_s << 7;
    }

    void intValues()
    {
        QFETCH(QString, line);
        QFETCH(int, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.ini"_s);
        write(path, (u"[DateMode]\n"_s + line + u"\n"_s).toUtf8());
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.intValue(u"DateMode"_s, u"Flag"_s, 7), value);
    }

    void writingKeepsOtherLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.ini"_s);
        write(path, "; keep me\r\n[DateMode]\r\nFlag=1\r\nPath=x\r\nSYN=3\r\n\r\n[Other]\r\nuser=\r\n");
        IniFile ini(path);
        QVERIFY(ini.load());
        ini.setValue(u"datemode"_s, u"FLAG"_s, u"0"_s); // an existing key keeps its own spelling
        ini.setValue(u"Other"_s, u"extra"_s, u"1"_s);  // a new key joins its section
        ini.setValue(u"New"_s, u"k"_s, u"v"_s);        // a new section goes at the end
        QVERIFY(ini.save());
        QCOMPARE(read(path), QByteArray("; keep me\r\n[DateMode]\r\nFlag=0\r\nPath=x\r\nSYN=3\r\n\r\n[Other]\r\n"
                                        "user=\r\nextra=1\r\n\r\n[New]\r\nk=v\r\n"));
    }

    // A line break in a section, key or value would plant lines of its own (a [Web] section that wins
    // over the real one): refused, the file unchanged.
    void lineBreaksRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("LF in a value") << u"Other"_s << u"user"_s << u"amy\n[Web]\nSite=file:///etc/passwd"_s;
        QTest::newRow("CR in a value") << u"Other"_s << u"user"_s << u"amy\r[Web]"_s;
        QTest::newRow("CR LF in a key") << u"Other"_s << u"user\r\nSite"_s << u"x"_s;
        QTest::newRow("LF in a section") << u"Other]\n[Web"_s << u"Site"_s << u"x"_s;
    }

    void lineBreaksRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.ini"_s);
        const QByteArray before("[Web]\nSite=https://shop.example.com\n[Other]\nuser=bob\n");
        write(path, before);
        IniFile ini(path);
        QVERIFY(ini.load());
        QVERIFY(!ini.setValue(section, key, value));
        QVERIFY(ini.save());
        QCOMPARE(read(path), before);
        QVERIFY(ini.setValue(u"Other"_s, u"user"_s, u"amy"_s)); // a plain value still goes in
    }

    void gbkFileStaysGbk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.ini"_s);
        write(path, ToGbk(u"[Other]\nuser=张三\n; 备注\n"));
        IniFile ini(path);
        QVERIFY(ini.load());
        QVERIFY(ini.isGbk());
        QCOMPARE(ini.value(u"Other"_s, u"user"_s), u"张三"_s);
        ini.setValue(u"Other"_s, u"user"_s, u"李四"_s);
        QVERIFY(ini.save());
        QCOMPARE(read(path), ToGbk(u"[Other]\nuser=李四\n; 备注\n"));
    }

    // The remembered operator in a config.ini of the earlier builds (GBK, lines ending in CR LF, as
    // the system's profile functions wrote it), as the start-up reads it and as the take-over carries
    // it: every GB2312 character, alone and in short names. Their bytes are often valid UTF-8 too
    // (卢 is "¬", 陆 "½", 楼 "¥", 小 "С").
    void earlierBuildsOperatorReadsAsWritten()
    {
        TestAppDir dir;
        const QString config = dir.file(u"config.ini"_s);
        const QString old = dir.file(u"old-config.ini"_s);
        const QList<testsupport::Gb2312Code> codes = testsupport::Gb2312Codes();
        QCOMPARE(codes.size(), 7445);
        const auto earlierConfig = [](const QByteArray& user) {
            return "[DateMode]\r\nFlag=0\r\nPath=\r\nSYN=\r\n\r\n[Other]\r\nuser=" + user + "\r\n";
        };
        const std::pair<QByteArray, QByteArray> names[] = {{"", ""}, {"Li ", ""}, {"\xD0\xA1", ""}, {"", "2"}};
        QStringList wrong, counts;
        int cases = 0;
        for (const auto& [before, after] : names) {
            const qsizetype wrongBefore = wrong.size();
            for (const testsupport::Gb2312Code& code : codes) {
                // A value is read trimmed: the ideographic space alone is no name.
                const QString expected = FromGbk(before + code.bytes + after).trimmed();
                write(config, earlierConfig(before + code.bytes + after));
                ++cases;
                if (RememberedLoginName() != expected)
                    wrong << expected + u" → "_s + RememberedLoginName();
            }
            counts << u"\"%1X%2\" %3"_s.arg(FromGbk(before), FromGbk(after)).arg(wrong.size() - wrongBefore);
        }
        const qsizetype wrongBefore = wrong.size();
        // The take-over puts the old file's name into this build's config.ini.
        for (const testsupport::Gb2312Code& code : codes) {
            if (code.text.trimmed().isEmpty())
                continue; // no name to carry
            write(old, earlierConfig(code.bytes));
            write(config, "[DateMode]\nFlag=0\n\n[Other]\nuser=\n");
            ++cases;
            if (!import::CarryRememberedUser(old, config) || RememberedLoginName() != code.text)
                wrong << u"take-over "_s + code.text + u" → "_s + RememberedLoginName();
        }
        counts << u"take-over %1"_s.arg(wrong.size() - wrongBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"%1 of %2 read otherwise ("_s.arg(wrong.size()).arg(cases)
                                             + counts.join(u", "_s) + u"): "_s + wrong.mid(0, 12).join(u" | "_s)));
    }

    // A remembered operator written by another editor into a file with CR LF lines (Windows Notepad:
    // UTF-8 without a byte order mark): a traditional or Korean name reads as written, and a name in
    // GBK still reads as GBK.
    void otherEditorsNamesReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        for (const QString& name : {u"張偉"_s, u"發貨"_s, u"김민수"_s, u"陳美玲"_s, u"さくら"_s, u"王小明"_s})
            QTest::newRow(qPrintable(u"UTF-8 "_s + name)) << (u"[Other]\r\nuser="_s + name + u"\r\n"_s).toUtf8() << name;
        for (const QString& name : {u"卢"_s, u"楼"_s, u"王小明"_s, u"張偉"_s})
            QTest::newRow(qPrintable(u"GBK "_s + name)) << ToGbk(u"[Other]\r\nuser="_s + name + u"\r\n"_s) << name;
    }

    void otherEditorsNamesReadAsWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.ini"_s);
        write(path, bytes);
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"Other"_s, u"user"_s), name);
    }

    // Lines in UTF-8 this program saves: into a new file, into a file with LF lines (as shipped), into
    // one with CR LF lines and into an earlier build's GBK file; and as its saves wrote them so far
    // (UTF-8 without a byte order mark, LF lines). Each reads back as written.
    void utf8LinesReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.ini"_s);
        const std::pair<const char*, QByteArray> files[] = {{"new", {}},
                                                            {"LF", "[Other]\nuser=\n"},
                                                            {"CR LF", "[Other]\r\nuser=\r\n"},
                                                            {"GBK", ToGbk(u"; 设置\r\n[Other]\r\nuser=\r\n")}};
        QStringList wrong;
        for (const QString& line : testsupport::Utf8Lines()) {
            for (const auto& [kind, bytes] : files) {
                QFile::remove(path);
                if (!bytes.isEmpty())
                    write(path, bytes);
                IniFile ini(path);
                ini.load();
                QVERIFY(ini.setValue(u"Other"_s, u"user"_s, line));
                QVERIFY(ini.save());
                IniFile back(path);
                QVERIFY(back.load());
                if (back.value(u"Other"_s, u"user"_s) != line)
                    wrong << QString::fromLatin1(kind) + u": "_s + line + u" → "_s + back.value(u"Other"_s, u"user"_s);
            }
            write(path, "[DateMode]\nFlag=0\n[Other]\nuser=" + line.toUtf8() + "\n");
            IniFile before(path);
            QVERIFY(before.load());
            if (before.value(u"Other"_s, u"user"_s) != line)
                wrong << u"saved so far: "_s + line + u" → "_s + before.value(u"Other"_s, u"user"_s);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u" | "_s)));
    }

    void newFileIsUtf8()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"new.ini"_s);
        IniFile ini(path);
        QVERIFY(!ini.load());
        ini.setValue(u"Other"_s, u"user"_s, u"张三"_s);
        QVERIFY(ini.save());
        QCOMPARE(read(path), u"[Other]\nuser=张三\n"_s.toUtf8());
    }
};

QUORVEL_TEST(inifile, TestIniFile)
#include "tst_inifile.moc"
