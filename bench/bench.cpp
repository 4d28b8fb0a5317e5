// Measures what the operator waits for, with a shop of 10 000 and of 200 000 trades: opening the step
// lists, two searches, registering, shipping and completing a trade, and the home page's figures.
// Each figure is the median of several runs, in milliseconds.
//
//   quorvel-bench [WORKDIR]
//
// The shops are generated (by quorvel-gendata, beside this program) into WORKDIR, or a temporary folder.

#include "admin/ShellService.h"
#include "common/Clock.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "trade/Completion.h"
#include "trade/PaymentShipping.h"
#include "trade/Registration.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the result table. The name is printed as it stands, and each shop gets its own list
// of these from measures().
struct Measure {
    QString name;
    // Gets the run's index, 0 to runs - 1, so that an operation that changes the books can take a
    // different trade or buyer each time.
    std::function<void(int run)> work;
    // Odd, so that the median is a real middle value: with 9 sorted times it is the one at index
    // 4, with four below and four above.
    int runs = 9;
};

// Times each run by itself and takes the middle one, so that a single slow run, such as a first
// one on a cold cache, does not move the figure the way it would move a mean. Needs at least one
// run.
double medianMs(const Measure& m)
{
    QList<double> times;
    for (int run = 0; run < m.runs; ++run) {
        QElapsedTimer t;
        t.start();
        m.work(run);
        // Nanoseconds to milliseconds with the fraction kept: 2 500 000 ns is 2.5.
        times.append(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The model is built anew on every call, so each run pays for the columns, the query and the first
// row again and gains nothing from rows an earlier model held.
void openList(const trade::TradeListQuery& q)
{
    SqlListModel model(MainDb());
    model.setColumns({{u"交易编号"_s, {}, schema::ColType::Text, 80, false},
                      {u"客户姓名"_s, {}, schema::ColType::Text, 80, true},
                      {u"最后成交价"_s, {}, schema::ColType::Currency, 80, false}});
    model.setQuery(q.fromWhere, q.params, trade::TradeListKey, q.order);
    if (model.rowCount() > 0)
        model.data(model.index(0, 0)); // the first row is shown
}

// Takes the newest trades first, by 流水号. The list is shorter than count when the shop has fewer
// trades in that state.
QStringList tradesIn(Db& db, const QString& state, int count, bool shipped)
{
    QStringList numbers;
    QSqlQuery q = db.exec(u"SELECT 交易编号 FROM 交易 WHERE 交易状态 = ? AND 已经发货 = ? ORDER BY 流水号 DESC LIMIT ?"_s,
                          {state, shipped ? 1 : 0, count});
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

// The operator every measured operation runs for: a super user, so no right refuses.
const Session& boss()
{
    static const Session session{u"bench"_s, AllRights};
    return session;
}

// Fills the list again on every call, because the trade numbers below belong to the shop that is
// connected now. The connections must therefore be set before the call, and the returned reference
// shows the new content after the next one.
const QList<Measure>& measures()
{
    static QList<Measure> list;
    list.clear();
    Db& db = MainDb();
    for (const QString& state : trade::OpenStates())
        list.append({u"打开“"_s + state + u"”列表"_s, [state](int) { openList(trade::StepListQuery(state)); }});
    list.append({u"按客户姓名查询（收款发货）"_s, [](int) {
                     // 王 is one of the 20 surnames the generator draws from, so about one
                     // generated customer in twenty bears it.
                     openList(trade::StepSearchQuery(trade::StatePaymentShipping, u"按客户姓名查询"_s, u"王"_s));
                 }});
    list.append({u"按商品名称查询（收款发货）"_s, [](int) {
                     openList(trade::StepSearchQuery(trade::StatePaymentShipping, u"按商品名称查询"_s, u"围巾"_s));
                 }});
    list.append({u"登记一笔交易"_s, [&db](int run) {
                     trade::RegistrationInput in;
                     // A net name of its own for every run, benchbuyer0 to benchbuyer8.
                     in.buyer.netName = u"benchbuyer%1"_s.arg(run);
                     in.buyer.name = u"测试"_s;
                     in.dealDate = DateText(Today());
                     trade::GoodsLine l;
                     l.code = u"SP00001"_s;
                     l.name = u"货品"_s;
                     l.quantity = 1;
                     l.price = Money::fromUnits(10);
                     // The quantity is 1, so the line's total equals its price.
                     l.total = l.price;
                     in.lines = {l, l};
                     trade::RegisterTrade(db, boss(), in);
                 }});
    // Static because the lambdas below run after this function has returned; they read these lists
    // without capturing them.
    static QStringList toShip;
    static QStringList toComplete;
    // Nine numbers for the nine runs: each run uses up one trade, as shipping or completing it
    // changes its state. Both lists are read before any measure runs, so the trades registered
    // above are not among them.
    toShip = tradesIn(db, trade::StatePaymentShipping, 9, false);
    toComplete = tradesIn(db, trade::StateWaiting, 9, true);
    list.append({u"发货一笔交易"_s, [&db](int run) {
                     trade::Shipping s;
                     s.tradeNo = toShip.value(run);
                     s.postagePaid = Money::fromUnits(8);
                     s.shipDate = Today();
                     trade::RecordShipping(db, boss(), s);
                 }});
    list.append({u"完成一笔交易"_s, [&db](int run) { trade::CompleteTrade(db, boss(), toComplete.value(run)); }});
    list.append({u"首页的数字"_s, [&db](int) { CountHomeFigures(db, Today()); }});
    return list;
}

// Points the program's globals at one shop, measures it and closes it again, so that the next shop
// starts on connections of its own. The figures keep the order of measures(), which main relies on
// to pair the two shops.
QList<QPair<QString, double>> measureShop(const QString& dir)
{
    AppDir = dir;
    ConnStr = {QDir(dir).filePath(u"db17.mdb"_s), false};
    SetDataConnections(ConnStr, {});
    QList<QPair<QString, double>> figures;
    for (const Measure& m : measures())
        figures.append({m.name, medianMs(m)});
    CloseDataConnections();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString work = app.arguments().size() > 1 ? app.arguments()[1] : temp.path();
    const QString generator = QDir(QCoreApplication::applicationDirPath()).filePath(u"quorvel-gendata"_s);
    // The smaller shop comes first: the table below reads results[0] as small and results[1] as
    // large.
    const QList<int> sizes{10000, 200000};
    QList<QList<QPair<QString, double>>> results;
    try {
        for (int size : sizes) {
            const QString dir = QDir(work).filePath(u"shop%1"_s.arg(size));
            if (!QFileInfo::exists(QDir(dir).filePath(u"db17.mdb"_s))) {
                std::printf("generating %d trades …\n", size);
                // Without a newline-triggered flush, as when output goes to a pipe, the message
                // would stay in the buffer while the generator runs.
                std::fflush(stdout);
                // Waits for the generator to end. A generator that cannot be started or crashes
                // gives a negative code and ends up here too.
                if (QProcess::execute(generator, {dir, QString::number(size)}) != 0) {
                    std::fprintf(stderr, "the generator failed\n");
                    return 1;
                }
            }
            results.append(measureShop(dir));
        }
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("\n%-34s %12s %12s %8s\n", "操作 (ms, median)", "10 000", "200 000", "ratio");
    for (int i = 0; i < results[0].size(); ++i) {
        const double small = results[0][i].second;
        const double large = results[1][i].second;
        // The ratio shows how a step grows with the shop: 1.00 means the size does not matter,
        // 20.00 that the time grows in step with the number of trades. A zero time prints 0.00 in
        // place of a division by zero.
        std::printf("%-34s %12.2f %12.2f %8.2f\n", qUtf8Printable(results[0][i].first), small, large,
                    small > 0 ? large / small : 0.0);
    }
    std::printf("(%d cores)\n", QThread::idealThreadCount());
    return 0;
}
