/*
 * Turns the first sheet of an xlsx file back into rows of shown text and cell types. ReadSheet has
 * Part pull two XML parts out of the zip, StyleFormats turns the styles into format codes indexed
 * by style number, and one walk over the sheet fills the rows. A cell's start tag fixes its column
 * and type; the value or text element inside it is then stored there, numbers passing through
 * Shown first.
 */
#include "SheetReader.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QXmlStreamReader>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Empty when unzip cannot start, outlasts the default wait or exits with an error; -p writes the
// part's bare bytes to standard output.
QByteArray Part(const QString& path, const QString& part)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, path, part});
    if (!unzip.waitForFinished() || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// The number format code of each cell style (the index a cell's s attribute names).
QStringList StyleFormats(const QByteArray& styles)
{
    // Built-in formats have an id but no numFmt element, so these are seeded; an id neither seeded
    // nor declared reads as General.
    QMap<int, QString> codes{{0, u"General"_s}, {1, u"0"_s}, {2, u"0.00"_s}, {14, u"m/d/yyyy"_s},
                             {22, u"m/d/yyyy h:mm"_s}};
    QStringList formats;
    QXmlStreamReader xml(styles);
    // cellStyleXfs holds xf elements too, and counting those would shift the indexes that cells
    // refer to.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"numFmt")
            codes[xml.attributes().value(u"numFmtId"_s).toInt()] = xml.attributes().value(u"formatCode"_s).toString();
        else if (xml.name() == u"cellXfs")
            inCellXfs = true;
        else if (inCellXfs && xml.name() == u"xf")
            formats << codes.value(xml.attributes().value(u"numFmtId"_s).toInt(), u"General"_s);
    }
    return formats;
}

// A stored number as its format shows it.
QString Shown(const QString& value, const QString& format)
{
    const double v = value.toDouble();
    if (format == u"0.00")
        return QString::number(v, 'f', 2);
    // 45292.5 shows as 2024-01-01 12:00:00. Rounding to whole seconds absorbs day fractions that a
    // double cannot hold exactly.
    if (format.contains(u"yy"_s)) {
        // Day numbers of the 1900 system count from 1899-12-30 for every date after February 1900.
        const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(std::llround(v * 86400)));
        return format.contains(u"h"_s) ? at.toString(u"yyyy-MM-dd HH:mm:ss"_s) : at.date().toString(u"yyyy-MM-dd"_s);
    }
    return value;
}

} // namespace

Sheet ReadSheet(const QString& path)
{
    const QByteArray data = Part(path, u"xl/worksheets/sheet1.xml"_s);
    if (data.isEmpty())
        return {};
    const QStringList formats = StyleFormats(Part(path, u"xl/styles.xml"_s));
    Sheet sheet;
    QXmlStreamReader xml(data);
    int column = -1;
    QString type;
    const auto put = [&sheet, &column](const QString& text, const QString& kind) {
        QStringList& row = sheet.rows.last();
        QStringList& types = sheet.types.last();
        // Both lists are padded up to the column, so a row's texts and types keep the same length.
        while (row.size() <= column)
            row.append(QString());
        while (types.size() <= column)
            types.append(QString());
        row[column] = text;
        types[column] = kind;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            sheet.rows.append(QStringList{});
            sheet.types.append(QStringList{});
        } else if (xml.name() == u"c") {
            const QString ref = xml.attributes().value(u"r"_s).toString();
            // The letters are a base-26 number with A as 1: AB7 gives 1 * 26 + 2 = 28, then 27
            // once zero-based. A cell without a reference ends at -1 and is skipped below.
            column = 0;
            for (QChar ch : ref)
                if (ch.isLetter())
                    column = column * 26 + (ch.unicode() - 'A' + 1);
            --column;
            const QString t = xml.attributes().value(u"t"_s).toString();
            const int style = xml.attributes().value(u"s"_s).toInt();
            type = t == u"inlineStr" || t == u"s" || t == u"str" ? u"text"_s : formats.value(style, u"General"_s);
        } else if (xml.name() == u"f") {
            sheet.anyFormula = true;
        } else if (xml.name() == u"v" && column >= 0 && type != u"text") {
            put(Shown(xml.readElementText(), type), type);
        } else if (xml.name() == u"t" && column >= 0) {
            put(xml.readElementText(), u"text"_s);
        }
    }
    return sheet;
}
