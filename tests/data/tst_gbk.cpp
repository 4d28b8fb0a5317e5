// GBK: the encoder must work (Qt needs ICU for it), and text limits count its bytes.

#include "TestRegistry.h"

#include "data/Gbk.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks that mixed Chinese and ASCII text survives encoding and decoding, and that GbkByteLength
// gives the expected size for each row that byteLength_data feeds to byteLength.
class TestGbk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encoderIsAvailable()
    {
        QVERIFY2(GbkCodecAvailable(), "This Qt has no GBK encoder (built without ICU): text limits, mnemonic codes "
                                      "and GBK files would all be wrong.");
        QCOMPARE(FromGbk(ToGbk(u"张三 ABC")), u"张三 ABC"_s);
    }

    void byteLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << u"abc 12"_s << 6;
        QTest::newRow("chinese") << u"张三"_s << 4;
        QTest::newRow("mixed") << u"ABC手机"_s << 7;
        QTest::newRow("full-width symbol") << u"，"_s << 2;
        // A character GBK lacks counts as four bytes. The emoji row adds one for the letter: 1 + 4
        // = 5. The emoji is two UTF-16 units but is counted once.
        QTest::newRow("outside GBK: hangul") << u"가"_s << 4;
        QTest::newRow("outside GBK: emoji") << u"a😀"_s << 5;
        QTest::newRow("outside the basic plane") << u"𠀀"_s << 4;
    }

    void byteLength()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(GbkByteLength(text), qsizetype(bytes));
    }
};

QUORVEL_TEST(gbk, TestGbk)
#include "tst_gbk.moc"
