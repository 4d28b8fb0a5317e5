// A title click in the trade search as the operator meets it: the window opened from the main window,
// over a list longer than its first page, the operator standing on the newest trade.

#include "MainWindowDriver.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "app/ProgramUi.h"
#include "app/TForm_main.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/TradeStates.h"
#include "trade/TForm_TradeSearch.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTradeTitles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 17), QTime(10, 0)));
        CreatePermanentWindows();
    }

    void cleanup()
    {
        DeletePermanentWindows();
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        clock.reset();
        msg.reset();
        dir.reset();
    }

    // The operator goes to the newest trade with Ctrl+End: the list keeps its sideways place, so the
    // customer's name title stays in view, and each click on it orders the list by the name, the first
    // one too; the newest trade stays current at its place in the new order.
    void oneClickOnTheNameTitleSorts()
    {
        Db& db = dir->db();
        CreateSuperUser(db, u"admin"_s, u"pw"_s);
        const int trades = 2 * SqlListModel::FirstCount + 3;
        const QStringList names{u"王芳"_s, u"李四"_s, u"张三"_s, u"赵六"_s, u"Anna"_s, u"bob"_s, u"陈七"_s};
        {
            Transaction tx(db);
            for (int i = 0; i < trades; ++i)
                db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 客户姓名, 登记时间) VALUES (?, ?, ?, ?)"_s,
                        {u"S%1"_s.arg(i, 5, 10, QChar(u'0')), trade::StateCompleted, names[i % names.size()],
                         QDateTime(QDate(2004, 1, 1), QTime(8, 0)).addSecs(60 * i).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
            tx.commit();
        }
        StartLoggedIn(u"admin"_s, u"pw"_s);
        OpenFunction(u"交易查询"_s);
        auto* w = qobject_cast<TForm_TradeSearch*>(Form_main->currentChild());
        QVERIFY(w);
        SqlListModel* model = w->listModel();
        auto* grid = w->findChild<QTableView*>(u"DBGrid1"_s);
        auto* rowPanel = w->findChild<QLabel*>(u"StatusPanel1"_s);
        QTRY_COMPARE(model->value(0, u"交易编号"_s).toString(), u"S00000"_s);

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(1, 1)).center());
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(rowPanel->text(), CurrentRowText(trades), 60000);
        const QString newest = w->currentTradeNo();
        QCOMPARE(newest, u"S%1"_s.arg(trades - 1, 5, 10, QChar(u'0')));

        QHeaderView* titles = grid->horizontalHeader();
        const int nameColumn = 3;
        QCOMPARE(model->headerData(nameColumn, Qt::Horizontal).toString(), u"客户姓名"_s);
        for (const QString& order : {u"ASC"_s, u"DESC"_s}) {
            // Clicked where the operator sees the title (where the screen reader says it is).
            const QRect title(titles->sectionViewportPosition(nameColumn), 0, titles->sectionSize(nameColumn),
                              titles->height());
            QVERIFY2(titles->viewport()->rect().contains(title.center()),
                     qPrintable(u"the title is at %1..%2 of a header %3 wide"_s.arg(title.left()).arg(title.right()).arg(
                         titles->viewport()->width())));
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title.center());
            QStringList expected;
            for (QSqlQuery q = db.exec(u"SELECT 交易编号 FROM 交易 ORDER BY "_s + MainDialect().nameOrder(u"客户姓名"_s)
                                       + u' ' + order + u", 流水号 "_s + order);
                 q.next();)
                expected << q.value(0).toString();
            const int at = int(expected.indexOf(newest));
            QVERIFY(at > 0 && at < trades - 1); // the click moves the newest trade away from the end
            QCOMPARE(model->rowCount(), trades);
            for (int row : {0, 1, 2, trades / 2, trades - 1})
                QVERIFY2(model->value(row, u"交易编号"_s).toString() == expected[row],
                         qPrintable(u"%1 row %2: %3, not %4"_s.arg(order).arg(row).arg(
                             model->value(row, u"交易编号"_s).toString(), expected[row])));
            QCOMPARE(w->currentTradeNo(), newest);
            QCOMPARE(rowPanel->text(), CurrentRowText(at + 1));
            QCOMPARE(titles->sortIndicatorSection(), nameColumn);
        }
    }
};

QUORVEL_TEST(tradetitles, TestTradeTitles)
#include "tst_tradetitles.moc"
