#pragma once
// Small workbooks for the import tests, written by the test itself: an .xlsx through libxlsxwriter
// (numbers and dates as real number cells), a .csv in UTF-8 or GBK.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <xlsxwriter.h>

#include "data/Gbk.h"

#include <QFile>

namespace importtest {

struct SheetSpec {
    QString name;
    QList<QVariantList> rows; // QString: text cell, int/qint64/double: number cell, QDate: date cell
};

inline bool WriteXlsx(const QString& path, const QList<SheetSpec>& sheets)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy/m/d");
    for (const SheetSpec& s : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QVariant& v = s.rows[r][c];
                if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
                } else if (v.typeId() == QMetaType::QString) {
                    if (!v.toString().isEmpty())
                        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
                } else if (v.isValid()) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                }
            }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

inline QString CsvText(const QList<QVariantList>& rows)
{
    QString text;
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (const QVariant& v : row) {
            QString t = v.typeId() == QMetaType::QDate ? v.toDate().toString(u"yyyy-MM-dd") : v.toString();
            if (t.contains(u',') || t.contains(u'"'))
                t = u'"' + t.replace(u"\"", u"\"\"") + u'"';
            cells << t;
        }
        text += cells.join(u',') + u"\r\n";
    }
    return text;
}

inline bool WriteCsv(const QString& path, const QList<QVariantList>& rows, bool gbk)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = CsvText(rows);
    return f.write(gbk ? ToGbk(text) : text.toUtf8()) >= 0;
}

} // namespace importtest
