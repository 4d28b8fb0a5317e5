#pragma once
// The description of both data files: every table and column under its own name, with the kind of
// value it holds and, for text, the byte limit (GBK) that saving enforces. Grids, exports, the table
// browser and money formatting are driven by it; identifiers in SQL come only from here.

#include <QList>
#include <QString>
#include <QStringView>

namespace schema {

enum class ColType {
    AutoNumber, // INTEGER PRIMARY KEY AUTOINCREMENT, shown
    RowId,      // hidden `id INTEGER PRIMARY KEY AUTOINCREMENT` of a table without an autonumber
    Text,       // TEXT COLLATE NOCASE
    Memo,       // TEXT COLLATE NOCASE, long text
    Integer,    // INTEGER
    Currency,   // INTEGER, ten-thousandths, through Money only
    Date,       // TEXT yyyy-MM-dd
    DateTime,   // TEXT yyyy-MM-dd HH:mm:ss
    Boolean,    // INTEGER NOT NULL DEFAULT 0 CHECK (x IN (0,1))
};

enum class DbFile { Main, Ref };

struct Column {
    QString name;
    ColType type = ColType::Text;
    int byteLimit = 0; // 0: no limit enforced by the system

    bool hidden() const { return type == ColType::RowId; }
    bool isText() const { return type == ColType::Text || type == ColType::Memo; }
};

struct Table {
    QString name;
    DbFile file = DbFile::Main;
    QList<Column> columns;

    const Column* column(QStringView name) const;
    // The column that numbers the rows: the autonumber, or the hidden id.
    QString keyColumn() const;
    // The columns an operator sees: everything but the hidden row identity.
    QList<Column> visibleColumns() const;
};

// Every table of both files, main file first, in a fixed order.
const QList<Table>& Tables();
const Table* FindTable(QStringView name);
QList<const Table*> TablesOf(DbFile file);

// A table or column name as the schema script writes it: bare, or between double quotes when it is not
// a plain word ("QQ/MSN"). A server folds bare names to lower case, so a name quoted where the script
// left it bare (ShowTip) would not be found there.
QString SqlName(const QString& name);

// The name of the tag used for a type in the schema SQL files (`-- currency`).
QString TypeTag(ColType type);

// Each customer's number of trades, kept by triggers on both kinds of books (the schema script's
// 客户交易数). Derived from the trades, it is not described above: never shown, and the copies between
// a data file and a server leave it to the triggers of the books they write. The statement below
// counts it afresh for every customer where it is missing.
inline constexpr QStringView CustomerTradesTable = u"客户交易数";
QString FillCustomerTradesSql();

// Tables of the books that books of an earlier build lack: the data layer makes them from the schema
// script when it opens such books (a data file or a server), and fills them with what the earlier
// books imply (FillLaterTableSql; empty: nothing). Copies and dumps of earlier books may lack them.
const QStringList& LaterTables();
QString FillLaterTableSql(const QString& table);

} // namespace schema
