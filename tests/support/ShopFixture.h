#pragma once
// A small shop for service tests: a fresh app dir, the operator's session, rows put in by name, and
// a snapshot of the tables with one readable diff, so a test can say exactly what an operation changed
// (and that a refused one changed nothing).

#include "TestAppDir.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantHash>

// The column that numbers a table's rows (its autonumber, or the hidden id): the order rows were added.
QString KeyColumn(const QString& table);

// SQL giving a money column as text with four decimals ("-0.5000"), the same on both kinds of data.
QString MoneySql(const QString& column);
// The first column of every row of a query, joined by the separator.
QString Joined(Db& db, const QString& sql, const QString& separator = QStringLiteral(","));

// A fault injected by a test: every row write `when` names ("BEFORE INSERT ON 交易"), or those for which
// the condition holds (terms on NEW. and OLD.), fails with an error, until StopFailing.
void FailWrites(Db& db, const QString& name, const QString& when, const QString& condition = {});
void StopFailing(Db& db, const QString& name, const QString& table);

class ShopFixture {
public:
    // table → rowid → column → cell text (NULL for null, money in money form)
    using Snapshot = QMap<QString, QMap<qint64, QMap<QString, QString>>>;

    explicit ShopFixture(Session operatorSession = {QStringLiteral("admin"), AllRights});

    TestAppDir dir;
    Session session;

    Db& db() { return dir.db(); }

    // Inserts one row; the columns left out keep their defaults.
    void insertRow(const QString& table, const QVariantHash& values) { InsertRow(db(), table, values); }
    static void InsertRow(Db& db, const QString& table, const QVariantHash& values);
    // One 库存 row named "品" + code unless a name is given.
    void stock(const QString& code, qint64 onHand, qint64 reserved = 0, const QString& name = {});

    // Every row of the given tables of the main data file (all of them when none are named).
    Snapshot snapshot(const QStringList& tables = {});
    // What changed since before, over the tables before was taken of, sorted; one line each:
    //   "库存#1 订货量: 4 -> 6"          a changed cell, named by its column
    //   "货品列表#3 added: 商品编号=A, …" a new row with its non-null cells
    //   "货品列表#1 deleted"            a row gone
    QStringList diff(const Snapshot& before);
    static QStringList Diff(const Snapshot& before, const Snapshot& after);

    // The lines in the order diff() gives them, for writing an expectation in any order.
    static QStringList Sorted(QStringList lines);
};
