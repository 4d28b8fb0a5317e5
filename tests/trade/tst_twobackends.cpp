// The same random operations on a data file and on a server give the same books, row by row (row
// numbers aside), and the same answers along the way: what each operation did, what a customer lookup
// and a trade search found. The names are drawn as operators paste them: full-width and accented
// letters, letters in either case, letters whose case mapping differs between libraries, and
// characters that show nothing. Runs where QUORVEL_TEST_SERVER names a server (the "@server" run).
// Every seed of a row runs, and the row's failures are listed together, each with its seed.
// QUORVEL_ORACLE_SEEDS and QUORVEL_ORACLE_STEPS set the seeds of each row and the steps of each run,
// and QUORVEL_ORACLE_SEED=s runs the printed seed s again in every row, as for the books' oracle.

#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerEditing.h"
#include "customers/CustomerRecords.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "trade/Registration.h"
#include "trade/TradeSearch.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Characters a web page carries along with a pasted name, none of which shows.
const QStringList Invisible{u"\u202E"_s, u"\u200B"_s, u"\u200D"_s, u"\u2060"_s, u"\uFEFF"_s,
                            u"\u00AD"_s, u"\u3164"_s, QString(QChar(0)),  u"\u001B"_s};

// Columns that differ between two sets of books that hold the same: row numbers, the kept counts'
// reference to a row number, the times the clock did not fix.
bool ignored(const QString& column)
{
    return column == u"id"_s || column == u"流水号"_s || column == u"客户"_s;
}

class Run {
public:
    Run(quint32 seed, const QStringList& names, bool searches) : m_random(seed), m_names(names), m_searches(searches) {}

    // The transcript of the run: each operation's outcome, then every row of the books.
    QStringList play(Db& db, int steps)
    {
        const Session session{u"admin"_s, AllRights};
        for (int step = 0; step < steps; ++step) {
            const int what = int(m_random.bounded(m_searches ? 4 : 3));
            QString outcome = u"%1: "_s.arg(step);
            try {
                switch (what) {
                case 0: { // a registration pasted from a mail
                    trade::RegistrationInput in;
                    in.buyer.netName = typed();
                    in.buyer.name = u"张三"_s;
                    in.shop = u"小店"_s;
                    in.dealDate = u"2026-12-01"_s;
                    trade::GoodsLine l;
                    l.code = decorated(u"G%1"_s.arg(m_random.bounded(3)));
                    l.name = u"围巾"_s;
                    l.quantity = 1 + int(m_random.bounded(3));
                    l.price = Money::fromUnits(10);
                    l.total = Money::fromUnits(10 * l.quantity);
                    in.lines = {l};
                    outcome += u"registered "_s + trade::RegisterTrade(db, session, in);
                    break;
                }
                case 1: { // a new customer typed into the customer window
                    customers::CustomerRecord r;
                    r.details.netName = typed();
                    r.details.name = u"李四"_s;
                    customers::SaveCustomer(db, session, r, {});
                    outcome += u"customer saved"_s;
                    break;
                }
                case 2: { // a customer looked up by a typed name
                    const auto c = customers::FindCustomer(db, typed());
                    outcome += u"found "_s + (c ? c->details.netName : u"nobody"_s);
                    break;
                }
                case 3: { // trades searched for by a typed net name
                    const trade::TradeListQuery q = trade::TradeSearchQuery(u"按客户网名查询"_s, typed());
                    QStringList numbers;
                    for (QSqlQuery r = db.exec(u"SELECT 交易编号 "_s + q.fromWhere, q.params); r.next();)
                        numbers << r.value(0).toString();
                    numbers.sort();
                    outcome += u"searched "_s + numbers.join(u' ');
                    break;
                }
                }
            } catch (const AppError& e) {
                outcome += u"refused "_s + e.message();
            }
            m_transcript << outcome;
        }
        return m_transcript + books(db);
    }

private:
    // One of the names, perhaps with a character that shows nothing somewhere in it.
    QString typed() { return decorated(m_names[int(m_random.bounded(m_names.size()))]); }

    QString decorated(QString text)
    {
        if (m_random.bounded(3) == 0)
            text.insert(int(m_random.bounded(text.size() + 1)), Invisible[int(m_random.bounded(Invisible.size()))]);
        return text;
    }

    // Every row of the tables the operations write, each as its cells; the rows in text order, since
    // the two backends give rows of equal keys in no common order. A kept count is named by its customer.
    static QStringList books(Db& db)
    {
        QStringList out;
        for (const QString& table : {u"客户"_s, u"交易"_s, u"货品列表"_s, u"库存"_s}) {
            const schema::Table* t = schema::FindTable(table);
            QStringList columns;
            for (const schema::Column& c : t->columns)
                if (!ignored(c.name))
                    columns.append(c.name.contains(u'/') ? u'"' + c.name + u'"' : c.name);
            QStringList rows;
            for (QSqlQuery q = db.exec(u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), table)); q.next();) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.value(i).isNull() ? u"NULL"_s : q.value(i).toString());
                rows << table + u": "_s + cells.join(u'|');
            }
            rows.sort();
            out << rows;
        }
        QStringList counts;
        for (QSqlQuery q = db.exec(u"SELECT c.网名, k.次数 FROM 客户交易数 k JOIN 客户 c ON c.流水号 = k.客户"_s); q.next();)
            counts << u"客户交易数: "_s + q.value(0).toString() + u'=' + q.value(1).toString();
        counts.sort();
        return out + counts;
    }

    QRandomGenerator m_random;
    QStringList m_names;
    bool m_searches;
    QStringList m_transcript;
};

// The first line where two transcripts part, with its neighbours.
QString firstDifference(const QStringList& file, const QStringList& server)
{
    for (qsizetype i = 0; i < std::max(file.size(), server.size()); ++i)
        if (file.value(i) != server.value(i))
            return u"line %1:\n  file:   %2\n  server: %3"_s.arg(i).arg(file.value(i), server.value(i));
    return {};
}

} // namespace

class TestTwoBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameBooks_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("seeds");
        QTest::addColumn<bool>("searches");
        // Names the two backends compare alike: ASCII letters in either case, full-width and accented
        // letters, Chinese.
        QTest::newRow("pasted names")
            << QStringList{u"buyer1"_s, u"Buyer1"_s, u"tom"_s, u"TOM"_s, u"ＡＢ"_s, u"Ａb"_s, u"Émile"_s, u"Ｂé"_s, u"王五"_s}
            << 20 << true;
        // Names pasted from web pages with characters nobody sees: each is the name it looks like.
        QTest::newRow("invisible characters")
            << QStringList{u"buyer1"_s, u"buy\u200Ber1"_s, u"\uFEFFBuyer1"_s, u"buyer1\u2060"_s, u"王\u200D五"_s,
                           u"王五"_s, u"\u202E客户"_s, u"客户\u00AD"_s}
            << 10 << true;
        // Names that differ in the case of a letter beyond ASCII only: one customer, found by the same
        // searches, on either backend.
        QTest::newRow("case beyond ASCII")
            << QStringList{u"ＡＢ"_s, u"ａｂ"_s, u"Äx"_s, u"äx"_s} << 20 << true;
        // Letters the libraries map apart or not at all: the dotted capital I (its simple lower case is
        // i), the dotless i, the Kelvin and Ohm signs, the capital sharp s, the long s, a titlecase
        // digraph, Greek final sigma.
        QTest::newRow("letters mapped apart")
            << QStringList{u"\u0130x"_s, u"ix"_s, u"Ix"_s, u"\u0131x"_s, u"\u212A1"_s, u"k1"_s, u"\u2126"_s, u"ω"_s,
                           u"\u1E9E"_s, u"ß"_s, u"\u017Fa"_s, u"sa"_s, u"\u01C5a"_s, u"\u01C6a"_s, u"ς"_s, u"Σ"_s}
            << 20 << true;
    }

    void sameBooks()
    {
        QFETCH(QStringList, names);
        QFETCH(int, seeds);
        QFETCH(bool, searches);
        const QByteArray server = qgetenv("QUORVEL_TEST_SERVER");
        if (server.isEmpty())
            QSKIP("compares a data file with a server: runs where QUORVEL_TEST_SERVER names one");
        FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        // A longer search than every test run's, as the books' oracle takes it.
        if (const int more = qEnvironmentVariableIntValue("QUORVEL_ORACLE_SEEDS"); more > 0)
            seeds = more;
        const int longer = qEnvironmentVariableIntValue("QUORVEL_ORACLE_STEPS");
        const int steps = longer > 0 ? longer : 60;
        QList<quint32> drawn;
        bool given = false;
        if (const quint32 again = qEnvironmentVariable("QUORVEL_ORACLE_SEED").toUInt(&given); given)
            drawn << again;
        else
            for (int i = 0; i < seeds; ++i)
                drawn << QRandomGenerator::global()->generate();
        QStringList failures;
        for (const quint32 seed : drawn) {
            QStringList onFile;
            QStringList onServer;
            {
                qunsetenv("QUORVEL_TEST_SERVER");
                const auto restore = qScopeGuard([&] { qputenv("QUORVEL_TEST_SERVER", server); });
                TestAppDir dir;
                onFile = Run(seed, names, searches).play(dir.db(), steps);
            }
            {
                TestAppDir dir;
                onServer = Run(seed, names, searches).play(dir.db(), steps);
            }
            if (onFile != onServer)
                failures << u"seed %1, %2"_s.arg(seed).arg(firstDifference(onFile, onServer));
        }
        qInfo("%lld seeds × %d steps, %lld failed", qlonglong(drawn.size()), steps, qlonglong(failures.size()));
        QVERIFY2(failures.isEmpty(), qPrintable(u"%1 of %2 seeds failed:\n"_s.arg(failures.size()).arg(drawn.size())
                                                + failures.join(u"\n"_s)));
    }
};

QUORVEL_TEST(twobackends, TestTwoBackends)
#include "tst_twobackends.moc"
