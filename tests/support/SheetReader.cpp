#include "SheetReader.h"

#include <QProcess>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

Sheet ReadSheet(const QString& path)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, path, u"xl/worksheets/sheet1.xml"_s});
    if (!unzip.waitForFinished() || unzip.exitCode() != 0)
        return {};
    Sheet sheet;
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    int column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            sheet.rows.append(QStringList{});
        } else if (xml.name() == u"c") {
            const QString ref = xml.attributes().value(u"r"_s).toString();
            column = 0;
            for (QChar ch : ref)
                if (ch.isLetter())
                    column = column * 26 + (ch.unicode() - 'A' + 1);
            --column;
            if (xml.attributes().value(u"t"_s) != u"inlineStr" && xml.attributes().value(u"t"_s) != u"s")
                sheet.onlyText = false;
        } else if (xml.name() == u"f" || xml.name() == u"v") {
            sheet.onlyText = false;
        } else if (xml.name() == u"t" && column >= 0) {
            QStringList& row = sheet.rows.last();
            while (row.size() <= column)
                row.append(QString());
            row[column] = xml.readElementText();
        }
    }
    return sheet;
}
