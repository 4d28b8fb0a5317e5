// The bank ledger "银行帐" and the cash book "日常收支": the lists and their status texts, entries
// checked and saved through the money book (the stored balances stay running balances), the date
// range checks, and the cash book's chart.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "sales/LedgerForms.h"
#include "sales/TForm_IncomeAndExpenses.h"
#include "sales/TForm_bank.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Opens a fresh data directory and database for one test, pins the clock to 15 March 2024 and logs
// in an operator with all rights. A test builds it before any window, because the windows take
// their default dates, their permissions and their first list from this state. The expected
// figures rest on that day: "this month" means March, and the cash book's first chart ends on the
// 15th.
struct Books : TestAppDir {
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};

    Books()
    {
        // Two methods are flagged as bank accounts and 现金 is not. That gives the bank window three
        // filter entries (all accounts plus two) and a payment method that exists but must be
        // refused as an account.
        db().exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('工行', 1), ('农行', 1), ('现金', 0)"_s);
        SetCurrentSession({u"会计"_s, AllRights});
    }
    // Writes a row straight into the table, past the money book's checks. The amount is the stored
    // integer in ten-thousandths, so 1000000 is 100 and 305000 is 30.5.
    void cash(const QString& date, const QString& type, qint64 tenThousandths, const QString& item = {})
    {
        db().exec(u"INSERT INTO 日常收支 (日期, 收支类型, 金额, 项目) VALUES (?, ?, ?, ?)"_s, {date, type, tenThousandths, item});
    }
    // "帐户|业务日期|类型|金额|当前结余" in date order.
    QStringList bank()
    {
        QStringList rows;
        // The id breaks ties between rows of one day, so the result reads in the same sequence in
        // which the running balances add up.
        QSqlQuery q = db().exec(u"SELECT 帐户, 业务日期, 类型, 金额, 当前结余 FROM 银行帐 ORDER BY 业务日期, id"_s);
        while (q.next())
            rows << u"%1|%2|%3|%4|%5"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            Money::fromDb(q.value(3)).toString(), Money::fromDb(q.value(4)).toString());
        return rows;
    }
};

QString panel(QWidget& w, const char* name) { return Child<QLabel>(&w, name)->text(); }

QList<QPointF> points(QLineSeries* s) { return s->points(); }

} // namespace

class TestLedgerWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a typed text with the refusal it must get; a null string stands for
    // "accepted". A lone space counts as empty, while zero and negative numbers get the same text
    // as something that is no number, so only positive amounts pass.
    void amountChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("positive") << u"30.5"_s << QString();
        QTest::newRow("empty") << u" "_s << u"金额不能为空！"_s;
        QTest::newRow("no number") << u"3o"_s << u"金额应该为数字！"_s;
        QTest::newRow("zero") << u"0"_s << u"金额应该为数字！"_s;
        QTest::newRow("negative") << u"-5"_s << u"金额应该为数字！"_s;
    }

    void amountChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        // An accepted amount yields no refusal, and value_or turns that into an empty string, so
        // both outcomes go through one comparison.
        QCOMPARE(money::AmountRefusal(text).value_or(QString()), refusal);
    }

    // Both series get one point for each day of the range, with 0 on days without rows. x counts
    // days from the start and the label is the two-digit day of the month. Rows of the same day
    // and type are summed: on the 4th the expenses 30.5 and 1 give 31.5, at x = 3.
    void chartPointsOfAMonthWithGaps()
    {
        Books books;
        books.cash(u"2024-03-02"_s, u"收"_s, 1000000);
        books.cash(u"2024-03-04"_s, u"支"_s, 305000);
        books.cash(u"2024-03-04"_s, u"收"_s, 200000);
        books.cash(u"2024-03-04"_s, u"支"_s, 10000);
        books.cash(u"2024-02-29"_s, u"收"_s, 990000); // outside
        const money::CashChart chart = money::CashChartPoints(books.db(), QDate(2024, 3, 1), QDate(2024, 3, 5));
        QStringList income, expense;
        for (const money::ChartPoint& p : chart.income)
            income << u"%1:%2:%3"_s.arg(p.x).arg(p.label, p.y.toString());
        for (const money::ChartPoint& p : chart.expense)
            expense << u"%1:%2:%3"_s.arg(p.x).arg(p.label, p.y.toString());
        QCOMPARE(income, (QStringList{u"0:01:0"_s, u"1:02:100"_s, u"2:03:0"_s, u"3:04:20"_s, u"4:05:0"_s}));
        QCOMPARE(expense, (QStringList{u"0:01:0"_s, u"1:02:0"_s, u"2:03:0"_s, u"3:04:31.5"_s, u"4:05:0"_s}));
        // A range that ends before it starts yields no points instead of an error.
        QVERIFY(money::CashChartPoints(books.db(), QDate(2024, 3, 5), QDate(2024, 3, 4)).income.isEmpty());
    }

    void cashBookListTotalsAndChart()
    {
        Books books;
        books.cash(u"2024-03-02"_s, u"收"_s, 1000000, u"利息"_s);
        books.cash(u"2024-03-10"_s, u"支"_s, 305000, u"房租"_s);
        // The February row lies outside the default range. Were it counted, the panel would show
        // three entries and an expense of 38.2.
        books.cash(u"2024-02-10"_s, u"支"_s, 77000);
        ScriptedMsg msg;
        TForm_IncomeAndExpenses w;
        QCOMPARE(w.windowTitle(), u"日常收支"_s);
        QCOMPARE(panel(w, "StatusPanel0"), u"合计：2笔"_s);
        QCOMPARE(panel(w, "StatusPanel1"), u"当前第：1条"_s);
        // The balance is income minus expense over the listed rows: 100 - 30.5 = 69.5.
        QCOMPARE(panel(w, "StatusPanel2"), u"当前收：100;支：30.5。收入-支出=69.5"_s);
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(grid->model()->index(0, 0).data().toString(), u"2024-03-10"_s); // newest first
        // The text colour follows the direction of the row: the expense of the 10th is red, the
        // income of the 2nd below it dark green.
        QCOMPARE(grid->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(grid->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
        QCOMPARE(w.chart()->title(), u"日常收支统计"_s);
        // One point for each day from 1 March to the clock's 15 March. The index is the day minus
        // one, so the income of the 2nd sits at 1 and the expense of the 10th at 9.
        QCOMPARE(points(w.incomeSeries()).size(), 15);
        QCOMPARE(points(w.incomeSeries())[1], QPointF(1, 100));
        QCOMPARE(points(w.expenseSeries())[9], QPointF(9, 30.5));

        // An empty range shows zeros; an end before the start is refused and the list stays.
        Child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2024, 1, 1));
        Child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2024, 1, 31));
        w.BitBtn1Click();
        QCOMPARE(panel(w, "StatusPanel0"), u"合计：0笔"_s);
        QCOMPARE(panel(w, "StatusPanel2"), u"当前收：0;支：0。收入-支出=0"_s);
        Child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2023, 12, 31));
        w.BitBtn1Click();
        // The message list is cumulative. Exactly one text here also proves that the empty January
        // range before it raised no message.
        QCOMPARE(msg.infoTexts(), QStringList{u"日期不正确,请重新选择!"_s});

        // The chart on one day has one point pair; an end before its start keeps the chart.
        Child<QDateEdit>(&w, "DateTimePicker3")->setDate(QDate(2024, 3, 2));
        Child<QDateEdit>(&w, "DateTimePicker4")->setDate(QDate(2024, 3, 2));
        w.suiButton4Click();
        // With start and end on the same day both series keep a single point at x = 0; the expense
        // point is there with the value 0.
        QCOMPARE(points(w.incomeSeries()), QList<QPointF>{QPointF(0, 100)});
        QCOMPARE(points(w.expenseSeries()), QList<QPointF>{QPointF(0, 0)});
        Child<QDateEdit>(&w, "DateTimePicker4")->setDate(QDate(2024, 3, 1));
        w.suiButton4Click();
        // The second message comes from the refused chart range, and the series still holds its
        // one point from the previous drawing.
        QCOMPARE(msg.infoTexts().size(), 2);
        QCOMPARE(points(w.incomeSeries()).size(), 1);
    }

    void cashBookEntries()
    {
        Books books;
        // With the expense items gone, switching the type to 支 finds nothing to offer, which is
        // the case checked further down.
        books.db().exec(u"DELETE FROM 收支项目 WHERE 类型 = '支'"_s); // only income items
        ScriptedMsg msg;
        TForm_IncomeAndExpenses w;
        auto* date = Child<QLineEdit>(&w, "suiDBEdit1");
        auto* type = Child<QComboBox>(&w, "suiDBComboBox2");
        auto* item = Child<QComboBox>(&w, "suiDBComboBox1");
        auto* amount = Child<QLineEdit>(&w, "suiDBEdit2");
        auto* newButton = Child<QPushButton>(&w, "suiButton1");
        auto* deleteButton = Child<QPushButton>(&w, "suiButton3");
        deleteButton->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"当前没有记录资料!"_s});
        msg.clear();

        // The same button starts an entry and saves it. This click opens a new one; the later
        // clicks try to save until one succeeds and the window is back in Browse mode.
        newButton->click();
        type->setCurrentText(u"收"_s);
        QCOMPARE(item->count(), 2);
        // No expense item: the names of the previous choice stay.
        type->setCurrentText(u"支"_s);
        QCOMPARE(item->count(), 2);
        // The date is still empty and the checks stop at the first failure, so this click reports
        // the date alone. The next one, with a date but an amount of -3, gets as far as the
        // amount.
        newButton->click();
        amount->setText(u"-3"_s);
        date->setText(u"2024-03-12"_s);
        newButton->click();
        QCOMPARE(msg.infoTexts(), (QStringList{u"请选择日期!"_s, u"金额应该为数字！"_s}));
        item->setCurrentText(QString()); // an empty item is accepted
        amount->setText(u"30.5"_s);
        newButton->click();
        QCOMPARE(w.mode()->mode(), RecordMode::Browse);
        QCOMPARE(msg.infoTexts().last(), u"日常支出信息添加成功！"_s);
        // The raw column holds 305000 for the typed 30.5. COALESCE is needed because joining a
        // NULL item with || would make the whole text NULL.
        QCOMPARE(books.db().scalar(u"SELECT 日期 || '|' || 收支类型 || '|' || 金额 || '|' || COALESCE(项目, '') FROM 日常收支"_s).toString(),
                 u"2024-03-12|支|305000|"_s);
        QCOMPARE(panel(w, "StatusPanel0"), u"合计：1笔"_s);

        // The answer to the confirmation has to be set before the click, since the click runs the
        // question and the deletion before it returns.
        msg.answer(true);
        deleteButton->click();
        QCOMPARE(books.db().scalar(u"SELECT COUNT(*) FROM 日常收支"_s).toInt(), 0);
    }

    void bankLedger()
    {
        Books books;
        // The stored balances fit the rows: each account has one income, so its balance equals
        // that amount, 250 for 工行 and 100 for 农行.
        books.db().exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余) VALUES "
                        "('2024-02-20', '工行', '收', 2500000, 2500000), ('2024-03-02', '农行', '收', 1000000, 1000000)"_s);
        ScriptedMsg msg;
        TForm_bank w;
        QCOMPARE(w.windowTitle(), u"银行帐"_s);
        auto* filter = Child<QComboBox>(&w, "suiComboBox1");
        // The trailing space belongs to the text of the first filter entry.
        QCOMPARE(filter->currentText(), u"全部帐户 "_s);
        QCOMPARE(filter->count(), 3);
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 1); // this month's rows
        // The total is not the sum of the listed rows. It is 250 + 100, with the February row of
        // 工行 included although the list shows only March.
        QCOMPARE(panel(w, "StatusPanel1"), u"当前合计金额:350元"_s);
        // 金额 on lime, the title of 当前结余 in red; the other columns keep the grid's colours.
        QCOMPARE(grid->model()->index(0, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(0x00, 0xFF, 0x00));
        QVERIFY(!grid->model()->index(0, 5).data(Qt::BackgroundRole).isValid());
        QCOMPARE(grid->model()->headerData(5, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!grid->model()->headerData(4, Qt::Horizontal, Qt::ForegroundRole).isValid());

        // Choosing an account lists all its rows, whatever the range, with its balance.
        filter->setCurrentText(u"工行"_s);
        // The only row of 工行 is dated 20 February, so it shows up here just because the date range
        // is ignored.
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(panel(w, "StatusPanel0"), u"帐户:工行"_s);
        QCOMPARE(panel(w, "StatusPanel1"), u"当前合计金额:250元"_s);
        // 查询 then keeps to the range: equal days are accepted, an end before the start is not.
        Child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2024, 3, 15));
        Child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2024, 3, 15));
        w.BitBtn1Click();
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(msg.infoTexts(), QStringList{});
        Child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2024, 3, 14));
        w.BitBtn1Click();
        QCOMPARE(msg.infoTexts(), QStringList{u"日期选择不正确,请重新选择!"_s});
        msg.clear();

        // A new "收" 100 on 工行 (balance 250) previews 350; a cash method is no account.
        auto* newButton = Child<QPushButton>(&w, "suiButton1");
        auto* account = Child<QComboBox>(&w, "suiDBComboBox1");
        auto* date = Child<QLineEdit>(&w, "suiDBEdit1");
        auto* type = Child<QComboBox>(&w, "suiDBComboBox2");
        auto* amount = Child<QLineEdit>(&w, "suiDBEdit2");
        newButton->click();
        account->setCurrentText(u"现金"_s);
        date->setText(u"2024-03-10"_s);
        type->setCurrentText(u"收"_s);
        amount->setText(u"100"_s);
        // setText does not emit editingFinished, so the test sends the signal itself to make the
        // window work out the new balance.
        Q_EMIT amount->editingFinished();
        // 现金 has no rows in the ledger, so the preview starts from 0 and shows just the amount.
        QCOMPARE(Child<QLineEdit>(&w, "suiDBEdit3")->text(), u"100"_s);
        account->setCurrentText(u"工行"_s);
        // Changing the account refreshes the preview without another signal from the amount field:
        // 250 + 100 = 350.
        QCOMPARE(Child<QLineEdit>(&w, "suiDBEdit3")->text(), u"350"_s);
        account->setCurrentText(u"现金"_s);
        newButton->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"该帐户不存在,请重新输入!"_s});
        // A refused save leaves the window in Adding with the fields as typed, so correcting the
        // account and clicking again is enough.
        QCOMPARE(w.mode()->mode(), RecordMode::Adding);
        account->setCurrentText(u"工行"_s);
        newButton->click();
        QCOMPARE(msg.infoTexts().last(), u"银行帐信息添加成功！"_s);

        // A back-dated row: every later balance of the account stays its running balance.
        newButton->click();
        account->setCurrentText(u"工行"_s);
        date->setText(u"2024-02-01"_s);
        type->setCurrentText(u"支"_s);
        amount->setText(u"20"_s);
        newButton->click();
        // 工行 now runs -20, then -20 + 250 = 230, then 230 + 100 = 330. The row of 农行 keeps its
        // 100, as balances are kept per account.
        QCOMPARE(books.bank(), (QStringList{u"工行|2024-02-01|支|20|-20"_s, u"工行|2024-02-20|收|250|230"_s,
                                            u"农行|2024-03-02|收|100|100"_s, u"工行|2024-03-10|收|100|330"_s}));
        // Deleting the back-dated row moves the later balances back.
        filter->setCurrentText(u"全部帐户"_s);
        filter->setCurrentText(u"工行"_s);
        grid->setCurrentIndex(grid->model()->index(2, 0)); // newest first: the row of 02-01 is last
        msg.answer(true);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(books.bank(), (QStringList{u"工行|2024-02-20|收|250|250"_s, u"农行|2024-03-02|收|100|100"_s,
                                            u"工行|2024-03-10|收|100|350"_s}));
    }

    // A month of the cash book with its chart, and the bank ledger, for QUORVEL_SCREENSHOTS.
    void screenshots()
    {
        // Makes pictures rather than checks, so it is skipped unless the variable is set. Its
        // value is the directory to write to, which must already exist because saving an image
        // does not create it.
        if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            QSKIP("QUORVEL_SCREENSHOTS is not set");
        const QString shots = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        Books books;
        for (int day = 1; day <= 15; ++day) {
            const QString date = QDate(2024, 3, day).toString(u"yyyy-MM-dd"_s);
            // The remainders only make the amounts vary in a repeatable way. Incomes fall between
            // 20 and 120: day 1 gives 37 % 11 + 2 = 6, stored as 600000, which is 60.
            books.cash(date, u"收"_s, (day * 37 % 11 + 2) * 100000, u"商品售出"_s);
            // Every third day has no expense, which puts zero points into that series. On the
            // others the expense lies between 10 and 70.
            if (day % 3 != 0)
                books.cash(date, u"支"_s, (day * 53 % 7 + 1) * 100000, u"房租"_s);
        }
        ScriptedMsg msg;
        {
            TForm_IncomeAndExpenses w;
            w.resize(1000, 700);
            w.show();
            // The picture is taken only once the window is on screen, laid out at the requested
            // size.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(shots + u"/cashbook.png"_s));
        }
        // These rows bypass the money book, so their balances have to be right by hand: 250 - 30 =
        // 220 for 工行. The second one carries the 未核实 mark, so the picture shows a marked row
        // beside unmarked ones.
        books.db().exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余, 往来对象, 未核实) VALUES "
                        "('2024-03-02', '工行', '收', 2500000, 2500000, '客户：老李', 0), "
                        "('2024-03-05', '工行', '支', 300000, 2200000, '房东', 1), "
                        "('2024-03-09', '农行', '收', 1000000, 1000000, '客户：小王', 0)"_s);
        TForm_bank w;
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(shots + u"/bank.png"_s));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included below for its
// meta-object code to be compiled.
QUORVEL_TEST(ledgerwindows, TestLedgerWindows)
#include "tst_ledgerwindows.moc"
