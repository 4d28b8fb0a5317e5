// The payment and shipping dialogs: what they show, the questions before confirming, the refusals that
// keep them open with nothing written, the notices, and a title-bar close that changes nothing.

#include "ScriptedMsg.h"
#include "ModalDriver.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MessagingUi.h"
#include "data/Money.h"
#include "trade/TForm_RcvGathering.h"
#include "trade/TForm_SndGoods.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The trade that init() inserts and the dialogs load.
const QString No = u"JY-240320-1"_s;

// Finds a field by its object name, so renaming a widget in a dialog breaks these tests at run
// time, not when compiling.
QLineEdit* edit(QWidget* w, const char* name) { return Child<QLineEdit>(w, name); }
void click(QWidget* w, const char* name) { Child<QPushButton>(w, name)->click(); }

// The tables the dialogs write.
const QStringList Written{u"交易"_s, u"库存"_s, u"出库单"_s, u"银行帐"_s, u"日常收支"_s};

// A column name cannot be bound as a parameter, so it is put into the SQL text; pass only fixed
// names. The trade number is bound. Values come back as text, so a set flag reads "1".
QString tradeValue(Db& db, const QString& column)
{
    return db.scalar(u"SELECT %1 FROM 交易 WHERE 交易编号 = ?"_s.arg(column), {No}).toString();
}

int count(Db& db, const QString& table) { return db.scalar(u"SELECT count(*) FROM %1"_s.arg(table)).toInt(); }

// Joins kind and text, as in "info:操作被取消", so one list comparison checks the wording, the kind and
// the order of the boxes.
QStringList shownTexts(const ScriptedMsg& msg)
{
    QStringList texts;
    for (const ScriptedMsg::Shown& s : msg.shown())
        texts << s.kind + u':' + s.text;
    return texts;
}

} // namespace

// init() builds a new shop, message double and clock before each test function and each data row,
// so no test sees what another wrote. The tests then drive the real dialogs by widget name and
// check three things: the boxes shown, the dialog's result members, and the tables.
class TestPaymentDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> shop;
    // Takes the place of the real message boxes: a test queues answers with answer() before the
    // click that asks, and reads afterwards what was shown.
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;
    // Filled by the hook set in init(), in the order the dialogs ask for a mail.
    QList<MailRequest> mails;

private Q_SLOTS:
    void init()
    {
        // The session carries the payment and shipping right and is made current below, before a
        // test creates a dialog.
        shop = std::make_unique<ShopFixture>(Session{u"小李"_s, rights::PaymentShipping});
        msg = std::make_unique<ScriptedMsg>();
        // The fixed day is what the payment dialog must offer as its date and hand back as
        // PaymentDate.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        SetCurrentSession(shop->session);
        // Qt Test uses one object for all test functions, so mails from an earlier test would
        // still be in the list.
        mails.clear();
        SetMessagingHooks([this](const MailRequest& r) { mails << r; }, {});
        Db& db = shop->db();
        // The second column marks a method that goes through the bank: 1 for 工行, 0 for 邮局汇款. The
        // tick box follows it.
        db.exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('工行', 1), ('邮局汇款', 0)"_s);
        db.exec(u"INSERT INTO 发货方式 (发货方式) VALUES ('快递'), ('EMS')"_s);
        // The trade below refers to this customer by buyer1; the address is the one the notices
        // must be sent to.
        db.exec(u"INSERT INTO 客户 (网名, 姓名, 电子邮件地址) VALUES ('buyer1', '张三', 'zs@example.com')"_s);
        // Amounts are stored as whole numbers, 10000 to one unit: 1100000 shows as 110, 100000 as
        // 10 and 1200000 as 120.
        db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 所在店铺, 交易状态, 货款合计, 应收邮资, 最后成交价, 联系情况) "
                "VALUES (?, 'buyer1', '张三', '小店', '收款发货', 1100000, 100000, 1200000, '')"_s, {No});
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 单价, 合计) VALUES (?, 'A', '围巾', 2, 500000, 1000000)"_s,
                {No});
        // Ten pieces in stock and 2 on order against the trade's 2, so one shipment leaves 8 and
        // 0.
        db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量, 进货单价) VALUES ('A', '围巾', 10, 2, 250000)"_s);
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        // The mail hook captured this test object; empty hooks take its place before the next test
        // sets its own.
        SetMessagingHooks({}, {});
        // Taken down in the reverse order of init(), so the shop with its database outlives the
        // two doubles.
        clock.reset();
        msg.reset();
        shop.reset();
    }

    // The trade's values shown; a bank method ticks "计入银行帐", another unticks it; Enter in a field
    // moves on and never confirms.
    void paymentDialogShowsTheTrade()
    {
        TForm_RcvGathering d;
        QVERIFY(d.loadTrade(No));
        d.show();
        // The first three fields are the stored 货款合计, 应收邮资 and 最后成交价; the fourth, the amount
        // received, starts at 0.
        QCOMPARE(edit(&d, "suiNumberEdit1")->text(), u"110"_s);
        QCOMPARE(edit(&d, "suiNumberEdit2")->text(), u"10"_s);
        QCOMPARE(edit(&d, "suiNumberEdit3")->text(), u"120"_s);
        QCOMPARE(edit(&d, "suiNumberEdit4")->text(), u"0"_s);
        QCOMPARE(Child<QDateEdit>(&d, "DateTimePicker1")->date(), QDate(2024, 3, 20));
        auto* methods = Child<QComboBox>(&d, "suiComboBox1");
        QCOMPARE(methods->count(), 2);
        QCOMPARE(methods->itemText(0), u"工行"_s);
        auto* toBank = Child<QCheckBox>(&d, "suiCheckBox1");
        QVERIFY(!toBank->isChecked());
        methods->setCurrentIndex(0);
        QVERIFY(toBank->isChecked());
        methods->setCurrentIndex(1);
        QVERIFY(!toBank->isChecked());
        // Typing the name of a bank method must tick the box just as choosing it from the list
        // does.
        methods->setEditText(u"工行"_s);
        QVERIFY(toBank->isChecked());

        const ShopFixture::Snapshot before = shop->snapshot(Written);
        // Makes the received amount equal to the due 120, so a confirmation would raise no
        // question. If Enter did confirm, the dialog would close and write at once, and the checks
        // below would see it.
        edit(&d, "suiNumberEdit4")->setText(u"120"_s);
        for (const char* field : {"suiNumberEdit1", "suiNumberEdit2", "suiNumberEdit3", "suiNumberEdit4"})
            QTest::keyClick(edit(&d, field), Qt::Key_Return);
        QTest::keyClick(methods->lineEdit(), Qt::Key_Return);
        QTest::keyClick(Child<QDateEdit>(&d, "DateTimePicker1"), Qt::Key_Return);
        QTest::keyClick(toBank, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(msg->shown().isEmpty());
        QCOMPARE(shop->diff(before), QStringList{});
        // Pictures are saved only when the variable is set; its value is the folder they go to.
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            d.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/payment-dialog.png"_s);
    }

    void paymentQuestions_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("accepted");
        // This question hangs on the text, not the value: "0" asks, while "0.00" and an empty
        // field do not. The second question compares numbers, so "120.00" and "120" agree.
        const QString zero = u"yesno:实收款为“0”，继续吗？"_s;
        const QString differ = u"yesno:应收款和实收款不符，继续吗？"_s;
        const QString cancelled = u"info:操作被取消"_s;
        QTest::newRow("\"0\" asks, due 0") << u"0"_s << u"0"_s << QList<bool>{true} << QStringList{zero} << true;
        QTest::newRow("\"0\" asks: no") << u"0"_s << u"0"_s << QList<bool>{false} << QStringList{zero, cancelled} << false;
        QTest::newRow("\"0.00\" does not ask") << u"0.00"_s << u"0"_s << QList<bool>{} << QStringList{} << true;
        // Both questions come, the zero one first, and each needs its own yes.
        QTest::newRow("\"0\" then differing") << u"0"_s << u"120"_s << QList<bool>{true, true} << QStringList{zero, differ}
                                              << true;
        QTest::newRow("differing: yes") << u"100"_s << u"120"_s << QList<bool>{true} << QStringList{differ} << true;
        QTest::newRow("differing: no") << u"100"_s << u"120"_s << QList<bool>{false} << QStringList{differ, cancelled}
                                       << false;
        QTest::newRow("equal as numbers") << u"120.00"_s << u"120"_s << QList<bool>{} << QStringList{} << true;
        // The received text holds two letters O. It is refused before any question, so no answer
        // is queued.
        QTest::newRow("not a number") << u"1OO"_s << u"120"_s << QList<bool>{} << QStringList{u"info:“实收”不是正确的金额，请重新输入！"_s}
                                      << false;
        QTest::newRow("empty is 0, no question") << u""_s << u"0"_s << QList<bool>{} << QStringList{} << true;
    }

    void paymentQuestions()
    {
        QFETCH(QString, received);
        QFETCH(QString, due);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, shown);
        QFETCH(bool, accepted);
        Db& db = shop->db();
        const ShopFixture::Snapshot before = shop->snapshot(Written);
        TForm_RcvGathering d;
        d.loadTrade(No);
        d.show();
        // Picks 工行, which ticks the bank box; that is why a booked amount is expected in 银行帐 as
        // well as in 日常收支.
        Child<QComboBox>(&d, "suiComboBox1")->setCurrentIndex(0);
        edit(&d, "suiNumberEdit3")->setText(due);
        edit(&d, "suiNumberEdit4")->setText(received);
        // Answers must be queued before the click, as the questions are asked while click() is
        // still running.
        for (bool a : answers)
            msg->answer(a);
        click(&d, "BitBtn1");

        QCOMPARE(shownTexts(*msg), shown);
        QCOMPARE(d.Accepted, accepted ? 1 : 0);
        QCOMPARE(d.isVisible(), !accepted);
        // A refusal or a No keeps the dialog open, and the tables in Written must be exactly as
        // before.
        if (!accepted) {
            QCOMPARE(shop->diff(before), QStringList{});
            return;
        }
        // An empty field counts as 0, so the expected value is parsed from "0".
        QCOMPARE(d.AmountReceived, *Money::parse(received.isEmpty() ? u"0"_s : received));
        QCOMPARE(d.PaymentMethod, u"工行"_s);
        QCOMPARE(d.PaymentDate, u"2024-03-20"_s);
        QCOMPARE(tradeValue(db, u"收到货款"_s), u"1"_s);
        // The due amount from the dialog replaces the stored final price: "120" gives 1200000, and
        // "0" overwrites the old price with 0.
        QCOMPARE(tradeValue(db, u"最后成交价"_s).toLongLong(), Money::parse(due.isEmpty() ? u"0"_s : due)->raw());
        // Only a received amount books money rows.
        const bool booked = received == u"100"_s || received.startsWith(u"120"_s);
        QCOMPARE(count(db, u"银行帐"_s), booked ? 1 : 0);
        QCOMPARE(count(db, u"日常收支"_s), booked ? 1 : 0);
    }

    // Closing by the title bar writes nothing and leaves Accepted 0; so does 取消.
    void closingChangesNothing()
    {
        // One snapshot serves the three dialogs below, so a write by any of them shows in the last
        // line.
        const ShopFixture::Snapshot before = shop->snapshot(Written);
        {
            TForm_RcvGathering d;
            d.loadTrade(No);
            d.show();
            // The amount would be accepted without a question, so only the way of closing keeps it
            // from being written.
            edit(&d, "suiNumberEdit4")->setText(u"120"_s);
            d.close();
            QCOMPARE(d.Accepted, 0);
            QVERIFY(!d.isVisible());
        }
        {
            TForm_SndGoods d;
            d.loadTrade(No);
            d.show();
            edit(&d, "suiNumberEdit1")->setText(u"12"_s);
            msg->answer(false);
            click(&d, "BitBtn1"); // answered No: stays open
            QVERIFY(d.isVisible());
            d.close();
            QCOMPARE(d.Accepted, 0);
        }
        {
            TForm_SndGoods d;
            d.loadTrade(No);
            d.show();
            click(&d, "BitBtn2");
            QCOMPARE(d.Accepted, 0);
            QVERIFY(!d.isVisible());
        }
        // One question for three dialogs: neither the title bar nor 取消 asks anything. After a No
        // the shipping dialog also shows no "操作被取消", unlike the payment dialog.
        QCOMPARE(shownTexts(*msg), QStringList{u"yesno:“已经发货”将做出库操作，计算利润相关的关键数据，确定继续吗？"_s});
        QCOMPARE(shop->diff(before), QStringList{});
    }

    // Confirmed: the expense, the stock-out and its box; confirmed again: no second stock-out, no box.
    void shippingConfirmed()
    {
        Db& db = shop->db();
        {
            TForm_SndGoods d;
            d.loadTrade(No);
            d.show();
            QCOMPARE(edit(&d, "suiNumberEdit1")->text(), u"0"_s);
            auto* methods = Child<QComboBox>(&d, "suiComboBox1");
            QCOMPARE(methods->count(), 2);
            methods->setCurrentIndex(1);
            edit(&d, "suiNumberEdit1")->setText(u"12"_s);
            // Left empty to show that it is taken as 0: OtherCosts is zero afterwards and the
            // field itself is filled with "0".
            edit(&d, "suiNumberEdit2")->setText(u""_s);
            edit(&d, "suiEdit1")->setText(u"EA123"_s);
            if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
                d.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/shipping-dialog.png"_s);
            msg->answer(true);
            click(&d, "BitBtn1");
            QCOMPARE(shownTexts(*msg), (QStringList{u"yesno:“已经发货”将做出库操作，计算利润相关的关键数据，确定继续吗？"_s,
                                                    u"info:货品已经出库！"_s}));
            // StockIssued says whether this very confirmation moved stock; Accepted says only that
            // the dialog was confirmed.
            QCOMPARE(d.Accepted, 1);
            QVERIFY(d.StockIssued);
            QCOMPARE(d.OtherCosts, Money());
            QCOMPARE(edit(&d, "suiNumberEdit2")->text(), u"0"_s);
        }
        QCOMPARE(tradeValue(db, u"已经发货"_s), u"1"_s);
        // The two columns read one after the other: EMS, the second method in the list, then the
        // parcel number EA123.
        QCOMPARE(tradeValue(db, u"发货方式"_s) + tradeValue(db, u"邮寄包裹编号"_s), u"EMSEA123"_s);
        // Stock 10 - 2 = 8, on order 2 - 2 = 0.
        QCOMPARE(db.scalar(u"SELECT 库存 || '/' || 订货量 FROM 库存"_s).toString(), u"8/0"_s);
        QCOMPARE(count(db, u"出库单"_s), 1);
        QCOMPARE(count(db, u"日常收支"_s), 1);

        msg->clear();
        TForm_SndGoods again;
        again.loadTrade(No);
        again.show();
        // The postage of the first confirmation was saved with the trade and is shown again.
        QCOMPARE(edit(&again, "suiNumberEdit1")->text(), u"12"_s);
        msg->answer(true);
        click(&again, "BitBtn1");
        // Only info boxes are compared here, as the question is still asked the second time.
        QCOMPARE(msg->infoTexts(), QStringList{});
        QCOMPARE(again.Accepted, 1);
        QVERIFY(!again.StockIssued);
        QCOMPARE(count(db, u"出库单"_s), 1);
    }

    // Short stock: the refusal is shown, the dialog stays open, nothing is written, the flag stays off.
    void shippingRefusedForShortStock()
    {
        Db& db = shop->db();
        // One piece left for a trade of 2. The snapshot comes after this change, so the change
        // itself is no difference.
        db.exec(u"UPDATE 库存 SET 库存 = 1"_s);
        const ShopFixture::Snapshot before = shop->snapshot(Written);
        TForm_SndGoods d;
        d.loadTrade(No);
        d.show();
        edit(&d, "suiNumberEdit1")->setText(u"12"_s);
        // The question gets its yes first; the refusal comes from the stock-out behind it.
        msg->answer(true);
        click(&d, "BitBtn1");
        QCOMPARE(msg->infoTexts(),
                 QStringList{u"围巾:该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，可以在系统设置中设置“允许负库存。”"_s});
        QVERIFY(d.isVisible());
        QCOMPARE(d.Accepted, 0);
        QCOMPARE(shop->diff(before), QStringList{});

        // A bad amount is named before the question.
        msg->clear();
        // The same dialog is still open and usable after the refusal. No answer is queued, because
        // the bad amount must stop the click before the question.
        edit(&d, "suiNumberEdit2")->setText(u"3元"_s);
        click(&d, "BitBtn1");
        QCOMPARE(shownTexts(*msg), QStringList{u"info:“其他费用”不是正确的金额，请重新输入！"_s});
        QCOMPARE(shop->diff(before), QStringList{});
    }

    // The notices write the trade and open the composer with their kind; the dialog stays open.
    void notices()
    {
        Db& db = shop->db();
        {
            TForm_RcvGathering d;
            d.loadTrade(No);
            d.show();
            edit(&d, "suiNumberEdit4")->setText(u"120"_s);
            click(&d, "BitBtn3");
            QVERIFY(d.isVisible());
            QCOMPARE(d.Accepted, 0);
            // The notice has written the trade although the dialog was not accepted; TradeChanged
            // tells the caller so.
            QVERIFY(d.TradeChanged);
            click(&d, "BitBtn2");
        }
        {
            TForm_SndGoods d;
            d.loadTrade(No);
            d.show();
            edit(&d, "suiNumberEdit1")->setText(u"12"_s);
            click(&d, "BitBtn3");
            QVERIFY(d.isVisible());
            QCOMPARE(d.Accepted, 0);
        }
        QCOMPARE(mails.size(), 2);
        // The hook receives the request, so its parts can be checked here: the shop name in the
        // subject comes from the trade, the address from the customer.
        QCOMPARE(mails[0].kind, u"SKTZ"_s);
        QCOMPARE(mails[0].subject, u"来自“小店”的收到货款通知"_s);
        QCOMPARE(mails[0].recipient, u"zs@example.com"_s);
        QCOMPARE(mails[0].tradeNo, No);
        QCOMPARE(mails[1].kind, u"FHTZ"_s);
        QCOMPARE(mails[1].subject, u"来自“小店”的发货通知"_s);
        // "10" is the payment flag 1 followed by the shipping flag 0: the payment notice marks the
        // trade as paid, the shipping notice does not mark it as shipped.
        QCOMPARE(tradeValue(db, u"收到货款"_s) + tradeValue(db, u"已经发货"_s), u"10"_s);
        // 120 received is stored as 1200000 and 12 postage as 120000, together 1320000.
        QCOMPARE(tradeValue(db, u"实际收费"_s).toLongLong() + tradeValue(db, u"实际邮资"_s).toLongLong(), 1320000);
        // A notice saves amounts in the trade only; bank, expense and stock-out rows need a
        // confirmation.
        QCOMPARE(count(db, u"银行帐"_s) + count(db, u"日常收支"_s) + count(db, u"出库单"_s), 0);
        QVERIFY(msg->shown().isEmpty());
    }
};

QUORVEL_TEST(paymentdialogs, TestPaymentDialogs)
#include "tst_paymentdialogs.moc"
