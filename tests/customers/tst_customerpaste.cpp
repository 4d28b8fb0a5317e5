// The new-customer entry's paste parser: the value after a label up to its terminator or the line's
// end, the trimming, and the eight values of a pasted buyer's details.

#include "TestRegistry.h"

#include "customers/CustomerPaste.h"
#include "data/DbError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A buyer's details as a marketplace shows them, lines joined by `eol`.
QString pasted(const QString& eol, bool lastBreak = true)
{
    const QStringList lines{
        u"买家信息"_s,
        u"姓　　名： 　张三　（会员名：zhang_san88）"_s,
        u"电　　话： 　010-12345678"_s,
        u"手　　机： 　13912345678"_s,
        u"电子邮件： 　zs@example.com"_s,
        u"收货地址： 　北京市海淀区某路1号"_s,
        u"邮政编码： 　100080"_s,
        u"城　　市： 　北京"_s,
    };
    return lines.join(eol) + (lastBreak ? eol : QString());
}

} // namespace

class TestCustomerPaste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("LF") << pasted(u"\n"_s);
        QTest::newRow("CRLF") << pasted(u"\r\n"_s);
        QTest::newRow("CR") << pasted(u"\r"_s);
        QTest::newRow("no break after the last line") << pasted(u"\n"_s, false);
    }

    void lineBreaks()
    {
        QFETCH(QString, text);
        const customers::PastedCustomer c = customers::AnalyzeCustomerText(text);
        QCOMPARE(c.name, u"张三"_s);
        QCOMPARE(c.netName, u"zhang_san88"_s);
        QCOMPARE(c.phone, u"010-12345678 13912345678"_s);
        QCOMPARE(c.email, u"zs@example.com"_s);
        QCOMPARE(c.address, u"北京市海淀区某路1号"_s);
        QCOMPARE(c.postCode, u"100080"_s);
        QCOMPARE(c.city, u"北京"_s);
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("terminator");
        QTest::addColumn<QString>("value");
        QTest::newRow("missing label") << u"abc"_s << u"会员名："_s << u"）"_s << u"未知"_s;
        QTest::newRow("ASCII colon is no label") << u"会员名:bob）"_s << u"会员名："_s << u"）"_s << u"未知"_s;
        QTest::newRow("up to the terminator") << u"会员名：bob）x"_s << u"会员名："_s << u"）"_s << u"bob"_s;
        QTest::newRow("a name ends at its line's end") << u"姓　　名： 　张三\r\n电　　话： 　1"_s << u"姓　　名： 　"_s
                                                       << u"　"_s << u"张三"_s;
        QTest::newRow("to the end of the text") << u"城　　市： 　上海"_s << u"城　　市： 　"_s << QString() << u"上海"_s;
        QTest::newRow("empty value") << u"邮政编码： 　\n"_s << u"邮政编码： 　"_s << QString() << QString();
        QTest::newRow("first occurrence") << u"会员名：a）会员名：b）"_s << u"会员名："_s << u"）"_s << u"a"_s;
    }

    void values()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, terminator);
        QFETCH(QString, value);
        QCOMPARE(customers::ValueAfterLabel(text, label, terminator), value);
    }

    void trimming()
    {
        QCOMPARE(customers::TrimControls(u"\t 张三 \x01"_s), u"张三"_s);
        QCOMPARE(customers::TrimControls(u"　张三　"_s), u"　张三　"_s); // a full-width blank stays
    }

    // A tab or another control character copied from a web page inside a value would reach the
    // customer's row (a tab in 网名 breaks every list that shows it).
    void controlCharactersInsideValues()
    {
        const customers::PastedCustomer c = customers::AnalyzeCustomerText(
            u"姓　　名： 　张\t三　（会员名：zhang\tsan\x01""88）\n电子邮件： 　zs@\x7F""example.com\n"
            "城　　市： 　北\u0085京\n"_s);
        QCOMPARE(c.name, u"张三"_s);
        QCOMPARE(c.netName, u"zhangsan88"_s);
        QCOMPARE(c.email, u"zs@example.com"_s);
        QCOMPARE(c.city, u"北京"_s);
    }

    void missingLabels()
    {
        const customers::PastedCustomer c = customers::AnalyzeCustomerText(u"手　　机： 　13912345678"_s);
        QCOMPARE(c.phone, u"未知 13912345678"_s);
        QCOMPARE(c.netName, u"未知"_s);
        QCOMPARE(customers::AnalyzeCustomerText(u"nothing here"_s).phone, u"未知 未知"_s);
        // The hint is a placeholder, so a box showing it is empty.
        try {
            customers::AnalyzeCustomerText(QString());
            QFAIL("analysed");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"内容不能为空！"_s);
        }
    }
};

QUORVEL_TEST(customerpaste, TestCustomerPaste)
#include "tst_customerpaste.moc"
