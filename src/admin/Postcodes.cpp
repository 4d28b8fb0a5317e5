/*
 * Searches the postcode table zip and adds rows to it from a CSV file. The list of four column
 * names serves both as the choice of sort columns and as the heading expected in a file, and its
 * order is also that of the selected and imported fields. An import decodes the bytes, splits them
 * into lines and fields, and parses the whole file before the first insert, so a malformed line
 * throws with nothing written.
 */
#include "admin/Postcodes.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

// One CSV line's fields: commas separate, double quotes enclose a field, "" is a quote inside one.
QStringList csvFields(const QString& line)
{
    // Splits in one pass with a flag for being inside quotes: "a ""b""",c gives the two fields a
    // "b" and c. Fields are trimmed, including blanks that stood inside the quotes.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field.trimmed());
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it, so it is added here; a line ending in a comma thus
    // yields an empty last field.
    fields.append(field.trimmed());
    return fields;
}

QString decoded(const QByteArray& bytes)
{
    // UTF-8 is tried first because GBK text rarely passes as valid UTF-8; on an error the whole
    // content is decoded again as GBK.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = FromGbk(bytes);
    // A byte order mark left in place would stick to the first field and keep the heading from
    // being recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

const QStringList& ZipColumns()
{
    static const QStringList columns{u"省"_s, u"地区"_s, u"区号"_s, u"邮编"_s};
    return columns;
}

QList<ZipRow> FindZipRows(Db& ref, const QString& key, ZipSort sort)
{
    QString sql = u"SELECT 省, 地区, 区号, 邮编 FROM zip"_s;
    QVariantList params;
    const QString k = key.trimmed();
    if (!k.isEmpty()) {
        sql += u" WHERE 省 LIKE ? ESCAPE '\\' OR 地区 LIKE ? ESCAPE '\\' OR 区号 LIKE ? ESCAPE '\\'"
               " OR 邮编 LIKE ? ESCAPE '\\'"_s;
        // One pattern is bound four times, once for each placeholder, so a key may match in any
        // column.
        const QString pattern = LikeContains(k);
        params = {pattern, pattern, pattern, pattern};
    }
    // The column name comes from the fixed list, never from the caller's text.
    if (sort.column >= 0 && sort.column < ZipColumns().size())
        sql += u" ORDER BY %1 %2, id"_s.arg(ZipColumns()[sort.column], sort.descending ? u"DESC"_s : u"ASC"_s);
    else
        sql += u" ORDER BY id"_s;
    QList<ZipRow> rows;
    QSqlQuery q = ref.exec(sql, params);
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return rows;
}

int ImportZipCsv(Db& ref, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"无法读取文件：%1"_s.arg(QDir::toNativeSeparators(path)));
    const QStringList lines = decoded(file.readAll()).split(u'\n');

    QList<ZipRow> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = csvFields(line);
        // The number in the message counts from 1 and includes blank lines, so it agrees with a
        // text editor.
        if (f.size() != 4)
            throw AppError(u"第%1行不是“省,地区,区号,邮编”四列，没有导入任何数据。"_s.arg(i + 1));
        // The heading is recognised only before the first data row; the same four words further
        // down are imported as data.
        if (rows.isEmpty() && f == ZipColumns())
            continue; // the heading
        rows.append({f[0], f[1], f[2], f[3]});
    }

    int added = 0;
    Transaction tx(ref);
    for (const ZipRow& r : rows) {
        // The check runs inside the transaction and so sees rows added moments ago: a line
        // repeated in the file is inserted and counted once. IS also matches null with null, which
        // = would not.
        if (ref.exists(u"SELECT 1 FROM zip WHERE 省 IS ? AND 地区 IS ? AND 区号 IS ? AND 邮编 IS ?"_s,
                       {r.province, r.area, r.areaCode, r.postcode}))
            continue;
        ref.exec(u"INSERT INTO zip (省, 地区, 区号, 邮编) VALUES (?, ?, ?, ?)"_s,
                 {r.province, r.area, r.areaCode, r.postcode});
        ++added;
    }
    tx.commit();
    return added;
}
