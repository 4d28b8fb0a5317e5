#include "reports/engine/PreparedFile.h"

#include "common/OwnerFile.h"
#include "data/DbError.h"
#include "reports/engine/Report.h"
#include "reports/engine/SheetWriter.h"

#include <QImageReader>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

QJsonArray Rect(const QRectF& r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

QRectF RectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

QJsonObject ItemJson(const PageItem& item)
{
    QJsonObject o { { u"kind"_s, int(item.kind) }, { u"rect"_s, Rect(item.rect) } };
    if (!item.name.isEmpty())
        o[u"name"_s] = item.name;
    if (item.kind == PageItem::Kind::Line)
        o[u"line"_s] = QJsonArray { item.line.x1(), item.line.y1(), item.line.x2(), item.line.y2() };
    if (!item.text.isEmpty())
        o[u"text"_s] = item.text;
    QJsonArray lines;
    for (const TextLine& l : item.lines)
        lines.append(QJsonArray { l.text, l.origin.x(), l.origin.y() });
    if (!lines.isEmpty())
        o[u"lines"_s] = lines;
    o[u"font"_s] = QJsonObject { { u"family"_s, item.font.family }, { u"size"_s, item.font.size },
        { u"bold"_s, item.font.bold }, { u"italic"_s, item.font.italic }, { u"underline"_s, item.font.underline } };
    o[u"color"_s] = item.color.name(QColor::HexArgb);
    if (item.fill.isValid())
        o[u"fill"_s] = item.fill.name(QColor::HexArgb);
    o[u"frame"_s] = int(item.frame);
    o[u"lineWidth"_s] = item.lineWidth;
    o[u"lineStyle"_s] = int(item.lineStyle);
    QJsonArray bars;
    for (const QRectF& b : item.bars)
        bars.append(Rect(b));
    if (!bars.isEmpty())
        o[u"bars"_s] = bars;
    if (!item.image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        item.image.save(&buffer, "PNG");
        o[u"image"_s] = QString::fromLatin1(png.toBase64());
        o[u"keepAspect"_s] = item.keepAspect;
    }
    return o;
}

PageItem ItemOf(const QJsonObject& o, qint64& pixels)
{
    PageItem item;
    const int kind = o[u"kind"_s].toInt(-1);
    if (kind < 0 || kind > int(PageItem::Kind::Picture))
        throw std::runtime_error("kind");
    item.kind = PageItem::Kind(kind);
    item.name = o[u"name"_s].toString();
    item.rect = RectOf(o[u"rect"_s]);
    const QJsonArray line = o[u"line"_s].toArray();
    if (line.size() == 4)
        item.line = QLineF(line[0].toDouble(), line[1].toDouble(), line[2].toDouble(), line[3].toDouble());
    item.text = o[u"text"_s].toString();
    for (const QJsonValue& v : o[u"lines"_s].toArray()) {
        const QJsonArray l = v.toArray();
        item.lines.append({ l.at(0).toString(), QPointF(l.at(1).toDouble(), l.at(2).toDouble()) });
    }
    const QJsonObject font = o[u"font"_s].toObject();
    item.font = { font[u"family"_s].toString(), font[u"size"_s].toDouble(10), font[u"bold"_s].toBool(),
        font[u"italic"_s].toBool(), font[u"underline"_s].toBool() };
    if (item.font.size <= 0 || item.font.size > 500)
        item.font.size = 10;
    item.color = QColor::fromString(o[u"color"_s].toString(u"#ff000000"_s));
    if (o.contains(u"fill"_s))
        item.fill = QColor::fromString(o[u"fill"_s].toString());
    item.frame = unsigned(o[u"frame"_s].toInt()) & FrameAll;
    item.lineWidth = std::clamp(o[u"lineWidth"_s].toDouble(0.2), 0.0, 20.0);
    item.lineStyle = LineStyle(std::clamp(o[u"lineStyle"_s].toInt(), 0, int(LineStyle::Dot)));
    for (const QJsonValue& v : o[u"bars"_s].toArray())
        item.bars.append(RectOf(v));
    if (o.contains(u"image"_s)) {
        const QByteArray png = QByteArray::fromBase64(o[u"image"_s].toString().toLatin1());
        QImage image;
        QBuffer buffer(const_cast<QByteArray*>(&png));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        // The size is read before the pixels: a picture too large is refused before it is decoded.
        const QSize size = reader.size();
        pixels += qint64(size.width()) * size.height();
        if (!size.isValid() || pixels > MaxTemplatePicturePixels)
            throw std::runtime_error("image");
        item.image = reader.read();
        item.keepAspect = o[u"keepAspect"_s].toBool(true);
    }
    return item;
}

} // namespace

void SavePrepared(const PreparedReport& report, const QString& path)
{
    QJsonArray pages;
    for (const PreparedPage& page : report.pages) {
        QJsonArray items;
        for (const PageItem& item : page.items)
            items.append(ItemJson(item));
        pages.append(QJsonObject { { u"width"_s, page.size.width() }, { u"height"_s, page.size.height() },
            { u"items"_s, items } });
    }
    const QJsonObject root { { u"format"_s, QString::fromUtf16(PreparedFormat) }, { u"version"_s, 1 },
        { u"title"_s, report.title }, { u"pages"_s, pages } };
    if (!WriteOwnerFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        throw CannotWrite(path);
}

PreparedReport LoadPrepared(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString foreign = u"%1 不是本系统保存的报表文件，无法打开。"_s.arg(shown);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError(u"无法读取报表文件：%1"_s.arg(shown));
    if (file.size() > 512 * 1024 * 1024)
        throw AppError(foreign);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || root[u"format"_s].toString() != QString::fromUtf16(PreparedFormat))
        throw AppError(foreign);
    PreparedReport report;
    report.title = root[u"title"_s].toString();
    const QJsonArray pages = root[u"pages"_s].toArray();
    if (pages.size() > MaxReportPages)
        throw AppError(foreign);
    qint64 pixels = 0;
    try {
        for (const QJsonValue& v : pages) {
            const QJsonObject p = v.toObject();
            PreparedPage page;
            page.size = QSizeF(p[u"width"_s].toDouble(), p[u"height"_s].toDouble());
            if (!(page.size.width() > 0 && page.size.height() > 0 && page.size.width() <= MaxPageSideMm
                    && page.size.height() <= MaxPageSideMm))
                throw std::runtime_error("page");
            for (const QJsonValue& item : p[u"items"_s].toArray())
                page.items.append(ItemOf(item.toObject(), pixels));
            report.pages.append(std::move(page));
        }
    } catch (const std::runtime_error&) {
        throw AppError(foreign);
    }
    return report;
}

} // namespace report
