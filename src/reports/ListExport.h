#pragma once
// The list exports of the list windows: the rows a window shows, written as a spreadsheet (.xlsx: money,
// counts and dates as numbers and dates a spreadsheet can sum, everything else as text, so "=1+1" stays
// what the operator typed) or as a plain HTML table in GBK. The windows'
// column lists, default file names and titles are one table here (ListExportSpecOf); the windows only
// hand over their rows. Plain C++ over Qt SQL: the dialogs around it are in ListExportUi.h.

#include "data/Schema.h"
#include "reports/engine/SheetWriter.h"

#include <QByteArray>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class Db;
class QAbstractItemModel;
class SqlListModel;

namespace listexport {

// The header role through which an item model tells a column's report::CellKind (as an int).
inline constexpr int CellKindRole = Qt::UserRole + 0x4b;

// The field that stands for the running number of the record (1 for the first row written).
inline constexpr char16_t RunningNumber[] = u"序号";

struct ExportColumn {
    QString header; // the header cell
    QString field;  // the dataset's field; RunningNumber: the running number
    int width = 80; // the HTML header cell's width
};

// A dataset in its current order, read front to back.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    // The number of records (the progress window's range).
    virtual int count() = 0;
    // Every field in field order, hidden row identities left out: the columns of an all-fields export.
    virtual QStringList fields() = 0;
    // Calls row once per record, in order, with the texts of the fields asked (in that order). A field
    // the dataset does not hold gives an empty text. Throws DbError when the reading fails.
    virtual void read(const QStringList& fields, const std::function<void(const QStringList&)>& row) = 0;
    // What each field's texts are, for a spreadsheet's cells (text where the dataset does not say). An
    // item model says it through its header's CellKindRole, or a column's first value is a number.
    virtual QList<report::CellKind> kinds(const QStringList& fields) = 0;
};

// The rows of a SELECT with its bound values. Values are formatted through the schema description of
// the table named (money as money, switches as 是/否); without a table they are written as they are.
std::unique_ptr<ExportRows> QueryRows(Db& db, const QString& select, const QVariantList& params = {},
                                      const QString& describingTable = {});
// The rows of a list window's model, in the order the window shows them (its query and title sort),
// read again in one statement; a field the model shows is formatted as the grid shows it, another one as
// describingTable (when named) describes it. Its fields (for an all-fields export) are the model's
// columns; a window that exports every field of its table hands over QueryRows instead.
std::unique_ptr<ExportRows> ModelRows(const SqlListModel& model, const QString& describingTable = {});

// The rows a read-only item model holds (all of them already read, as a free query's result), in its
// row order, as its cells display them; its fields are its column titles.
std::unique_ptr<ExportRows> ItemModelRows(const QAbstractItemModel& model);

// A value as the grids show it: money with two decimals, switches as 是/否, null as empty.
QString CellText(const QVariant& value, schema::ColType type);

// The columns written: the given ones, or for an all-fields export every field under its own name.
QList<ExportColumn> AllFieldColumns(ExportRows& rows);

// Writes the sheet: the header row, then one row per record; every cell a text. The file is written
// beside the target and moved over it when complete, so a failure leaves no half-written file; throws
// AppError naming the file then. step runs after each record.
void WriteXlsx(const QString& path, const QList<ExportColumn>& columns, ExportRows& rows,
               const std::function<void()>& step = {});

// Writes the HTML table (one line, GBK, charset declared): the title, the header cells on blue, one
// row per record with each value followed by a full-width blank. Every value and header is escaped,
// and a character GBK cannot hold is written as a numeric character reference. Same failure rule as
// WriteXlsx.
void WriteHtml(const QString& path, const QString& title, const QList<ExportColumn>& columns,
               ExportRows& rows, const std::function<void()>& step = {});

// The text in GBK for an HTML file: & < > " ' escaped, characters outside GBK as &#N;.
QByteArray HtmlGbk(QStringView text);

// A file name proposed from data (a bill number, a heading): "/", "\" and NUL removed, so it stays a
// name inside the folder the operator chooses.
QString SafeFileName(QString name);

// The list windows that export, and what each exports.
enum class ListWindow {
    CurrentStock,
    CustomerList,
    TradeSearch,
    GoodsCatalogue,
    TableBrowser,
    GoodsRanking,
    BankLedger,
    CashBook,
    PurchaseOrder,
    TradeRanking,
    CustomerRanking,
};

struct ListExportSpec {
    ListWindow window;
    // The spreadsheet's default file name; "%1" is the window's own part (the ranking's heading, the
    // purchase order's bill number).
    QString xlsxName;
    bool checksEmpty = false;               // "数据为空，导出失败!" on an empty dataset
    bool allFields = false;                 // every field under its name, no running number
    QList<ExportColumn> xlsxColumns;        // the trade search: the columns its field dialog offers
    bool saysDone = false;                  // "导出成功!" after the spreadsheet is written
    QString htmlName;                       // empty: no HTML export; "%1" as above
    QString htmlTitle;                      // "%1" as above
    QList<ExportColumn> htmlColumns;
};

const ListExportSpec& ListExportSpecOf(ListWindow window);

// The file name the save dialog proposes, and the HTML title: the window's entry of the table, with the
// part the window adds filled in ("/", "\" and NUL removed from that part).
QString ProposedFileName(ListWindow window, bool html, const QString& part = {});
QString HtmlTitle(ListWindow window, const QString& part = {});
const QList<ListExportSpec>& ListExportSpecs();

} // namespace listexport
