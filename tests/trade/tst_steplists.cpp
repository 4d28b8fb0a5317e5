// The three step lists as windows: what their buttons and popup items open, search messages, the title
// sort, refresh on the same trade, row colours, the remarks memo, and the shared actions as the operator
// meets them (questions, messages, the composer and text-message requests, the chat link).

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "StatementsRun.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/Rights.h"
#include "common/SearchModes.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "common/SqlListModel.h"
#include "customers/MessagingUi.h"
#include "data/Db.h"
#include "reports/BandReportUi.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TForm_report_tradedetail.h"
#include "reports/TForm_selmailtag.h"
#include "trade/Completion.h"
#include "trade/PaymentShipping.h"
#include "trade/TForm_TradeOver.h"
#include "trade/TForm_contact.h"
#include "trade/TForm_gatheringconsigment.h"
#include "trade/TradeLifecycle.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using reports::OpeningList;
using reports::PrintKind;
using trade::StepListWidget;

// Lets the two enumerations be used as column types in printScopes_data and be fetched again with
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(reports::OpeningList)
Q_DECLARE_METATYPE(reports::PrintKind)

namespace {

// A trade registered at the given minute of 2005-03-01 (the lists' order).
void addTrade(Db& db, const QString& no, const QString& state, int minute, QVariantHash more = {})
{
    // The hash was passed by value, so the caller's copy stays unchanged. Inserting replaces an
    // existing key, so number, state and time given as arguments win over the same columns in the
    // hash.
    more.insert(u"交易编号"_s, no);
    more.insert(u"交易状态"_s, state);
    // The minute is padded to two digits, 5 becoming 10:05:00, because the times are ordered as
    // text. Keep it below 60; tests with many trades pass i % 60, and trades of the same minute
    // are then ordered by 流水号.
    more.insert(u"登记时间"_s, u"2005-03-01 10:%1:00"_s.arg(minute, 2, 10, QChar(u'0')));
    ShopFixture::InsertRow(db, u"交易"_s, more);
}

void addCustomer(Db& db, const QString& netName, const QString& phone, const QString& qq, const QString& address)
{
    db.exec(u"INSERT INTO 客户 (网名, 姓名, 电话号码, QQ, 地址, 电子邮件地址) VALUES (?, ?, ?, ?, ?, ?)"_s,
        { netName, netName, phone, qq, address, netName + u"@example.com"_s });
}

// Opens one list by its class name; a name other than the first two gives the step-4 list. What a
// test writes to the database after this shows in the window once the list reloads, through
// refreshList or through an action that reloads.
std::unique_ptr<StepListWidget> openList(const QString& windowClass)
{
    std::unique_ptr<StepListWidget> w;
    if (windowClass == u"TForm_contact"_s)
        w = std::make_unique<TForm_contact>();
    else if (windowClass == u"TForm_gatheringconsigment"_s)
        w = std::make_unique<TForm_gatheringconsigment>();
    else
        w = std::make_unique<TForm_TradeOver>();
    // A fixed size before showing keeps rows and columns visible for the tests that click into the
    // grid, and gives the screenshots equal dimensions.
    w->resize(1100, 680);
    w->show();
    return w;
}

// A button or popup item by its designer name, or the grid's double click.
void trigger(StepListWidget& w, const QString& name)
{
    if (name == u"DBGrid1"_s) {
        auto* grid = w.findChild<QTableView*>(name);
        // The signal is emitted with the current index, so the double click acts on the row that
        // selectRow chose before. No mouse position is involved.
        Q_EMIT grid->doubleClicked(grid->currentIndex());
    } else if (auto* button = w.findChild<QPushButton*>(name)) {
        // click() and trigger() respect the enabled state: on a disabled button or item they do
        // nothing, as for the operator. Tests of popup items that are switched on and off must
        // bring that state up to date first.
        button->click();
    } else if (auto* item = w.findChild<QAction*>(name)) {
        item->trigger();
    } else {
        // QFAIL leaves this helper; the calling test is marked as failed but may run on to its
        // next check.
        QFAIL(qPrintable(u"no control "_s + name));
    }
}

// The report a preview shows, through the report form or holder its opener owns meanwhile. A preview
// prepares its pages in steps and cannot be left before the last one: this waits for it.
report::Report* previewedReport(QWidget* preview)
{
    // The report is not owned by the preview itself, so the search starts at the preview's parent
    // and goes down through its children. Either a band report form or the package bill holder is
    // found there.
    QObject* owner = preview->parent();
    report::Report* shown = nullptr;
    if (auto* form = owner->findChild<BandReportForm*>())
        shown = &form->QuickRep1;
    else if (auto* holder = owner->findChild<TForm_PackageBill*>())
        shown = &holder->frReport3;
    // qWaitFor keeps the event loop turning, which the preparation in steps needs. If it does not
    // finish within the default time the result is null, the same as when no report was found, so
    // callers test for null.
    if (shown && !QTest::qWaitFor([&] { return !shown->isPreparing(); }))
        return nullptr;
    return shown;
}

// The objectName of the modal window that the work opened, empty when none opened.
QString modalOpenedBy(const std::function<void()>& work)
{
    QString opened;
    // Installed before the work starts, because a modal dialog runs inside the call that opens it
    // and control comes back here only after it has closed.
    OnNextModal([&](QWidget* modal) {
        opened = modal->objectName();
        // A preview that has no report, or whose report does not finish, gets a name of its own.
        // The comparison with TForm_Preview then fails with a readable reason.
        if (opened == u"TForm_Preview"_s && !previewedReport(modal))
            opened = u"a preview without its report"_s;
    });
    work();
    // Without a dialog the handler is still waiting, and it refers to the local variable opened.
    // It has to be removed before the function returns, or it would be run for a later dialog of
    // the same test.
    if (opened.isEmpty())
        ResetModalDriver();
    return opened;
}

// Reads the table and not the list, so the check does not depend on whether the window has already
// reloaded.
QString stateOf(Db& db, const QString& no)
{
    return db.scalar(u"SELECT 交易状态 FROM 交易 WHERE 交易编号 = ?"_s, { no }).toString();
}

// Typed text, Chinese included (QTest::keyClicks sends Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // The key code is unknown on purpose: text widgets insert the text carried by the event.
        // The events go straight to the widget, so it needs no focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// A row without a colour of its own gives an empty value, and an empty brush counts as black. A
// check for QColor(0, 0, 0) therefore covers both a black row and an uncoloured one; use isValid()
// on the value to tell them apart.
QColor foreground(StepListWidget& w, int row)
{
    return w.listModel()->data(w.listModel()->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
}

QColor background(StepListWidget& w, int row)
{
    return w.listModel()->data(w.listModel()->index(row, 0), Qt::BackgroundRole).value<QBrush>().color();
}

QTableView* grid(StepListWidget& w)
{
    return Child<QTableView>(&w, "DBGrid1");
}
QString panel(StepListWidget& w, const char* name)
{
    return Child<QLabel>(&w, name)->text();
}

} // namespace

// The three windows share most behaviour, so many tests are driven by tables of window class and
// control name. Each test gets its own database, scripted boxes and clock. Mail, text-message and
// desktop requests are caught by hooks and collected in lists, so a test can check what would have
// been sent or opened. Tests usually call addTrades, open a list with openList, act through
// trigger, and then compare boxes, database and list.
class TestStepLists : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;
    // Filled by the hooks that init installs and emptied there before each test. The lists must
    // outlive the hooks, which is why cleanup removes the hooks.
    QList<MailRequest> mailRequests;
    QList<TextMessageRequest> textRequests;
    QStringList shell;

    // Usable between init and cleanup, while the directory exists.
    Db& db() { return dir->db(); }

    // Three trades in each open state: 1 by a customer with everything, 2 without a customer row,
    // 3 by a customer with blank phone, QQ and address.
    void addTrades()
    {
        // The first digit of a trade number is its step and the second its customer: s = 0 gives
        // JY-21 to JY-23 for the contact list, s = 2 gives JY-41 to JY-43 for the waiting list.
        // The minute 10 * s + i keeps the three of each step in the order 1, 2, 3, so row 1 of a
        // list is the trade ending in 2.
        const QStringList states { trade::StateContact, trade::StatePaymentShipping, trade::StateWaiting };
        for (int s = 0; s < 3; ++s)
            for (int i = 1; i <= 3; ++i)
                addTrade(db(), u"JY-%1%2"_s.arg(s + 2).arg(i), states[s], 10 * s + i,
                    { { u"客户编码"_s, QStringList { u"full"_s, u"gone"_s, u"blank"_s }[i - 1] },
                        { u"客户姓名"_s, QStringList { u"张三"_s, u"李四"_s, u"王五"_s }[i - 1] },
                        { u"所在店铺"_s, u"店A"_s } });
        // The phone has text before its digits, so that a text message has to pick out the number.
        // The customer gone, named by the second trades, is deliberately not added.
        addCustomer(db(), u"full"_s, u"手机13912345678"_s, u"12345"_s, u"长街1号"_s);
        // Phone and QQ hold a space and not an empty text: the actions must treat a value of
        // blanks as no value.
        addCustomer(db(), u"blank"_s, u" "_s, u" "_s, QString());
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        // This moment appears in the contact log and on the stock-out bill, as 2005-03-17
        // 09:05:07. The single-digit hour, minute and second show that the texts pad with zeros.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(9, 5, 7)));
        SetCurrentSession({.rights = AllRights});
        mailRequests.clear();
        textRequests.clear();
        shell.clear();
        // From here on a request for the composer or for a text message is recorded and no window
        // opens, so the tests need no modal handler for them.
        SetMessagingHooks([this](const MailRequest& r) { mailRequests << r; },
            [this](const TextMessageRequest& r) { textRequests << r; });
        SetShellHook([this](const QString& s) { shell << s; });
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        // The hooks hold a pointer to this object and would otherwise stay installed for whatever
        // runs next.
        SetMessagingHooks({}, {});
        SetShellHook(nullptr);
        clock.reset();
        msg.reset();
        dir.reset();
    }

    void windows_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("firstTitles");
        QTest::addColumn<QString>("firstTrade");
        QTest::newRow("contact") << u"TForm_contact"_s << u"联系客户"_s
                                 << QStringList { u"交易编号"_s, u"处理天"_s, u"客户网名"_s } << u"JY-21"_s;
        QTest::newRow("step 3") << u"TForm_gatheringconsigment"_s << u"收款发货"_s
                                << QStringList { u"交易方式"_s, u"处理天"_s, u"客户网名"_s } << u"JY-31"_s;
        QTest::newRow("step 4") << u"TForm_TradeOver"_s << u"等待完成"_s
                                << QStringList { u"交易编号"_s, u"处理天"_s, u"客户网名"_s } << u"JY-41"_s;
    }

    // Compares what the windows have in common and where they differ: the titles at the left, the
    // first trade, and the third status panel, which is visible in step 3 alone.
    void windows()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, caption);
        QFETCH(QStringList, firstTitles);
        QFETCH(QString, firstTrade);
        addTrades();
        auto w = openList(windowClass);
        QCOMPARE(w->objectName(), windowClass);
        QCOMPARE(w->windowTitle(), caption);
        // Object name and class name are both checked against the same text, since other code and
        // tests find a window by its object name.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), windowClass);
        for (int i = 0; i < firstTitles.size(); ++i)
            QCOMPARE(w->listModel()->headerData(i, Qt::Horizontal).toString(), firstTitles[i]);
        QCOMPARE(w->currentTradeNo(), firstTrade);
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：3条"_s);
        QCOMPARE(panel(*w, "StatusPanel1"), u"当前第：1条"_s);
        QCOMPARE(Child<QLabel>(w.get(), "StatusPanel2")->isVisibleTo(w.get()),
            windowClass == u"TForm_gatheringconsigment"_s);
        // The goods lines of the current trade.
        db().exec(
            u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量) VALUES (?, 'G1', '围巾', 2)"_s, { firstTrade });
        // The goods line was written behind the window's back, so the list has to reload before
        // its goods model can show it.
        w->refreshList();
        QCOMPARE(w->goodsModel()->totalCount(), 1);
        QCOMPARE(w->goodsModel()->headerData(7, Qt::Horizontal).toString(), u"合计"_s);
    }

    void opens_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opens");
        const QString contact = u"TForm_contact"_s, step3 = u"TForm_gatheringconsigment"_s,
                      step4 = u"TForm_TradeOver"_s;
        const QString scope = u"TForm_selmailtag"_s, detail = u"TForm_tradedetail"_s, preview = u"TForm_Preview"_s;
        // One row for each control, with the object name of the dialog it must open. Buttons and
        // popup items that lead to the same dialog are listed separately, because each has its own
        // connection that could break.
        const QList<std::tuple<QString, QString, QString>> rows {
            { contact, u"DBGrid1"_s, detail },
            { contact, u"N4"_s, detail },
            { contact, u"SpeedButton3"_s, u"TForm_addinfo"_s },
            { contact, u"N8"_s, u"TForm_addinfo"_s },
            { contact, u"SpeedButton10"_s, scope },
            { contact, u"SpeedButton8"_s, scope },
            { step3, u"N4"_s, detail },
            { step3, u"SpeedButton3"_s, scope },
            { step3, u"SpeedButton10"_s, scope },
            { step3, u"SpeedButton4"_s, scope },
            { step3, u"BitBtn1"_s, u"TForm_RcvGathering"_s },
            { step3, u"N7"_s, u"TForm_RcvGathering"_s },
            { step3, u"BitBtn2"_s, u"TForm_SndGoods"_s },
            { step3, u"N8"_s, u"TForm_SndGoods"_s },
            { step3, u"BitBtn4"_s, u"TForm_PrintPackageBill"_s },
            { step3, u"BitBtn5"_s, preview },
            { step4, u"DBGrid1"_s, detail },
            { step4, u"SpeedButton3"_s, scope },
            { step4, u"SpeedButton10"_s, scope },
            { step4, u"SpeedButton1"_s, preview },
            { step4, u"suiButton1"_s, u"TForm_ChangeGoods"_s },
        };
        for (const auto& [w, control, opens] : rows)
            QTest::addRow("%s %s", qUtf8Printable(w), qUtf8Printable(control)) << w << control << opens;
    }

    void opens()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(QString, opens);
        addTrades();
        auto w = openList(windowClass);
        // The second trade, whose customer is not in the directory: the dialogs have to open for
        // it as well.
        w->selectRow(1);
        QCOMPARE(modalOpenedBy([&] { trigger(*w, control); }), opens);
        QCOMPARE(w->currentRow(), 1); // back on the same trade afterwards
        // The waybill dialog says once that the second trade's customer is not in the directory.
        if (windowClass == u"TForm_gatheringconsigment"_s && control == u"BitBtn4"_s)
            QCOMPARE(msg->infoTexts(), QStringList{u"获取客户信息失败！"_s});
        else
            QCOMPARE(msg->shown().size(), 0);
    }

    void emptyLists_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QStringList>("opening"); // controls that still open their dialog
        QTest::newRow("contact") << u"TForm_contact"_s << QStringList { u"SpeedButton10"_s, u"SpeedButton8"_s };
        QTest::newRow("step 3") << u"TForm_gatheringconsigment"_s
                                << QStringList { u"SpeedButton3"_s, u"SpeedButton10"_s, u"SpeedButton4"_s };
        QTest::newRow("step 4") << u"TForm_TradeOver"_s << QStringList { u"SpeedButton3"_s, u"SpeedButton10"_s };
    }

    // On an empty list every action does nothing, except the print scopes and the rights test of the
    // cancels.
    void emptyLists()
    {
        QFETCH(QString, windowClass);
        QFETCH(QStringList, opening);
        auto w = openList(windowClass);
        QVERIFY(!w->hasCurrentTrade());
        QCOMPARE(panel(*w, "StatusPanel1"), u"当前第：0条"_s);
        // The controls are collected from the window itself, so a button or popup item added later
        // is tested without a change here. BitBtn7 is left out because a query without a text
        // rightly shows a message, as searchMessages checks.
        QStringList controls { u"DBGrid1"_s };
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->objectName() != u"BitBtn7"_s)
                controls << b->objectName();
        for (QAction* a : w->popupMenu()->actions())
            if (!a->isSeparator())
                controls << a->objectName();
        for (const QString& control : controls) {
            const QString opened = modalOpenedBy([&] { trigger(*w, control); });
            // Exactly one of the two may hold: either nothing opened, or the control is listed in
            // opening. The test thus fails for an unexpected dialog as well as for one that no
            // longer opens.
            QVERIFY2(opened.isEmpty() != opening.contains(control), qPrintable(control + u' ' + opened));
        }
        QCOMPARE(msg->texts(), QStringList {});
        QVERIFY(mailRequests.isEmpty() && textRequests.isEmpty() && shell.isEmpty());
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            QVERIFY(!box->isEnabled());
        // The cancels test the right first, also on an empty list.
        SetCurrentSession({.rights = 0xFFFFFFu});
        // The cancels are called directly, and the step-4 list has its own function for them. The
        // session now has 24 rights but no super user, and the refusal must come although there is
        // no trade to cancel.
        if (auto* waiting = qobject_cast<TForm_TradeOver*>(w.get()))
            waiting->cancelWaitingTrade();
        else
            w->cancelOpenTrade();
        QCOMPARE(msg->infoTexts(), QStringList { u"您没有此项操作权限！"_s });
    }


    void printScopes_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<OpeningList>("step");
        QTest::addColumn<PrintKind>("kind");
        const QString contact = u"TForm_contact"_s, step3 = u"TForm_gatheringconsigment"_s,
                      step4 = u"TForm_TradeOver"_s;
        // Short names for the two documents that more than one list prints; the send-goods sheet
        // occurs in step 3 alone.
        const auto labels = PrintKind::AddressLabels, list = PrintKind::TradeList;
        QTest::newRow("contact, labels") << contact << u"SpeedButton10"_s << OpeningList::ContactStep << labels;
        QTest::newRow("contact, list") << contact << u"SpeedButton8"_s << OpeningList::ContactStep << list;
        QTest::newRow("step 3, labels") << step3 << u"SpeedButton10"_s << OpeningList::PaymentShippingStep << labels;
        QTest::newRow("step 3, list") << step3 << u"SpeedButton3"_s << OpeningList::PaymentShippingStep << list;
        QTest::newRow("step 3, send-goods sheet")
            << step3 << u"SpeedButton4"_s << OpeningList::PaymentShippingStep << PrintKind::SendGoodsSheets;
        QTest::newRow("step 4, labels") << step4 << u"SpeedButton10"_s << OpeningList::WaitingStep << labels;
        QTest::newRow("step 4, list") << step4 << u"SpeedButton3"_s << OpeningList::WaitingStep << list;
    }

    // The print-scope dialog gets the list's step, the document and the current trade: its customer for
    // the labels, its serial otherwise; on an empty list nothing of a trade.
    void printScopes()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(OpeningList, step);
        QFETCH(PrintKind, kind);
        addTrades();
        auto w = openList(windowClass);
        w->selectRow(1);
        const int serial
            = db().scalar(u"SELECT 流水号 FROM 交易 WHERE 交易编号 = ?"_s, { w->currentTradeNo() }).toInt();
        // The trades of the list are not the first in the table, so a serial above 1 shows that
        // the real value was read and not a default.
        QVERIFY(serial > 1);
        // The start values cannot pass for a result: no step, no kind and a serial of -1. If the
        // dialog does not open, the comparisons below fail.
        struct Members {
            std::optional<OpeningList> step;
            std::optional<PrintKind> kind;
            QString netName;
            int serial = -1;
        };
        const auto opened = [&] {
            Members m;
            OnNextModal([&](QWidget* modal) {
                auto* d = qobject_cast<TForm_selmailtag*>(modal);
                QVERIFY(d);
                // The members are copied while the dialog is open, because it may be gone when
                // trigger returns.
                m = { d->Step, d->PrintKind, d->CustomerNetName, d->TradeSerial };
            });
            trigger(*w, control);
            return m;
        };
        Members m = opened();
        QCOMPARE(m.step, std::make_optional(step));
        QCOMPARE(m.kind, std::make_optional(kind));
        // Labels are addressed to a customer, so they carry the net name and a serial of 0; the
        // other documents carry the serial and no name. The name gone is passed on although that
        // customer is not in the directory.
        QCOMPARE(m.netName, kind == PrintKind::AddressLabels ? u"gone"_s : QString());
        QCOMPARE(m.serial, kind == PrintKind::AddressLabels ? 0 : serial);

        db().exec(u"DELETE FROM 交易"_s);
        w->refreshList();
        QVERIFY(!w->hasCurrentTrade());
        // The same control on the emptied list: step and kind still arrive, while nothing may be
        // left over from the trade shown before.
        m = opened();
        QCOMPARE(m.step, std::make_optional(step));
        QCOMPARE(m.kind, std::make_optional(kind));
        QCOMPARE(m.netName, QString());
        QCOMPARE(m.serial, 0);
    }

    // 收到货款, 已经发货 and 等待完成 on one trade, through the dialogs and the move; after each dialog the
    // list stands on the same trade with its flags, until the trade leaves for the next step.
    void paymentShippingAndOn()
    {
        addTrades();
        Db& d = db();
        // Money is stored in ten-thousandths: 1000000 is 100 and 1200000 is 120. The goods line
        // below agrees with the total, 2 pieces at 50.
        d.exec(u"UPDATE 交易 SET 货款合计 = 1000000, 最后成交价 = 1200000 WHERE 交易编号 = 'JY-32'"_s);
        d.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 单价, 合计) "
               "VALUES ('JY-32', 'A', '围巾', 2, 500000, 1000000)"_s);
        // Stock of 10 with a line of 2 pieces leaves 8 after the goods are issued, which is
        // checked further down.
        d.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量, 进货单价) VALUES ('A', '围巾', 10, 2, 250000)"_s);
        // A column name cannot be bound as a value, so it is put into the statement as text. The
        // callers pass fixed names.
        const auto value = [&](const QString& column) {
            return d.scalar(u"SELECT %1 FROM 交易 WHERE 交易编号 = 'JY-32'"_s.arg(column));
        };
        auto w = openList(u"TForm_gatheringconsigment"_s);
        w->selectRow(1);
        const auto ticked = [&](const char* box) { return Child<QCheckBox>(w.get(), box)->isChecked(); };

        // Left without confirming: nothing written.
        OnNextModal([](QWidget*) {});
        // Opening and leaving the dialog must not count as payment: neither the box in the list
        // nor the column may change.
        trigger(*w, u"BitBtn1"_s);
        QVERIFY(!ticked("DBCheckBox1"));
        QCOMPARE(value(u"收到货款"_s).toInt(), 0);

        OnNextModal([](QWidget* dialog) {
            Child<QLineEdit>(dialog, "suiNumberEdit4")->setText(u"120"_s);
            Child<QPushButton>(dialog, "BitBtn1")->click();
        });
        trigger(*w, u"N7"_s);
        // The 120 typed in the dialog arrives as 1200000 in the database.
        QCOMPARE(value(u"实际收费"_s).toLongLong(), 1200000);
        QCOMPARE(w->currentTradeNo(), u"JY-32"_s);
        QVERIFY(ticked("DBCheckBox1"));
        QVERIFY(!ticked("DBCheckBox2"));

        msg->answer(true); // "“已经发货”将做出库操作…"
        // The handler for the dialog and the answer to the stock question are both set up before
        // the button is triggered, because the two come within that one call.
        OnNextModal([](QWidget* dialog) {
            Child<QLineEdit>(dialog, "suiNumberEdit1")->setText(u"12"_s);
            Child<QPushButton>(dialog, "BitBtn1")->click();
        });
        trigger(*w, u"BitBtn2"_s);
        QCOMPARE(msg->infoTexts(), QStringList { trade::StockIssuedText });
        // The two pieces of the goods line leave the stock, 10 - 2 = 8, and exactly one issue
        // record carries the trade's number.
        QCOMPARE(d.scalar(u"SELECT 库存 FROM 库存 WHERE 商品编号 = 'A'"_s).toInt(), 8);
        QCOMPARE(d.scalar(u"SELECT count(*) FROM 出库单 WHERE 单据编号 = 'JY-32'"_s).toInt(), 1);
        QCOMPARE(w->currentTradeNo(), u"JY-32"_s);
        QVERIFY(ticked("DBCheckBox2"));

        msg->clear();
        // The move succeeds now that both flags are set; stepMoves shows the refusal for a trade
        // that is not paid.
        trigger(*w, u"SpeedButton2"_s);
        // Read after the move, since the move writes the profit calculation. The same text must
        // then be the first of the two boxes. Only the part with the amount received is compared
        // literally.
        const QString profit = value(u"毛利计算"_s).toString();
        QVERIFY2(profit.contains(u"=120(实际收款)-"_s), qPrintable(profit));
        QCOMPARE(msg->infoTexts(), (QStringList { profit, trade::MovedToWaitingText }));
        QCOMPARE(stateOf(d, u"JY-32"_s), trade::StateWaiting);
        QCOMPARE(w->listModel()->totalCount(), 2);
        // The trade has left the list, and the one after it takes its row and becomes current.
        QCOMPARE(w->currentTradeNo(), u"JY-33"_s);

        // A trade deleted elsewhere meanwhile opens no dialog; the list shows what is left.
        d.exec(u"DELETE FROM 交易 WHERE 交易编号 = 'JY-31'"_s);
        // The list has not reloaded and still shows JY-31 in its first row, so the action starts
        // from a trade that no longer exists.
        w->selectRow(0);
        msg->clear();
        QCOMPARE(modalOpenedBy([&] { trigger(*w, u"BitBtn2"_s); }), QString());
        QCOMPARE(w->listModel()->totalCount(), 1);
        QCOMPARE(msg->texts(), QStringList {});

        // One moved on elsewhere: said so, no dialog, and the list reloads without it.
        d.exec(u"UPDATE 交易 SET 交易状态 = '联系客户' WHERE 交易编号 = 'JY-33'"_s);
        // Choosing the row makes JY-33 the operator's own choice. After a reload alone, the first
        // press would merely name the new current trade, as refusalReloadAsksAgain shows, and the
        // state check would not be reached.
        w->selectRow(0);
        QCOMPARE(modalOpenedBy([&] { trigger(*w, u"BitBtn1"_s); }), QString());
        QCOMPARE(msg->infoTexts(), QStringList { trade::StateMoved(u"JY-33"_s).message() });
        QCOMPARE(w->listModel()->totalCount(), 0);
    }

    void stepMoves_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("movedElsewhere"); // cancelled by another station before the click
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("stateAfter");
        const QString step3 = u"TForm_gatheringconsigment"_s, step4 = u"TForm_TradeOver"_s;
        // The two texts are written out in full, so the wording that the operator reads is itself
        // under test.
        const QString moved3 = u"交易JY-31的状态已经改变，请刷新后再操作。"_s;
        const QString moved4 = u"交易JY-41的状态已经改变，请刷新后再操作。"_s;
        const QString backToContact = trade::MoveBackQuestion(u"张三"_s);
        const QString complete = trade::CompleteQuestion(u"张三"_s);
        const QString cancelled = trade::OperationCancelledText;
        // A trade that is not ready is refused without a question, so no answer is queued.
        QTest::newRow("等待完成, not paid") << step3 << u"SpeedButton2"_s << QList<bool> {} << false
                                        << QStringList { trade::NotReadyText(u"张三"_s) } << trade::StatePaymentShipping;
        QTest::newRow("等待完成, moved meanwhile") << step3 << u"N12"_s << QList<bool> {} << true
                                               << QStringList { moved3 } << trade::StateCancelled;
        QTest::newRow("back to contact, no") << step3 << u"SpeedButton1"_s << QList<bool> { false } << false
                                             << QStringList { backToContact } << trade::StatePaymentShipping;
        QTest::newRow("back to contact, yes") << step3 << u"N1"_s << QList<bool> { true } << false
                                              << QStringList { backToContact, trade::MovedBackText }
                                              << trade::StateContact;
        // The question still comes for a trade that was cancelled elsewhere: the window learns of
        // the change only when it tries to write, after the yes.
        QTest::newRow("back to contact, moved meanwhile")
            << step3 << u"SpeedButton1"_s << QList<bool> { true } << true << QStringList { backToContact, moved3 }
            << trade::StateCancelled;
        // A no to completing is confirmed with a second box. The no in the step-3 move back and
        // the no to the cancel question end without one.
        QTest::newRow("complete, no") << step4 << u"BitBtn1"_s << QList<bool> { false } << false
                                      << QStringList { complete, cancelled } << trade::StateWaiting;
        QTest::newRow("complete, yes") << step4 << u"N6"_s << QList<bool> { true } << false
                                       << QStringList { complete, trade::TradeCompletedText } << trade::StateCompleted;
        QTest::newRow("complete, moved meanwhile") << step4 << u"BitBtn1"_s << QList<bool> { true } << true
                                                   << QStringList { complete, moved4 } << trade::StateCancelled;
        QTest::newRow("back to payment, no") << step4 << u"SpeedButton2"_s << QList<bool> { false } << false
                                             << QStringList { trade::BackToPaymentQuestion, cancelled }
                                             << trade::StateWaiting;
        QTest::newRow("back to payment, yes") << step4 << u"N12"_s << QList<bool> { true } << false
                                              << QStringList { trade::BackToPaymentQuestion, trade::BackToPaymentDoneText }
                                              << trade::StatePaymentShipping;
        QTest::newRow("cancel, no") << step4 << u"BitBtn4"_s << QList<bool> { false } << false
                                    << QStringList { trade::CancelWaitingQuestion } << trade::StateWaiting;
        QTest::newRow("cancel, yes: no closing box") << step4 << u"N10"_s << QList<bool> { true } << false
                                                     << QStringList { trade::CancelWaitingQuestion }
                                                     << trade::StateCancelled;
    }

    // The moves of the step-3 and step-4 lists on their first trade: the questions and boxes, the new
    // state, and the list reloaded without a trade that left it (also one that left elsewhere).
    void stepMoves()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, movedElsewhere);
        QFETCH(QStringList, texts);
        QFETCH(QString, stateAfter);
        addTrades();
        auto w = openList(windowClass);
        // Number and state are taken before the action, because afterwards the window may stand on
        // another trade.
        const QString no = w->currentTradeNo();
        const QString stateBefore = w->state();
        // Changed in the database only. The list still shows the old state, as it does when
        // another station acts between two reloads.
        if (movedElsewhere)
            db().exec(u"UPDATE 交易 SET 交易状态 = ? WHERE 交易编号 = ?"_s, { trade::StateCancelled, no });
        for (bool a : answers)
            msg->answer(a);
        trigger(*w, control);
        QCOMPARE(msg->texts(), texts);
        QCOMPARE(stateOf(db(), no), stateAfter);
        // It does not matter who moved the trade: once its state is no longer that of the list,
        // the reload must drop it. Two of three remain, and the first row then holds a different
        // trade.
        const bool left = stateAfter != stateBefore;
        QCOMPARE(w->listModel()->totalCount(), left ? 2 : 3);
        QCOMPARE(w->currentRow(), 0);
        QCOMPARE(w->currentTradeNo() == no, !left);
    }

    // Completion with points switched on but no usable rate: the trade completes, and the window tells
    // the operator after the commit, before its closing box.
    void completeWithUnusablePointsRate()
    {
        addTrades();
        // Points are on, but a purchase amount of 0 gives no rate to calculate them with.
        db().exec(u"UPDATE 基本信息 SET 开启积分功能 = 1, 购物金额 = 0"_s);
        auto w = openList(u"TForm_TradeOver"_s);
        const QString no = w->currentTradeNo();
        msg->answer(true);
        trigger(*w, u"N6"_s);
        // The order of the boxes matters: question, points message, closing box. The unusable rate
        // must not prevent the completion, and the state is checked for that.
        QCOMPARE(msg->texts(), (QStringList { trade::CompleteQuestion(u"张三"_s), customers::PointsRateMessage,
                                   trade::TradeCompletedText }));
        QCOMPARE(stateOf(db(), no), trade::StateCompleted);
    }

    void stockOutBill_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("sum");
        // The sum of the trade's two lines: 125000 + 240000 = 365000 in ten-thousandths, printed
        // as 36.5.
        QTest::newRow("two lines") << true << u"合计金额：36.5元"_s;
        QTest::newRow("no lines") << false << u"合计金额：0元"_s;
    }

    // 打印出库单: billout1 over the trade's own goods lines, with its six texts.
    void stockOutBill()
    {
        QFETCH(bool, lines);
        QFETCH(QString, sum);
        addTrades();
        // The rights are read from the current session before the new one replaces it. The name is
        // needed because the bill prints it as the person in charge.
        SetCurrentSession({u"小李"_s, CurrentSession().rights}); // the init's rights, under a name
        // A line of another trade in the same list. If the report did not filter by trade, 帽子
        // would appear on the bill and the sum would grow by 99.
        db().exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 单价, 合计) "
                  "VALUES ('JY-32', 'G3', '帽子', 1, 990000, 990000)"_s);
        if (lines)
            db().exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 单价, 合计) "
                      "VALUES ('JY-31', 'G1', '围巾', 1, 125000, 125000), ('JY-31', 'G2', '手套', 2, 120000, 240000)"_s);
        auto w = openList(u"TForm_gatheringconsigment"_s);
        QString file;
        QStringList texts;
        QStringList memos;
        // The report belongs to its opener and is read while the preview is open; texts and file
        // name are copied out for the checks after it has closed.
        OnNextModal([&](QWidget* preview) {
            report::Report* r = previewedReport(preview);
            // Inside the handler a failed check leaves just the handler. The variables then stay
            // empty and the comparisons below fail too.
            QVERIFY(r && r->pageCount() == 1);
            file = QFileInfo(r->fileName()).fileName();
            const report::PreparedPage& page = r->pages().first();
            texts = page.texts();
            for (const QString& name : { u"Memo_ID"_s, u"Memo_Man"_s, u"Memo_Cause"_s, u"Memo_Date"_s,
                     u"Memo_pri_date"_s, u"Memo_sum"_s }) {
                // A memo that is not on the page adds an empty text, so the list keeps six entries
                // and the comparison shows which one is absent.
                const QList<const report::PageItem*> items = page.itemsNamed(name);
                memos << (items.isEmpty() ? QString() : items.first()->text);
            }
        });
        trigger(*w, u"BitBtn5"_s);
        // Makes sure that the preview really opened and the handler ran, before its results are
        // compared.
        QVERIFY(AllModalsHandled());
        QCOMPARE(file, u"billout1.frf"_s);
        QCOMPARE(memos,
            (QStringList { u"单据编号：JY-31"_s, u"经办人：小李"_s, u"出库原因：出售"_s, u"日期：2005-03-17"_s,
                u"打印日期：2005-03-17 09:05:07"_s, sum }));
        // For the trade without lines the same two names must be absent, while the bill itself is
        // still printed, with a sum of 0.
        QCOMPARE(texts.contains(u"围巾"_s), lines);
        QCOMPARE(texts.contains(u"手套"_s), lines);
        QVERIFY(!texts.contains(u"帽子"_s));
    }

    // 打印明细 of the step-4 list: the one-trade report of the current trade.
    void tradeDetailReport()
    {
        addTrades();
        auto w = openList(u"TForm_TradeOver"_s);
        // The second trade is chosen so that a report of the first row, or of the whole list,
        // would be noticed.
        w->selectRow(1);
        QStringList texts;
        OnNextModal([&](QWidget* preview) {
            report::Report* r = previewedReport(preview);
            QVERIFY(r && r->pageCount() > 0);
            texts = r->pages().first().texts();
        });
        trigger(*w, u"SpeedButton1"_s);
        QVERIFY(AllModalsHandled());
        QVERIFY(texts.contains(u"JY-42"_s) && texts.contains(u"李四"_s));
        QVERIFY(!texts.contains(u"JY-41"_s));
        QCOMPARE(w->currentTradeNo(), u"JY-42"_s);
    }

    void searchMessages_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("notFoundMessage");
        QTest::newRow("contact") << u"TForm_contact"_s << true;
        QTest::newRow("step 3") << u"TForm_gatheringconsigment"_s << false;
        QTest::newRow("step 4") << u"TForm_TradeOver"_s << true;
    }

    // Runs the same searches in the three lists. They differ in one point: the step-3 list stays
    // silent when nothing is found, the other two say so.
    void searchMessages()
    {
        QFETCH(QString, windowClass);
        QFETCH(bool, notFoundMessage);
        addTrades();
        auto w = openList(windowClass);
        auto* mode = Child<QComboBox>(w.get(), "ComboBox1");
        auto* find = Child<QLineEdit>(w.get(), "Edit_Find");
        // The trailing space belongs to the text of the mode box and must be kept in the
        // comparison.
        QCOMPARE(mode->currentText(), u"模糊查询 "_s);
        QCOMPARE(mode->count(), 17);

        // Nothing chosen: the fuzzy search; a typed quote is only text.
        find->setText(u"李四"_s);
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(w->listModel()->totalCount(), 1);
        // A quote that reached the SQL as part of the statement would break it; here it has to end
        // in an ordinary empty result.
        find->setText(u"o'brien"_s);
        Child<QPushButton>(w.get(), "BitBtn7")->click();
        QCOMPARE(w->listModel()->totalCount(), 0);
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：0条"_s);
        QCOMPARE(msg->infoTexts(), notFoundMessage ? QStringList { u"无此记录，请重新输入！"_s } : QStringList {});
        QCOMPARE(find->text(), u"o'brien"_s);
        msg->clear();

        // "显示全部" reloads at once; with 查询 it still needs a text, and a blank one is cleared.
        mode->setCurrentIndex(0);
        // Changing the index in code does not send activated, which Qt sends for a choice by the
        // user, so the test sends it itself.
        Q_EMIT mode->activated(0);
        QCOMPARE(w->listModel()->totalCount(), 3);
        find->setText(u"   "_s);
        Child<QPushButton>(w.get(), "BitBtn7")->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"请输入查询内容后再查询！"_s });
        QCOMPARE(find->text(), QString());

        // Typed into the mode box: anything but a mode searches everywhere; exactly "显示全部" reloads.
        mode->lineEdit()->setText(u"按备"_s);
        find->setText(u"张三"_s);
        Child<QPushButton>(w.get(), "BitBtn7")->click();
        QCOMPARE(w->listModel()->totalCount(), 1);
        mode->lineEdit()->clear();
        // Typed through key events, because setText does not count as editing by the user. The
        // list must reload as soon as the text is complete, without a press of the query button.
        typeText(mode->lineEdit(), u"显示全部"_s);
        QCOMPARE(w->listModel()->totalCount(), 3);
    }

    // A pasted text longer than a search takes is refused with its message; the list stays as it was.
    void searchTextTooLong()
    {
        {
            // One transaction for the 300 trades, so that they are written with a single commit.
            Transaction tx(db());
            for (int i = 0; i < 300; ++i)
                addTrade(db(), u"JY-%1"_s.arg(i, 3, 10, QChar(u'0')), trade::StateContact, i % 60);
            tx.commit();
        }
        auto w = openList(u"TForm_contact"_s);
        auto* find = Child<QLineEdit>(w.get(), "Edit_Find");
        // Far above the limit of 200 characters that the message names.
        find->setText(QString(17000, QChar(0x8D27)));
        Child<QPushButton>(w.get(), "BitBtn7")->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"查询内容太长，最多可以输入200个字！"_s });
        QCOMPARE(find->text(), QString());
        // Both the count and the loaded rows are checked: a refused search must neither narrow the
        // list nor empty it.
        QCOMPARE(w->listModel()->totalCount(), 300);
        QCOMPARE(w->listModel()->rowCount(), 300);
    }

    // A goods name's lines are gathered from the substring index once for a search: a step holds fewer
    // of the trades than a page, so its first page is the whole list, and it is not counted again. The
    // lines are read from the step's trades (the lines the index names are only a test), not every
    // line of years of trades that holds the name.
    void goodsNameGatheredOnce()
    {
        QStringList holding;
        {
            Transaction tx(db());
            for (int i = 0; i < 300; ++i) {
                const QString no = u"JY-%1"_s.arg(i, 3, 10, QChar(u'0'));
                // Every third trade goes to the waiting step and must not be found by the contact
                // list, even where its goods name matches.
                addTrade(db(), no, i % 3 ? trade::StateContact : trade::StateWaiting, i % 60);
                // The search text 保温杯 105 is contained in 保温杯 1050 too, so both names are hits,
                // while 保温杯 10 on the remaining trades is not.
                const QString goods = i % 40 == 7 ? u"保温杯 105"_s : i % 40 == 8 ? u"保温杯 1050"_s : u"保温杯 10"_s;
                db().exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量) VALUES (?, 'G1', ?, 1)"_s, { no, goods });
                // Collects the expected hits: name matches and trade in the contact step. Of i =
                // 7, 47, 87 and so on six qualify, of 8, 48, 88 and so on five, which makes the 11
                // checked below.
                if (goods != u"保温杯 10"_s && i % 3)
                    holding << no;
            }
            tx.commit();
        }
        const QStringList expected = [&] {
            QStringList ordered;
            // The hits are brought into the order of the list. The minutes repeat after 60 trades,
            // so the serial decides between trades of the same minute.
            for (QSqlQuery q = db().exec(u"SELECT 交易编号 FROM 交易 WHERE 交易编号 IN ('%1') ORDER BY 登记时间, 流水号"_s.arg(holding.join(u"', '"_s)));
                 q.next();)
                ordered << q.value(0).toString();
            return ordered;
        }();
        QCOMPARE(expected.size(), 11);
        // The name's 15 lines stand for the thousands of years of trades.
        GatherForFewListedUpTo(5);
        // The threshold is shared by the whole program, so it has to be put back even when a check
        // fails and leaves the test early.
        const auto restore = qScopeGuard([] { GatherForFewListedUpTo(1000); });
        auto w = openList(u"TForm_contact"_s);
        Child<QComboBox>(w.get(), "ComboBox1")->setCurrentText(u"按商品名称查询"_s);
        Child<QLineEdit>(w.get(), "Edit_Find")->setText(u"保温杯 105"_s);
        // Records the statements that the click sends, so the test can judge how the search was
        // done and not just its result.
        const QStringList run = statementsRun(db(), [&] { Child<QPushButton>(w.get(), "BitBtn7")->click(); });
        // Recognises the search statement by its MATCH and by the trades table. The space after
        // the table name keeps longer names with the same beginning out.
        const auto gathering = [](const QString& sql) { return sql.contains(u"MATCH"_s) && sql.contains(u"FROM 交易 "_s); };
        // Exactly one: a separate statement for the total would gather the lines from the index a
        // second time. The check also guarantees that the find_if below has something to find.
        QCOMPARE(std::count_if(run.begin(), run.end(), gathering), 1);
        // The statement as it ran, its values unbound (a plan needs none).
        QString plan;
        sqlite3_stmt* explain = nullptr;
        const QByteArray sql = "EXPLAIN QUERY PLAN " + std::find_if(run.begin(), run.end(), gathering)->toUtf8();
        QCOMPARE(sqlite3_prepare_v2(NativeHandle(db().database()), sql.constData(), -1, &explain, nullptr), SQLITE_OK);
        // The fourth column of a query plan row is its description; the lines are joined so that
        // the two checks can look through the whole plan.
        while (sqlite3_step(explain) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(explain, 3))) + u'\n';
        // Released before the checks, since a failed check returns from the test at once.
        sqlite3_finalize(explain);
        // The goods lines must be reached through the trade number, that is, from the trades of
        // the step. The next check excludes the opposite way, fetching each line that the text
        // index names by its primary key.
        QVERIFY2(plan.contains(u"SEARCH 货品列表 USING INDEX ix_货品列表_交易编号 (交易编号=?)\n"_s), qPrintable(plan));
        QVERIFY2(!plan.contains(u"SEARCH 货品列表 USING INTEGER PRIMARY KEY"_s), qPrintable(plan));
        // The first page holds the whole result, so the total is known at once and is shown
        // without a sign for an unfinished count.
        QVERIFY(w->listModel()->totalFinal());
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：11条"_s);
        QStringList listed;
        for (int row = 0; row < w->listModel()->rowCount(); ++row)
            listed << w->listModel()->value(row, u"交易编号"_s).toString();
        QCOMPARE(listed, expected);
    }

    // A long list: Ctrl+End lands on the true last trade with one press, and a title click finds the
    // selected trade again far down.
    void longListEndAndSort()
    {
        {
            Transaction tx(db());
            // A fifth of the trades has no customer name, which puts unnamed rows into the sort as
            // well.
            const QStringList names { QString(), u"张三"_s, u"李四"_s, u"王五"_s, u"安然"_s };
            for (int i = 0; i < 1000; ++i)
                addTrade(db(), u"JY-%1"_s.arg(i, 4, 10, QChar(u'0')), trade::StateContact, i % 60,
                    { { u"客户姓名"_s, names[i % names.size()] } });
            tx.commit();
        }
        auto w = openList(u"TForm_contact"_s);
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：1000条"_s);
        QTest::keyClick(grid(*w), Qt::Key_End, Qt::ControlModifier);
        // The list's order turned round, so its first row is the last trade. Minute 59 occurs for
        // the last time at i = 959, so this is JY-0959 and not the trade added last.
        const QString last = db().scalar(u"SELECT 交易编号 FROM 交易 ORDER BY 登记时间 DESC, 流水号 DESC LIMIT 1"_s).toString();
        QCOMPARE(w->currentTradeNo(), last);
        QCOMPARE(panel(*w, "StatusPanel1"), u"当前第：1000条"_s);

        Q_EMIT grid(*w)->horizontalHeader()->sectionClicked(3); // 客户姓名
        // The reload after the title click must find the trade again by its number, wherever the
        // new order has put it.
        QCOMPARE(w->currentTradeNo(), last);
        // Counts the trades that come before the selected one in the new order: those without a
        // name, those with a smaller name, and those with the same name and a smaller serial. For
        // JY-0959 of 安然 these are 200 without a name and 191 of the same name, 391 in all, so the
        // panel must say 392.
        const int place = db().scalar(u"SELECT count(*) FROM 交易 t, 交易 l WHERE l.交易编号 = ? AND "
                                       "(t.客户姓名 IS NULL AND l.客户姓名 IS NOT NULL OR t.客户姓名 COLLATE zh < l.客户姓名 "
                                       "OR t.客户姓名 IS l.客户姓名 AND t.流水号 < l.流水号)"_s, { last }).toInt();
        QCOMPARE(panel(*w, "StatusPanel1"), u"当前第：%1条"_s.arg(place + 1));
    }

    // Ctrl+End in a list still being counted lands on the true last trade with one press; when the
    // count ends, the trades found on go before it and it stays current under its true number.
    void ctrlEndWhileTheListIsCounted()
    {
        // With no waiting time the window opens before the count is finished, which is the
        // situation under test. The old value is kept, because the setting is static and applies
        // to other tests too.
        const int wait = std::exchange(SqlListModel::countWaitMs, 0);
        const auto restore = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });
        // More than twice the first count, so the list is sure to be longer than what is counted
        // at the start.
        const int trades = 2 * SqlListModel::FirstCount + 300;
        {
            Transaction tx(db());
            for (int i = 0; i < trades; ++i)
                addTrade(db(), u"JY-%1"_s.arg(i, 5, 10, QChar(u'0')), trade::StateContact, i % 60);
            tx.commit();
        }
        auto w = openList(u"TForm_contact"_s);
        QVERIFY(!w->listModel()->totalFinal());
        // While the count is running the panel gives a lower bound, marked with ≥.
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：≥%1条"_s.arg(SqlListModel::FirstCount));
        const QStringList order = [&] {
            QStringList nos;
            QSqlQuery q = db().exec(u"SELECT 交易编号 FROM 交易 ORDER BY 登记时间, 流水号"_s);
            while (q.next())
                nos << q.value(0).toString();
            return nos;
        }();
        QTest::keyClick(grid(*w), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w->currentTradeNo(), order.last());
        // The trade is the true last one, but its row is still the last of the rows known so far.
        // Its final number follows when the count is done.
        QCOMPARE(w->currentRow(), w->listModel()->rowCount() - 1);

        // Keeps the event loop running until the count has ended, since the rest of the count
        // arrives through it.
        QTRY_VERIFY(w->listModel()->totalFinal());
        QCOMPARE(w->listModel()->totalCount(), trades);
        // The rows found meanwhile were put in before the current one, so its index has grown
        // while the trade stayed the same.
        QCOMPARE(w->currentRow(), trades - 1);
        QCOMPARE(w->currentTradeNo(), order.last());
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：%1条"_s.arg(trades));
        QCOMPARE(panel(*w, "StatusPanel1"), u"当前第：%1条"_s.arg(trades));
        // Every row is the list's own, on both sides of where the counted rows ended.
        for (int row : {0, SqlListModel::FirstCount - 1, SqlListModel::FirstCount, trades - SqlListModel::PageSize - 1,
                        trades - SqlListModel::PageSize, trades - 2})
            QCOMPARE(w->listModel()->value(row, u"交易编号"_s).toString(), order[row]);
    }

    void titleSort()
    {
        addTrades();
        auto w = openList(u"TForm_contact"_s);
        w->selectRow(1); // JY-22, 李四
        QHeaderView* header = grid(*w)->horizontalHeader();
        const int name = 3; // 客户姓名
        const auto firstName = [&] { return w->listModel()->value(0, u"客户姓名"_s).toString(); };
        // The signal is what a click on the title sends. The first click on a column sorts
        // upwards, the next one turns the direction.
        Q_EMIT header->sectionClicked(name);
        QCOMPARE(w->listModel()->sortText(), u"客户姓名 ASC"_s);
        QCOMPARE(firstName(), u"李四"_s); // pinyin: li, wang, zhang
        QCOMPARE(w->currentTradeNo(), u"JY-22"_s);
        Q_EMIT header->sectionClicked(name);
        QCOMPARE(w->listModel()->sortText(), u"客户姓名 DESC"_s);
        QCOMPARE(firstName(), u"张三"_s);
        // The third click goes back to ascending; there is no unsorted state in between.
        Q_EMIT header->sectionClicked(name);
        QCOMPARE(w->listModel()->sortText(), u"客户姓名 ASC"_s);
        // Another column starts ascending again, whatever the direction of the previous one, and
        // the selected trade stays current.
        Q_EMIT header->sectionClicked(0);
        QCOMPARE(w->listModel()->sortText(), u"交易编号 ASC"_s);
        QCOMPARE(w->currentTradeNo(), u"JY-22"_s);
    }

    void refreshKeepsTrade()
    {
        addTrades();
        auto w = openList(u"TForm_gatheringconsigment"_s);
        w->selectRow(1);
        QCOMPARE(panel(*w, "StatusPanel2"), u"交易编号：JY-32"_s);
        // Another station registers a trade listed before it and finishes the first one.
        addTrade(db(), u"JY-30"_s, trade::StatePaymentShipping, 0);
        db().exec(u"UPDATE 交易 SET 交易状态 = '等待完成' WHERE 交易编号 = 'JY-31'"_s);
        w->findChild<QAction*>(u"N2"_s)->trigger(); // 刷新
        QCOMPARE(w->currentTradeNo(), u"JY-32"_s);
        // JY-30 of minute 0 comes in front and JY-31 leaves, so the list is JY-30, JY-32, JY-33:
        // still three trades, with JY-32 in second place.
        QCOMPARE(panel(*w, "StatusPanel1"), u"当前第：2条"_s);
        QCOMPARE(panel(*w, "StatusPanel0"), u"总记录：3条"_s);
    }

    // The operator clicks a trade; before the action, a reload lands in which that trade has left the
    // list (another station moved it on), so the row now holds the next trade. The action refuses and
    // says which trade is current now; only the next press acts, on the trade then seen.
    void reloadBetweenClickAndAction_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("dialog"); // what the action opens, empty when it moves the trade
        QTest::newRow("收到货款") << u"TForm_gatheringconsigment"_s << u"BitBtn1"_s << u"TForm_RcvGathering"_s;
        QTest::newRow("已经发货") << u"TForm_gatheringconsigment"_s << u"BitBtn2"_s << u"TForm_SndGoods"_s;
        QTest::newRow("返回上阶段") << u"TForm_gatheringconsigment"_s << u"SpeedButton1"_s << QString();
        QTest::newRow("交易完成") << u"TForm_TradeOver"_s << u"BitBtn1"_s << QString();
    }

    void reloadBetweenClickAndAction()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(QString, dialog);
        addTrades();
        const QString prefix = windowClass == u"TForm_TradeOver"_s ? u"JY-4"_s : u"JY-3"_s;
        auto w = openList(windowClass);
        auto* grid = w->findChild<QTableView*>(u"DBGrid1"_s);
        // A real mouse click, because the test is about a trade that the operator picked. The
        // position is taken from the visible cell of the second row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(w->listModel()->index(1, 1)).center());
        QCOMPARE(w->currentTradeNo(), prefix + u'2');

        db().exec(u"UPDATE 交易 SET 交易状态 = '交易取消' WHERE 交易编号 = ?"_s, { prefix + u'2' });
        // The reload comes from outside the action, as when the list refreshes between the click
        // and the press.
        w->refreshList();
        QCOMPARE(w->currentTradeNo(), prefix + u'3');
        // The state of the trade that slipped into the row. It is compared after the refused
        // press, which must not have touched it.
        const QString stateBefore = stateOf(db(), prefix + u'3');

        QCOMPARE(modalOpenedBy([&] { trigger(*w, control); }), QString());
        QCOMPARE(msg->infoTexts().size(), 1);
        // The message has to name the trade that is current now, so the operator can decide
        // whether to go on.
        QVERIFY2(msg->infoTexts().first().contains(prefix + u'3'), qPrintable(msg->infoTexts().first()));
        QCOMPARE(stateOf(db(), prefix + u'3'), stateBefore);

        // Told, the operator now sees it: the same press acts on it.
        msg->clear();
        // Queued for the actions that move the trade and ask first.
        msg->answer(true);
        if (dialog.isEmpty()) {
            trigger(*w, control);
            QVERIFY(stateOf(db(), prefix + u'3') != stateBefore);
        } else {
            QCOMPARE(modalOpenedBy([&] { trigger(*w, control); }), dialog);
        }
    }

    // The trade under the cursor was moved on by another station: the first press is refused and the
    // list reloads with the next trade in its place. That reload was no choice of the operator, who has
    // seen only the refusal: the second press says which trade is current now and does nothing; the
    // third acts on it, and its dialog names the trade.
    void refusalReloadAsksAgain_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("dialog"); // what the action opens, empty when it moves the trade
        QTest::addColumn<QString>("caption");
        QTest::newRow("收到货款") << u"TForm_gatheringconsigment"_s << u"BitBtn1"_s << u"TForm_RcvGathering"_s
                              << u"收到货款"_s;
        QTest::newRow("已经发货") << u"TForm_gatheringconsigment"_s << u"N8"_s << u"TForm_SndGoods"_s << u"已经发货"_s;
        QTest::newRow("返回上阶段") << u"TForm_gatheringconsigment"_s << u"SpeedButton1"_s << QString() << QString();
        QTest::newRow("变更资料, refused by the editor")
            << u"TForm_contact"_s << u"SpeedButton3"_s << u"TForm_addinfo"_s << u"补充交易信息"_s;
        QTest::newRow("交易完成") << u"TForm_TradeOver"_s << u"BitBtn1"_s << QString() << QString();
    }

    void refusalReloadAsksAgain()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(QString, dialog);
        QFETCH(QString, caption);
        addTrades();
        auto w = openList(windowClass);
        // Replaces the last digit: JY-31 becomes JY-32, the trade that follows in the same list.
        const QString first = w->currentTradeNo(), next = first.chopped(1) + u'2';
        const QString stateBefore = stateOf(db(), next);
        db().exec(u"UPDATE 交易 SET 交易状态 = '交易取消' WHERE 交易编号 = ?"_s, { first });
        // One press of the control with a yes ready for a question. Returns name and title of the
        // dialog, or an empty text when none opened; in that case the unused handler is removed,
        // because it refers to a local variable.
        const auto press = [&] {
            QString opened;
            OnNextModal([&](QWidget* modal) { opened = modal->objectName() + u'|' + modal->windowTitle(); });
            msg->answer(true); // the question of a move
            trigger(*w, control);
            if (opened.isEmpty())
                ResetModalDriver();
            return opened;
        };

        // The result is not compared here: what counts after the first press is the message and
        // the reloaded list.
        press();
        // Searched for among the boxes and not compared with the whole list, as the actions may
        // show different boxes around it.
        QVERIFY2(msg->infoTexts().contains(trade::StateMoved(first).message()), qPrintable(msg->texts().join(u'\n')));
        QCOMPARE(w->listModel()->totalCount(), 2);
        QCOMPARE(w->currentTradeNo(), next);

        msg->clear();
        // The second press does nothing but tell. Without this step a quick second press would act
        // on a trade that the operator never chose.
        QCOMPARE(press(), QString());
        QCOMPARE(msg->infoTexts(),
                 QStringList { u"列表已经刷新，您选中的交易已不在本列表中，当前交易已换成%1。请确认后重新操作！"_s.arg(next) });
        QCOMPARE(stateOf(db(), next), stateBefore);

        msg->clear();
        const QString opened = press();
        if (dialog.isEmpty()) {
            QCOMPARE(opened, QString());
            QVERIFY(stateOf(db(), next) != stateBefore);
        } else {
            // The title names the trade, so the operator can see which one the dialog is about to
            // change, for example 收到货款（交易编号：JY-32）.
            QCOMPARE(opened, dialog + u'|' + caption + u"（交易编号：%1）"_s.arg(next));
        }
    }

    // Another station moves the trade on while a dialog that edits it where it stands is open: the
    // reload after the dialog puts the next trade under the cursor, and the next press asks first.
    void tradeMovedWhileItsDialogIsOpen_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("退货换货") << u"TForm_TradeOver"_s << u"suiButton1"_s << u"TForm_ChangeGoods"_s;
        QTest::newRow("变更资料") << u"TForm_contact"_s << u"SpeedButton3"_s << u"TForm_addinfo"_s;
        QTest::newRow("详细情况") << u"TForm_gatheringconsigment"_s << u"N4"_s << u"TForm_tradedetail"_s;
    }

    void tradeMovedWhileItsDialogIsOpen()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(QString, dialog);
        addTrades();
        auto w = openList(windowClass);
        const QString first = w->currentTradeNo(), next = first.chopped(1) + u'2';
        QString opened;
        // The change is made inside the handler, while the dialog is open, so the list learns of
        // it only from its reload afterwards.
        OnNextModal([&](QWidget* modal) {
            opened = modal->objectName();
            db().exec(u"UPDATE 交易 SET 交易状态 = '交易取消' WHERE 交易编号 = ?"_s, { first });
        }); // left without saving
        trigger(*w, control);
        QCOMPARE(opened, dialog);
        QCOMPARE(w->currentTradeNo(), next);
        // The trade under the cursor was put there by that reload, so the press is refused first;
        // the same press after the message opens the dialog.
        QCOMPARE(modalOpenedBy([&] { trigger(*w, control); }), QString());
        QCOMPARE(msg->infoTexts(),
                 QStringList { u"列表已经刷新，您选中的交易已不在本列表中，当前交易已换成%1。请确认后重新操作！"_s.arg(next) });
        QCOMPARE(modalOpenedBy([&] { trigger(*w, control); }), dialog);
    }

    // A reload that keeps the clicked trade changes nothing for the action.
    void reloadKeepingTheTradeLetsTheActionThrough()
    {
        addTrades();
        auto w = openList(u"TForm_gatheringconsigment"_s);
        auto* grid = w->findChild<QTableView*>(u"DBGrid1"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(w->listModel()->index(1, 1)).center());
        // Registered at minute 0, so it moves JY-32 from the second row to the third. The
        // comparison must go by the trade and not by the row, or the action would be refused here.
        addTrade(db(), u"JY-30"_s, trade::StatePaymentShipping, 0); // listed before it
        w->refreshList();
        QCOMPARE(w->currentTradeNo(), u"JY-32"_s);
        QCOMPARE(modalOpenedBy([&] { trigger(*w, u"BitBtn1"_s); }), u"TForm_RcvGathering"_s);
        QCOMPARE(msg->texts(), QStringList {});
    }

    void colours()
    {
        addTrades();
        // Gives the rows different reasons for a colour: the first two trades have the deal
        // notice, the third has the mark.
        db().exec(u"UPDATE 交易 SET 成交通知 = 1 WHERE 交易编号 IN ('JY-21', 'JY-22')"_s);
        db().exec(u"UPDATE 交易 SET flag = 1 WHERE 交易编号 = 'JY-23'"_s);
        auto w = openList(u"TForm_contact"_s);
        SqlListModel* m = w->listModel();
        const auto colour = [&](int row, int role) { return m->data(m->index(row, 1), role).value<QBrush>().color(); };
        QCOMPARE(colour(0, Qt::ForegroundRole), QColor(0, 0, 255));
        // A selected row has roles of its own, so that its colours survive the selection: blue on
        // yellow for a notified trade.
        QCOMPARE(colour(0, StepListWidget::SelectedBackgroundRole), QColor(255, 255, 0));
        QCOMPARE(colour(0, StepListWidget::SelectedForegroundRole), QColor(0, 0, 255));
        // The notice colours the text alone; an unselected row has no background of its own.
        QVERIFY(!m->data(m->index(0, 1), Qt::BackgroundRole).isValid());
        QCOMPARE(colour(2, Qt::BackgroundRole), QColor(0, 128, 128));
        // The mark is stronger than the selection: the background is the same whether the row is
        // selected or not.
        QCOMPARE(colour(2, StepListWidget::SelectedBackgroundRole), QColor(0, 128, 128));
        QCOMPARE(colour(2, Qt::ForegroundRole), QColor(255, 255, 255));

        // Ticking off "通知客户" clears the flag and the row loses its blue.
        w->selectRow(1);
        auto* notice = Child<QCheckBox>(w.get(), "DBCheckBox1");
        QVERIFY(notice->isChecked());
        // Unlike the payment flag in step 3, this box may be changed directly, and the click
        // writes to the database at once.
        notice->click();
        QCOMPARE(db().scalar(u"SELECT 成交通知 FROM 交易 WHERE 交易编号 = 'JY-22'"_s).toInt(), 0);
        QCOMPARE(colour(1, Qt::ForegroundRole), QColor(0, 0, 0));
        QCOMPARE(w->currentTradeNo(), u"JY-22"_s);
    }

    void readOnlyFlags()
    {
        addTrades();
        auto w = openList(u"TForm_gatheringconsigment"_s);
        auto* paid = Child<QCheckBox>(w.get(), "DBCheckBox1");
        QCOMPARE(paid->toolTip(), u"该状态不能修改，要修改请点击“收到货款”按钮"_s);
        // The box accepts the click but must fall back to unticked. Payment is recorded through
        // its dialog, so nothing may reach the database from here.
        paid->click();
        QVERIFY(!paid->isChecked());
        QCOMPARE(db().scalar(u"SELECT count(*) FROM 交易 WHERE 收到货款 = 1"_s).toInt(), 0);
        // The warning box in the same window is not read-only: the click is stored and turns the
        // row red.
        Child<QCheckBox>(w.get(), "DBCheckBox3")->click(); // 建议警告
        QCOMPARE(db().scalar(u"SELECT 警告处理 FROM 交易 WHERE 交易编号 = 'JY-31'"_s).toInt(), 1);
        QCOMPARE(foreground(*w, 0), QColor(255, 0, 0));
        w->findChild<QAction*>(u"N16"_s)->trigger(); // 撤销警告提示
        QCOMPARE(db().scalar(u"SELECT 撤销警告提示 FROM 交易 WHERE 交易编号 = 'JY-31'"_s).toInt(), 1);
        // Withdrawing the hint is stored in a column of its own and takes the red away.
        QCOMPARE(foreground(*w, 0), QColor(0, 0, 0));
    }

    void marks()
    {
        addTrades();
        auto w = openList(u"TForm_TradeOver"_s);
        w->selectRow(2);
        QAction* mark = w->findChild<QAction*>(u"N3"_s);
        QAction* unmark = w->findChild<QAction*>(u"N7"_s);
        // Called directly in place of opening the menu: it sets which of the two items is enabled
        // for the current trade. Marking and unmarking exclude each other.
        w->PopupMenu1Popup();
        QVERIFY(mark->isEnabled() && !unmark->isEnabled());
        mark->trigger();
        QCOMPARE(db().scalar(u"SELECT flag FROM 交易 WHERE 交易编号 = 'JY-43'"_s).toInt(), 1);
        QCOMPARE(background(*w, 2), QColor(0, 128, 128));
        QVERIFY(Child<QCheckBox>(w.get(), "DBCheckBox5")->isChecked());
        w->PopupMenu1Popup();
        QVERIFY(!mark->isEnabled() && unmark->isEnabled());
        unmark->trigger();
        QCOMPARE(db().scalar(u"SELECT count(*) FROM 交易 WHERE flag = 1"_s).toInt(), 0);
        QCOMPARE(w->currentTradeNo(), u"JY-43"_s);

        // A trade moved on elsewhere meanwhile: said so, and the list reloads without it.
        db().exec(u"UPDATE 交易 SET 交易状态 = '交易完成' WHERE 交易编号 = 'JY-43'"_s);
        // Brings the items up to date again. After the unmarking above, mark is enabled, and on a
        // disabled item trigger would do nothing and the refusal would not be reached.
        w->PopupMenu1Popup();
        mark->trigger();
        QCOMPARE(msg->infoTexts(), QStringList { u"交易JY-43的状态已经改变，请刷新后再操作。"_s });
        // The refused mark has written nothing to the trade that moved on.
        QCOMPARE(db().scalar(u"SELECT flag FROM 交易 WHERE 交易编号 = 'JY-43'"_s).toInt(), 0);
        QCOMPARE(w->listModel()->totalCount(), 2);
        // The trade that left was in the last row, so the cursor goes to the new last one and not
        // to a following trade.
        QCOMPARE(w->currentTradeNo(), u"JY-42"_s);
    }

    void remarksMemo()
    {
        addTrades();
        auto w = openList(u"TForm_contact"_s);
        auto* memo = Child<QPlainTextEdit>(w.get(), "DBMemo1");
        const auto remarks = [&](const QString& no) {
            return db().scalar(u"SELECT 备注 FROM 交易 WHERE 交易编号 = ?"_s, { no }).toString();
        };
        typeText(memo, u"先付款"_s);
        QCOMPARE(remarks(u"JY-21"_s), QString()); // not on every key
        // Changing the row stores the text first, and for the trade being left. The memo then
        // shows the remarks of the new row, which are empty here.
        w->selectRow(1);
        QCOMPARE(remarks(u"JY-21"_s), u"先付款"_s);
        QCOMPARE(memo->toPlainText(), QString());

        typeText(memo, u"周末送"_s);
        QFocusEvent out(QEvent::FocusOut);
        // The loss of focus is sent by hand, so the test does not depend on which window the
        // desktop has activated.
        QCoreApplication::sendEvent(memo, &out);
        QCOMPARE(remarks(u"JY-22"_s), u"周末送"_s);

        typeText(memo, u"!"_s);
        // Closing is the third occasion for storing, for text that is still being typed.
        w->close();
        QCOMPARE(remarks(u"JY-22"_s), u"周末送!"_s);
        w->selectRow(0);
        // The window can be used again after closing, and the stored text comes back with its
        // trade.
        QCOMPARE(memo->toPlainText(), u"先付款"_s);
    }

    void mails_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("recipient");
        QTest::newRow("deal notice") << u"TForm_contact"_s << u"SpeedButton1"_s << 0 << u"CJTZ"_s
                                     << u"来自“店A”的成交通知"_s << u"full@example.com"_s;
        // Without a customer row the mail is still prepared, with no recipient.
        QTest::newRow("deal notice, no customer")
            << u"TForm_contact"_s << u"N7"_s << 1 << u"CJTZ"_s << u"来自“店A”的成交通知"_s << QString();
        QTest::newRow("reminder, contact") << u"TForm_contact"_s << u"SpeedButton4"_s << 0 << u"JYTX"_s
                                           << u"来自“店A”的交易提醒"_s << u"full@example.com"_s;
        // This customer has no phone, QQ or street address but does have a mail address, so the
        // reminder goes out normally.
        QTest::newRow("reminder, step 3") << u"TForm_gatheringconsigment"_s << u"N9"_s << 2 << u"JYTX"_s
                                          << u"来自“店A”的交易提醒"_s << u"blank@example.com"_s;
        QTest::newRow("reminder, step 4")
            << u"TForm_TradeOver"_s << u"BitBtn3"_s << 1 << u"JYTX"_s << u"来自“店A”的交易提醒"_s << QString();
    }

    void mails()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, control);
        QFETCH(int, row);
        QFETCH(QString, kind);
        QFETCH(QString, subject);
        QFETCH(QString, recipient);
        addTrades();
        auto w = openList(windowClass);
        w->selectRow(row);
        const QString no = w->currentTradeNo();
        // The hook just records the request, so what follows is the work of the list itself: log
        // entry, flag and colour.
        trigger(*w, control);
        QCOMPARE(mailRequests.size(), 1);
        QCOMPARE(mailRequests[0].kind, kind);
        QCOMPARE(mailRequests[0].subject, subject);
        QCOMPARE(mailRequests[0].recipient, recipient);
        QCOMPARE(mailRequests[0].tradeNo, no);
        const bool deal = kind == u"CJTZ"_s;
        // The entry starts with a line break and has the fixed clock's time, so that entries added
        // one after another stay on separate lines.
        QCOMPARE(db().scalar(u"SELECT 联系情况 FROM 交易 WHERE 交易编号 = ?"_s, { no }).toString(),
            deal ? u"\n[2005-03-17 09:05:07]发送成交通知\n"_s : u"\n[2005-03-17 09:05:07]发送交易提醒\n"_s);
        // A deal notice sets the flag, a reminder leaves it alone. That flag is what turns the row
        // blue.
        QCOMPARE(db().scalar(u"SELECT 成交通知 FROM 交易 WHERE 交易编号 = ?"_s, { no }).toInt(), deal ? 1 : 0);
        if (deal)
            QCOMPARE(foreground(*w, row), QColor(0, 0, 255)); // blue from now on
        QCOMPARE(msg->shown().size(), 0);
    }

    void textMessagesAndChat()
    {
        addTrades();
        auto w = openList(u"TForm_contact"_s);
        const auto log = [&](const QString& no) {
            return db().scalar(u"SELECT 联系情况 FROM 交易 WHERE 交易编号 = ?"_s, { no }).toString();
        };
        // Without a customer, and with a blank phone or QQ: a message, nothing written, nothing opened.
        for (int row : { 1, 2 }) {
            w->selectRow(row);
            msg->clear();
            trigger(*w, u"SpeedButton11"_s);
            trigger(*w, u"SpeedButton6"_s);
            // The two rows fail for different reasons: for row 1 there is no customer at all, so
            // both actions give the same message; for row 2 the customer exists, and each action
            // names the value it lacks.
            const QStringList expected = row == 1
                ? QStringList { u"提取客户信息失败，操作失败！"_s, u"提取客户信息失败，操作失败！"_s }
                : QStringList { u"提取客户的手机号码信息失败，操作失败！"_s, u"该客户QQ信息不存在！"_s };
            QCOMPARE(msg->infoTexts(), expected);
            QCOMPARE(log(w->currentTradeNo()), QString());
        }
        QVERIFY(textRequests.isEmpty() && shell.isEmpty());

        w->selectRow(0);
        msg->clear();
        trigger(*w, u"N6"_s);
        QCOMPARE(textRequests.size(), 1);
        // The text 手机 before the number is stripped.
        QCOMPARE(textRequests[0].mobileNumber, u"13912345678"_s);
        QCOMPARE(textRequests[0].templateCategories, (QStringList { u"成交通知"_s, u"交易提醒"_s }));
        QCOMPARE(log(u"JY-21"_s), u"\n[2005-03-17 09:05:07]发送短信\n "_s);

        // The chat address is a setting, empty at first.
        trigger(*w, u"SpeedButton6"_s);
        QCOMPARE(msg->infoTexts(), QStringList { u"没有设置QQ聊天的地址（config.ini 的 [Web] Chat）。"_s });
        IniFile config(AppPath(u"config.ini"_s));
        QVERIFY(config.load());
        // The %1 in the address is the place for the customer's QQ number, here 12345.
        config.setValue(u"Web"_s, u"Chat"_s, u"https://chat.example.com/msgrd?V=1&Uin=%1&Exe=QQ&Menu=No"_s);
        QVERIFY(config.save());
        // The address is read again at the click, so the changed setting works in the window that
        // is already open.
        trigger(*w, u"SpeedButton6"_s);
        QCOMPARE(shell, QStringList { u"open https://chat.example.com/msgrd?V=1&Uin=12345&Exe=QQ&Menu=No"_s });
        // The number goes into a web address, so anything but digits is refused. The count of
        // desktop requests must stay at one.
        db().exec(u"UPDATE 客户 SET QQ = 'me@msn.com' WHERE 网名 = 'full'"_s);
        trigger(*w, u"SpeedButton6"_s);
        QCOMPARE(shell.size(), 1);
        QCOMPARE(msg->infoTexts().last(), u"该客户的QQ号码“me@msn.com”不是数字，不能打开聊天。"_s);

        // A template that is no web address never reaches the desktop.
        db().exec(u"UPDATE 客户 SET QQ = '12345' WHERE 网名 = 'full'"_s);
        config.setValue(u"Web"_s, u"Chat"_s, u"file:///home/%1/.ssh/id_rsa"_s);
        QVERIFY(config.save());
        trigger(*w, u"SpeedButton6"_s);
        QCOMPARE(shell.size(), 1);
        // Only the beginning is compared, which names the kinds of address that may be opened.
        QVERIFY2(msg->infoTexts().last().startsWith(u"只能打开以 http、https 或 mailto 开头的地址"_s),
            qPrintable(msg->infoTexts().last()));
    }

    void moveToPaymentStep_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("moved");
        // The question depends on the customer's address. A known one moves the trade without
        // asking; no customer row and a blank address both lead to the question.
        QTest::newRow("address known") << 0 << QList<bool> {} << true;
        QTest::newRow("no customer: yes") << 1 << QList<bool> { true } << true;
        QTest::newRow("blank address: no") << 2 << QList<bool> { false } << false;
    }

    void moveToPaymentStep()
    {
        QFETCH(int, row);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, moved);
        addTrades();
        auto w = openList(u"TForm_contact"_s);
        w->selectRow(row);
        const QString no = w->currentTradeNo();
        // Read before the move, when the trade is still the current one; the question must contain
        // this name.
        const QString name = w->currentValue(u"客户姓名"_s).toString();
        for (bool a : answers)
            msg->answer(a);
        trigger(*w, u"SpeedButton2"_s);
        // Builds the expected boxes from the row: the question when an answer was queued, then the
        // confirmation when the trade moved.
        QStringList shown;
        if (!answers.isEmpty())
            shown << u"客户"_s + name + u"的地址信息尚不完整，确定要转到下一阶段吗？"_s;
        if (moved)
            shown << u"交易被转到下一阶段“收款发货”！"_s;
        QCOMPARE(msg->texts(), shown);
        QCOMPARE(stateOf(db(), no), moved ? trade::StatePaymentShipping : trade::StateContact);
        QCOMPARE(w->listModel()->totalCount(), moved ? 2 : 3);
        QCOMPARE(w->currentTradeNo() == no, !moved);
    }

    void cancel()
    {
        addTrades();
        auto w = openList(u"TForm_gatheringconsigment"_s);
        w->selectRow(1);
        SetCurrentSession({.rights = 0xFFFFFFu}); // all 24 rights, no super user
        // The right is tested before the question, so the refusal is the one box shown.
        trigger(*w, u"BitBtn8"_s);
        QCOMPARE(msg->texts(), QStringList { u"您没有此项操作权限！"_s });
        SetCurrentSession({.rights = AllRights});
        msg->clear();
        msg->answer(false);
        // The popup item and the button lead to the same cancel; each is used once, the item for
        // the no and the button for the yes.
        trigger(*w, u"N10"_s);
        QCOMPARE(msg->texts(), QStringList { u"确定要取消李四的交易吗？"_s });
        QCOMPARE(stateOf(db(), u"JY-32"_s), trade::StatePaymentShipping);
        msg->answer(true);
        trigger(*w, u"BitBtn8"_s);
        QCOMPARE(stateOf(db(), u"JY-32"_s), trade::StateCancelled);
        QCOMPARE(w->listModel()->totalCount(), 2);
        // After the yes the trade leaves the list without further ado, and the next one moves into
        // its row.
        QCOMPARE(w->currentTradeNo(), u"JY-33"_s);
    }

    void screenshots()
    {
        if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            QSKIP("set QUORVEL_SCREENSHOTS to a folder to write the pictures");
        addTrades();
        Db& d = db();
        // Applies to all nine trades. The fifth character of a number such as JY-21 is its last
        // digit, so the dates run from 2005-03-01 to 2005-03-03 and the parcel numbers differ
        // within a list.
        d.exec(u"UPDATE 交易 SET 货款合计 = 1280000, 应收邮资 = 100000, 最后成交价 = 1380000, 网上成交时间 = "
               u"'2005-03-0' || "
               "substr(交易编号, 5, 1), 处理天 = '3天', 交易方式 = '款到发货', 发货方式 = 'EMS', 接受汇款方式 = "
               "'工商银行', "
               "邮寄包裹编号 = 'EA1234567' || substr(交易编号, 5, 1) || 'CN'"_s);
        d.exec(u"UPDATE 交易 SET 成交通知 = 1 WHERE 交易编号 = 'JY-21'"_s);
        d.exec(u"UPDATE 交易 SET 警告处理 = 1 WHERE 交易编号 IN ('JY-22', 'JY-33')"_s);
        d.exec(u"UPDATE 交易 SET flag = 1 WHERE 交易编号 IN ('JY-23', 'JY-42')"_s);
        d.exec(u"UPDATE 交易 SET 收到货款 = 1, 收到货款时间 = '2005-03-10' WHERE 交易编号 = 'JY-31'"_s);
        d.exec(u"UPDATE 交易 SET 收到货款 = 1, 已经发货 = 1, 发货时间 = '2005-03-11' WHERE 交易编号 = 'JY-32'"_s);
        d.exec(u"UPDATE 交易 SET 收到好评 = 1 WHERE 交易编号 = 'JY-41'"_s);
        d.exec(u"UPDATE 交易 SET 交易纠纷 = 1, 备注 = '客户说少了一条围巾' WHERE 交易编号 = 'JY-43'"_s);
        // One goods line for each trade, in agreement with the total above: 64 times 2 is 128,
        // stored as 1280000.
        d.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
               "SELECT 交易编号, 'G1', '羊绒围巾', '红色', '条', 640000, 2, 10000, 1280000 FROM 交易"_s);
        for (const QString& windowClass :
            { u"TForm_contact"_s, u"TForm_gatheringconsigment"_s, u"TForm_TradeOver"_s }) {
            auto w = openList(windowClass);
            // In the step-4 list the third trade is chosen, the one with the dispute and the
            // remark, so that the picture shows a filled memo.
            w->selectRow(windowClass == u"TForm_TradeOver"_s ? 2 : 0);
            QVERIFY(w->grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u'/' + windowClass + u".png"_s));
        }
    }
};

QUORVEL_TEST(steplists, TestStepLists)
#include "tst_steplists.moc"
