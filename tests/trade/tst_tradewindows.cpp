// The trade detail view and the trade editor as windows: the total due, the update and its right,
// closing without writing, the editor's save and cancel, and the openers the step lists use.

#include "Committed.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "reports/TForm_report_tradedetail.h"
#include "stock/StockLedger.h"
#include "trade/GoodsLineEditorWidget.h"
#include "trade/Registration.h"
#include "trade/TForm_addinfo.h"
#include "trade/TForm_tradedetail.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeWindowsUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QLineEdit* edit(QWidget* w, const char* name) { return Child<QLineEdit>(w, name); }

// The tables the two windows may write.
const QStringList Written{u"交易"_s, u"客户"_s, u"货品列表"_s, u"库存"_s, u"出库单"_s};

// Typed, as the operator would, then left.
void typeAndLeave(QLineEdit* e, const QString& text)
{
    // Selecting first makes the typed keys replace the old text. Keys go through the edit's own
    // input checks, which setText would bypass. When no key is accepted, the selection and the old
    // text stay: typing abc over 12 leaves 12.
    e->selectAll();
    QTest::keyClicks(e, text);
    // No real focus change takes place, so the signal is sent by hand. It goes out whatever a
    // validator thinks of the text, which is how a lone sign reaches the window's handler.
    Q_EMIT e->editingFinished();
}

} // namespace

// Every test starts from one freshly registered trade, drives a real window through its widgets'
// object names, and then checks the messages shown, the dialog's result and the stored rows. Where
// nothing may be written, a snapshot taken before the window opens is compared with the books
// afterwards.
class TestTradeWindows : public QObject {
    Q_OBJECT

    // The shop's session is the operator of the windows under test, holding every right.
    std::unique_ptr<ShopFixture> shop;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;
    // Number of the trade that init registers. A window gets it in TradeNo before it is shown.
    QString no;

    Db& db() { return shop->db(); }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // what an earlier one wrote.
    void init()
    {
        shop = std::make_unique<ShopFixture>(Session{.rights = AllRights});
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        // Set anew each time because detailUpdateNeedsTheRight replaces the current session and
        // does not put it back.
        SetCurrentSession(shop->session);
        // One piece is already on order before the trade exists. The counts checked later
        // therefore tell the trade's own share from the rest: 1 + 2 = 3 after registration.
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量) VALUES ('A', '甲', 10, 1)"_s);
        trade::RegistrationInput in;
        in.buyer.netName = u"buyer1"_s;
        in.buyer.name = u"张三"_s;
        in.tradeMethod = u"款到发货"_s;
        in.dealDate = u"2005-03-17"_s;
        in.postage = Money::fromUnits(10);
        trade::GoodsLine l;
        l.code = u"A"_s;
        l.name = u"甲"_s;
        l.quantity = 2;
        l.price = Money::fromUnits(50);
        l.total = Money::fromUnits(100);
        in.lines = {l};
        no = trade::RegisterTrade(db(), shop->session, in); // goods 100, postage 10, due 110; A reserved 3
    }

    void cleanup()
    {
        // A handler queued for a window that never opened fails the test here, so the checks
        // inside it cannot be skipped silently.
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        // Released in the reverse of the order in which init built them.
        clock.reset();
        msg.reset();
        shop.reset();
    }

    void detailTotalDueFollowsGoodsAndPostage()
    {
        // Taken before the window exists, so a write made by merely opening it would show up too.
        const ShopFixture::Snapshot before = shop->snapshot(Written);
        TForm_tradedetail w;
        w.TradeNo = no;
        w.show();
        QCOMPARE(edit(&w, "DBEdit6")->text(), u"110"_s);
        typeAndLeave(edit(&w, "DBEdit4"), u"12"_s);
        // Goods 100 plus the new postage 12.
        QCOMPARE(edit(&w, "DBEdit6")->text(), u"112"_s);
        // Leaving an edit untouched keeps a total typed by hand.
        edit(&w, "DBEdit6")->setText(u"105"_s);
        // A recalculation here would bring back 112, so 105 shows that none took place.
        Q_EMIT edit(&w, "DBEdit5")->editingFinished();
        QCOMPARE(edit(&w, "DBEdit6")->text(), u"105"_s);
        // Letters never get in; a lone sign does, and is no number.
        typeAndLeave(edit(&w, "DBEdit4"), u"abc"_s);
        QCOMPARE(edit(&w, "DBEdit4")->text(), u"12"_s);
        typeAndLeave(edit(&w, "DBEdit4"), u"-"_s);
        QCOMPARE(msg->infoTexts(), QStringList{u"应收邮资应该为数字！"_s});
        // The refused postage leaves the total alone as well: still the 105 typed by hand.
        QCOMPARE(edit(&w, "DBEdit6")->text(), u"105"_s);

        Child<QPushButton>(&w, "BitBtn2")->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(shop->diff(before), QStringList{});
    }

    void detailUpdateNeedsTheRight_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("with 编辑交易信息") << true;
        QTest::newRow("without") << false;
    }

    void detailUpdateNeedsTheRight()
    {
        QFETCH(bool, granted);
        // The granted row holds this one right only, so it must be enough by itself. The other row
        // holds an unrelated right instead of none.
        SetCurrentSession({.rights = granted ? rights::EditTrade : rights::ContactCustomer});
        const ShopFixture::Snapshot before = shop->snapshot(Written);
        TForm_tradedetail w;
        w.TradeNo = no;
        w.show();
        Child<QPlainTextEdit>(&w, "DBMemo1")->setPlainText(u"下午联系"_s);
        typeAndLeave(edit(&w, "DBEdit4"), u"12"_s);
        Child<QPushButton>(&w, "BitBtn3")->click();
        QCOMPARE(msg->infoTexts(), QStringList{granted ? u"更新完毕!"_s : u"您没有此项操作权限！"_s});
        // Refused or not, the dialog keeps what was typed.
        QCOMPARE(Child<QPlainTextEdit>(&w, "DBMemo1")->toPlainText(), u"下午联系"_s);
        QCOMPARE(edit(&w, "DBEdit6")->text(), u"112"_s);
        if (!granted) {
            QCOMPARE(shop->diff(before), QStringList{});
            return;
        }
        QSqlQuery q = db().exec(u"SELECT 备注, 应收邮资, 最后成交价 FROM 交易"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"下午联系"_s);
        QCOMPARE(Money::fromDb(q.value(1)), Money::fromUnits(12));
        // The final price is stored as recomputed in the window, 100 + 12, though only the postage
        // was typed.
        QCOMPARE(Money::fromDb(q.value(2)), Money::fromUnits(112));
    }

    // 打印[&P] prints the trade as stored: a change typed but not updated is not in it.
    void detailPrintsTheStoredTrade()
    {
        TForm_tradedetail w;
        w.TradeNo = no;
        w.show();
        typeAndLeave(edit(&w, "DBEdit4"), u"12"_s);
        QCOMPARE(edit(&w, "DBEdit6")->text(), u"112"_s);
        QStringList texts;
        // Queued before the click, because a modal window holds up the click until it closes. The
        // page texts are copied out here and checked after that.
        OnNextModal([&](QWidget*) {
            auto* r = w.findChild<TForm_report_tradedetail*>();
            QVERIFY(r);
            // The preview cannot be left before its last page is ready.
            QVERIFY(QTest::qWaitFor([&] { return !r->QuickRep1.isPreparing(); }));
            QVERIFY(r->QuickRep1.pageCount() > 0);
            texts = r->QuickRep1.pages().first().texts();
        });
        Child<QPushButton>(&w, "BitBtn1")->click();
        QVERIFY(AllModalsHandled());
        QVERIFY(texts.contains(no) && texts.contains(u"张三"_s));
        // The printed amount has two decimals, where the window's edit shows plain 110.
        QVERIFY(texts.contains(u"110.00"_s));
        QVERIFY(!texts.contains(u"112.00"_s));
        QCOMPARE(msg->shown().size(), 0);
    }

    void editorSaveOrCancel_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }

    // Both rows make the same changes and differ only in the button pressed at the end.
    void editorSaveOrCancel()
    {
        QFETCH(bool, save);
        const ShopFixture::Snapshot before = shop->snapshot(Written);
        TForm_addinfo w;
        w.TradeNo = no;
        w.show();
        QCOMPARE(edit(&w, "DBEdit1")->text(), u"张三"_s);
        QCOMPARE(w.lineEditor()->model()->rowCount(), 1);
        edit(&w, "DBEdit1")->setText(u"李四"_s);
        edit(&w, "DBEdit9")->setText(u"12"_s);
        // Quantity 2 → 4 through the line editor; leaving the quantity computes the total.
        QCOMPARE(w.lineEditor()->rules(), trade::GoodsLineEditorWidget::Rules::TradeEditor);
        QCOMPARE(UnnamedEdits(&w), QStringList());
        QCOMPARE(ClippedTitles(Child<QTableView>(w.lineEditor(), "DBGrid1")), QStringList());
        // The variable names a directory for a picture of the window. No check depends on it.
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/trade-editor.png"_s);
        Child<QPushButton>(w.lineEditor(), "SpeedButton11")->click();
        edit(w.lineEditor(), "Edit5")->setText(u"4"_s);
        // The event is sent straight to the edit, so the total is computed without the window
        // needing real keyboard focus: 4 × 50 = 200.
        QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit(w.lineEditor(), "Edit5"), &left);
        QTest::keyClick(edit(w.lineEditor(), "Edit17"), Qt::Key_Return);
        QCOMPARE(w.lineEditor()->model()->line(0).total, Money::fromUnits(200));

        Child<QPushButton>(&w, save ? "BitBtn1" : "BitBtn2")->click();
        QCOMPARE(w.result(), int(save ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(msg->infoTexts(), QStringList());
        if (!save) {
            QCOMPARE(shop->diff(before), QStringList{});
            return;
        }
        // The old reservation is given back before the new one counts: 3 - 2 + 4 = 5. Adding
        // without releasing would give 7.
        QCOMPARE(db().scalar(u"SELECT 订货量 FROM 库存 WHERE 商品编号 = 'A'"_s).toInt(), 5);
        // The buyer's name is kept in the customer's row and again in the trade's, and saving must
        // change both.
        QCOMPARE(db().scalar(u"SELECT 姓名 FROM 客户"_s).toString(), u"李四"_s);
        QSqlQuery q = db().exec(u"SELECT 客户姓名, 货款合计, 应收邮资, 最后成交价 FROM 交易"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"李四"_s);
        QCOMPARE(Money::fromDb(q.value(1)), Money::fromUnits(200));
        QCOMPARE(Money::fromDb(q.value(2)), Money::fromUnits(12));
        QCOMPARE(Money::fromDb(q.value(3)), Money::fromUnits(212));
        // A bare 4 also proves that the old line was replaced: had it stayed, its 2 would be in
        // the list.
        QCOMPARE(db().scalar(u"SELECT group_concat(数量) FROM 货品列表"_s).toString(), u"4"_s);
    }

    void editorKeepsTheLinesOfAnIssuedTrade()
    {
        // Issues the full registered quantity, 2 at 50, before the editor opens. The goods lines
        // are then locked, while the buyer's name can still be edited.
        Committed(db(), [&] {
            stock::Issue(db(), shop->session, no, {{u"A"_s, u"甲"_s, {}, {}, 2, Money::fromUnits(50), Money::fromUnits(100)}});
        });
        TForm_addinfo w;
        w.TradeNo = no;
        w.show();
        QVERIFY(!w.lineEditor()->isEnabled());
        QVERIFY(Child<QLabel>(&w, "IssuedNote")->isVisible());
        QVERIFY(edit(&w, "DBEdit1")->isEnabled());
    }

    void editorOnlyForTheContactStep()
    {
        trade::ChangeTradeState(db(), shop->session, no, trade::StateContact, trade::StatePaymentShipping);
        TForm_addinfo w;
        w.TradeNo = no;
        // Called directly instead of through show, so that the refusal can be read from the return
        // value.
        QVERIFY(!w.FormShow());
        QCOMPARE(msg->infoTexts(), QStringList{trade::StateMoved(no).message()});
    }

    void openersShowTheTrade()
    {
        // One handler is queued before each opener, and the object name tells which window came
        // up.
        OnNextModal([this](QWidget* d) {
            QCOMPARE(d->objectName(), u"TForm_tradedetail"_s);
            QCOMPARE(Child<QLabel>(d, "DBText1")->text(), no);
        });
        OpenTradeDetail(nullptr, no);
        OnNextModal([](QWidget* d) {
            QCOMPARE(d->objectName(), u"TForm_addinfo"_s);
            QCOMPARE(edit(d, "DBEdit1")->text(), u"张三"_s);
        });
        OpenTradeEditor(nullptr, no);
    }
};

QUORVEL_TEST(tradewindows, TestTradeWindows)
#include "tst_tradewindows.moc"
