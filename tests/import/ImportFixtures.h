/*
 * Turns rows of QVariant values into files for an importer to read. For the spreadsheet writers
 * the variant's type decides the kind of cell, and each file writer reports success as a bool.
 * Hand-made workbooks take two steps: WorkbookParts returns the XML parts and WriteZip packs them,
 * so a caller can change or drop a part in between. WriteStandIn builds an SQLite database
 * instead, taking its tables and columns from the migration map, so it follows that map when it
 * changes.
 */
#pragma once
// Small workbooks for the import tests, written by the test itself: an .xlsx through libxlsxwriter
// (numbers and dates as real number cells), an .xls through python3-xlwt, a .csv in UTF-8 or GBK.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <minizip/zip.h>
#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;

#include "data/Gbk.h"
#include "import/OldVersionMigration.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace importtest {

// A value's place in the lists is its zero-based row and column, so an empty inner list leaves a
// blank row and later rows keep their numbers.
struct SheetSpec {
    QString name;
    QList<QVariantList> rows; // QString: text cell, int/qint64/double: number cell, QDate: date cell
};

inline bool WriteXlsx(const QString& path, const QList<SheetSpec>& sheets)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    // The workbook owns this format and frees it on closing, so one object serves the date cells
    // of all sheets.
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy/m/d");
    for (const SheetSpec& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QVariant& v = s.rows[r][c];
                if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    // With the time fields at zero the cell holds a whole day number: 1 March 2024
                    // is stored as 45352, and only the format makes it a date.
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
                } else if (v.typeId() == QMetaType::QString) {
                    // An empty text writes no cell at all: {"a", "", 5} fills A and C and leaves B
                    // absent. An invalid variant is skipped in the same way.
                    if (!v.toString().isEmpty())
                        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
                } else if (v.isValid()) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                }
            }
    }
    // Closing is what writes the file, and it frees the workbook even on an error, so wb must not
    // be used afterwards.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A workbook put together part by part, for files no spreadsheet program would write: the named zip
// entries with the given bytes, deflated.
inline bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        // After the first failure the && chain skips the remaining parts, but the loop still ends
        // at zipClose.
        ok = ok
            && zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_SPEED, 1)
                == ZIP_OK
            && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands on the left so that it runs, and releases the handle, even when ok is
    // already false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The parts of a one-sheet workbook named sheet: its sheet data (the rows' XML) and, when given, the
// shared strings (the XML inside <sst>).
inline QList<QPair<QString, QByteArray>> WorkbookParts(const QString& sheet, const QByteArray& sheetData,
                                                       const QByteArray& sharedStrings = {})
{
    // The leading space lets the attribute follow a tag name directly. Sheet name and sheet data
    // are inserted unescaped, so they must already be valid XML.
    const QByteArray ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    QList<QPair<QString, QByteArray>> parts{
        {u"xl/workbook.xml"_s,
         "<workbook" + ns + R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             + R"(<sheets><sheet name=")" + sheet.toUtf8() + R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {u"xl/_rels/workbook.xml.rels"_s,
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {u"xl/worksheets/sheet1.xml"_s, "<worksheet" + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    // Tests null, not empty: the default argument adds no part, while a non-null empty array adds
    // an <sst> without entries.
    if (!sharedStrings.isNull())
        parts.append({u"xl/sharedStrings.xml"_s, "<sst" + ns + ">" + sharedStrings + "</sst>"});
    return parts;
}

// A real .xls (BIFF8) written by an independent writer, python3-xlwt: texts, numbers, and dates as
// date-formatted numbers; an empty row stays empty. False when the writer failed.
inline bool WriteXls(const QString& path, const QString& sheet, const QList<QVariantList>& rows)
{
    QJsonArray table;
    for (const QVariantList& row : rows) {
        QJsonArray cells;
        for (const QVariant& v : row) {
            // JSON has no date type, so a date travels as an object, which the script recognises
            // by its being a dict.
            if (v.typeId() == QMetaType::QDate)
                cells.append(QJsonObject{{u"date"_s, v.toDate().toString(Qt::ISODate)}});
            else if (v.typeId() == QMetaType::Double)
                cells.append(v.toDouble());
            else
                cells.append(v.toString());
        }
        table.append(cells);
    }
    static const char* script = R"(
import datetime, json, sys, xlwt
rows = json.load(sys.stdin)
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet(sys.argv[2])
day = xlwt.easyxf(num_format_str='yyyy-mm-dd')
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if isinstance(v, dict):
            sheet.write(r, c, datetime.datetime.strptime(v['date'], '%Y-%m-%d'), day)
        elif v != '':
            sheet.write(r, c, v)
book.save(sys.argv[1])
)";
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(script), path, sheet});
    python.write(QJsonDocument(table).toJson(QJsonDocument::Compact));
    // json.load reads until end of input; without this close the script would wait until the
    // timeout.
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning() << "python3-xlwt failed:" << python.readAllStandardError();
        return false;
    }
    return true;
}

inline QString CsvText(const QList<QVariantList>& rows)
{
    QString text;
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (const QVariant& v : row) {
            QString t = v.typeId() == QMetaType::QDate ? v.toDate().toString(u"yyyy-MM-dd"_s) : v.toString();
            // A cell with a comma or quote is quoted and its quotes doubled: 5" pipe becomes "5""
            // pipe".
            if (t.contains(u',') || t.contains(u'"'))
                t = u'"' + t.replace(u"\""_s, u"\"\""_s) + u'"';
            cells << t;
        }
        text += cells.join(u',') + u"\r\n"_s;
    }
    return text;
}

inline bool WriteCsv(const QString& path, const QList<QVariantList>& rows, bool gbk)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = CsvText(rows);
    // Zero bytes, from an empty row list, count as success; only write's -1 is a failure.
    return f.write(gbk ? ToGbk(text) : text.toUtf8()) >= 0;
}

using OldRows = QMap<QString, QList<QVariantHash>>;

// A stand-in old file: every table of the map with its mapped columns (and an old 助记码 and counter
// nobody reads), holding the given rows.
inline QString WriteStandIn(const QString& path, const OldRows& rows, const QString& leaveOut = {})
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"standin"_s);
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        for (const QString& table : import::MigrationTables()) {
            // Skips the table together with its rows, giving an old file that lacks it.
            if (table == leaveOut)
                continue;
            QStringList columns{u"\"流水号\" INTEGER"_s};
            for (const import::MigrationColumn& m : import::MigrationMap())
                if (m.table == table)
                    columns << u"\"%1\""_s.arg(m.column);
            if (table == u"客户"_s || table == u"商品目录"_s)
                columns << u"\"助记码\""_s;
            QSqlQuery q(db);
            q.exec(u"CREATE TABLE \"%1\" (%2)"_s.arg(table, columns.join(u", "_s)));
            for (const QVariantHash& row : rows.value(table)) {
                QStringList names, marks;
                for (auto it = row.cbegin(); it != row.cend(); ++it) {
                    names << u"\"%1\""_s.arg(it.key());
                    marks << u"?"_s;
                }
                q.prepare(u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table, names.join(u','), marks.join(u',')));
                // Binding is by position. The hash is unchanged since the names were collected, so
                // it iterates in the same order and each value meets its column.
                for (const QVariant& v : row)
                    q.addBindValue(v);
                if (!q.exec())
                    qWarning() << q.lastError().text();
            }
        }
        db.close();
    }
    // The inner block has ended, destroying db and its queries; removing the connection while they
    // lived would make Qt warn that it is still in use.
    QSqlDatabase::removeDatabase(u"standin"_s);
    return path;
}

} // namespace importtest
