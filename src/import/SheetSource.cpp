#include "import/SheetSource.h"

#include "data/DbError.h"
#include "data/Gbk.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cmath>

#include <freexl.h>
#include <minizip/unzip.h>

using namespace Qt::Literals::StringLiterals;

namespace import {

namespace {

AppError NotAWorkbook(const QString& path)
{
    return AppError(u"无法读取Excel文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

AppError NoSuchSheet(const QString& name)
{
    return AppError(u"数据表(Sheet)“%1”不存在！"_s.arg(name));
}

bool RowHasText(const QStringList& row)
{
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty())
            return true;
    return false;
}

// ---- .csv: one sheet, named after the file ----

class CsvWorkbook final : public SheetSource {
public:
    CsvWorkbook(const QString& path, QByteArray bytes) : m_name(QFileInfo(path).completeBaseName())
    {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        // Shops save lists from Chinese spreadsheets in GBK as often as in UTF-8.
        if (utf8.hasError())
            text = FromGbk(bytes);
        m_rows = parse(text);
    }
    QStringList sheetNames() const override { return {m_name}; }
    SheetTable readSheet(const QString& name) const override
    {
        if (name.compare(m_name, Qt::CaseInsensitive) != 0)
            throw NoSuchSheet(name);
        return TableFromRows(m_rows);
    }

private:
    static QList<QStringList> parse(const QString& text)
    {
        QList<QStringList> rows;
        QStringList row;
        QString cell;
        bool quoted = false;
        bool any = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (quoted) {
                if (ch == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        cell += u'"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    cell += ch;
                }
                continue;
            }
            if (ch == u'"') {
                quoted = true;
                any = true;
            } else if (ch == u',') {
                row << cell;
                cell.clear();
                any = true;
            } else if (ch == u'\n' || ch == u'\r') {
                if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                row << cell;
                rows << row;
                row.clear();
                cell.clear();
                any = false;
            } else {
                cell += ch;
                any = true;
            }
        }
        if (any || !cell.isEmpty()) {
            row << cell;
            rows << row;
        }
        return rows;
    }

    QString m_name;
    QList<QStringList> m_rows;
};

// ---- .xls through freexl ----

class XlsWorkbook final : public SheetSource {
public:
    explicit XlsWorkbook(const QString& path) : m_path(path)
    {
        const void* handle = nullptr;
        const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
        // freexl wants its handle closed also when the open failed.
        m_holder.reset(handle);
        m_handle = handle;
        if (rc != FREEXL_OK)
            throw NotAWorkbook(path);
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            throw NotAWorkbook(path);
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
                throw NotAWorkbook(path);
            m_names << QString::fromUtf8(name);
        }
    }

    QStringList sheetNames() const override { return m_names; }
    SheetTable readSheet(const QString& name) const override
    {
        qsizetype index = -1;
        for (qsizetype i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            throw NoSuchSheet(name);
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK)
            throw NotAWorkbook(m_path);
        QList<QStringList> rows;
        for (unsigned int r = 0; r < rowCount; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK)
                    throw NotAWorkbook(m_path);
                row << cellText(value);
            }
            rows << row;
        }
        return TableFromRows(rows);
    }

private:
    static QString cellText(const FreeXL_CellValue& value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT: return QString::number(value.value.int_value);
        case FREEXL_CELL_DOUBLE: return NumberCellText(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return QString::fromUtf8(value.value.text_value);
        default: return {};
        }
    }

    struct Close {
        void operator()(const void* handle) const { freexl_close(handle); }
    };
    QString m_path;
    // Members, so that the handle is closed also when the constructor throws.
    std::unique_ptr<const void, Close> m_holder;
    const void* m_handle = nullptr;
    QStringList m_names;
};

// ---- .xlsx: the zip's XML parts, read with Qt ----

// No part of a workbook a shop keeps comes near this; a bigger one is a broken or hostile file.
constexpr qint64 MaxPartBytes = 256LL * 1024 * 1024;

class XlsxWorkbook final : public SheetSource {
public:
    explicit XlsxWorkbook(const QString& path) : m_path(path)
    {
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        m_holder.reset(m_zip);
        if (!m_zip)
            throw NotAWorkbook(path);
        readWorkbook();
        readSharedStrings();
        readStyles();
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const auto& s : m_sheets)
            names << s.name;
        return names;
    }

    SheetTable readSheet(const QString& name) const override
    {
        for (const auto& s : m_sheets)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return TableFromRows(readRows(s.part));
        throw NoSuchSheet(name);
    }

private:
    struct SheetPart {
        QString name;
        QString part;
    };

    QByteArray part(const QString& name, bool required = true) const
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 0) != UNZ_OK) {
            if (required)
                throw NotAWorkbook(m_path);
            return {};
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > quint64(MaxPartBytes) || unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw NotAWorkbook(m_path);
        QByteArray bytes;
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, n);
            if (bytes.size() > MaxPartBytes)
                break;
        }
        unzCloseCurrentFile(m_zip);
        if (n < 0 || bytes.size() > MaxPartBytes)
            throw NotAWorkbook(m_path);
        return bytes;
    }

    void checkXml(const QXmlStreamReader& xml) const
    {
        if (xml.hasError())
            throw NotAWorkbook(m_path);
    }

    void readWorkbook()
    {
        QHash<QString, QString> targets;
        QXmlStreamReader rels(part(u"xl/_rels/workbook.xml.rels"_s));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship")
                targets.insert(rels.attributes().value(u"Id"_s).toString(),
                               rels.attributes().value(u"Target"_s).toString());
        }
        checkXml(rels);
        QXmlStreamReader xml(part(u"xl/workbook.xml"_s));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(u"date1904"_s);
                m_base1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const auto& a : xml.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                QString target = targets.value(id);
                if (target.startsWith(u'/'))
                    target = target.mid(1);
                else
                    target = u"xl/"_s + target;
                m_sheets.append(SheetPart{xml.attributes().value(u"name"_s).toString(), target});
            }
        }
        checkXml(xml);
    }

    void readSharedStrings()
    {
        QXmlStreamReader xml(part(u"xl/sharedStrings.xml"_s, false));
        QString current;
        bool inSi = false;
        bool inPhonetic = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"si") {
                    inSi = true;
                    current.clear();
                } else if (xml.name() == u"rPh") {
                    inPhonetic = true;
                } else if (xml.name() == u"t" && inSi && !inPhonetic) {
                    current += xml.readElementText();
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si") {
                    m_strings << current;
                    inSi = false;
                } else if (xml.name() == u"rPh") {
                    inPhonetic = false;
                }
            }
        }
        if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !m_strings.isEmpty())
            checkXml(xml);
    }

    // Which cell styles show a date: the built-in date formats and custom formats that hold a
    // day, month or year field outside quotes.
    void readStyles()
    {
        QXmlStreamReader xml(part(u"xl/styles.xml"_s, false));
        QSet<int> dateFormats{14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 30, 36, 45, 46, 47, 50, 57};
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"numFmt") {
                    if (isDateFormat(xml.attributes().value(u"formatCode"_s).toString()))
                        dateFormats.insert(xml.attributes().value(u"numFmtId"_s).toInt());
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (xml.name() == u"xf" && inCellXfs) {
                    m_dateStyles << dateFormats.contains(xml.attributes().value(u"numFmtId"_s).toInt());
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
    }

    static bool isDateFormat(const QString& code)
    {
        bool quoted = false;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar ch = code[i];
            if (ch == u'"')
                quoted = !quoted;
            else if (ch == u'\\' || ch == u'_')
                ++i;
            else if (ch == u'[')
                while (i < code.size() && code[i] != u']')
                    ++i;
            else if (!quoted && (ch.toLower() == u'y' || ch.toLower() == u'd'))
                return true;
        }
        return false;
    }

    static int columnOf(QStringView reference)
    {
        int column = 0;
        for (const QChar ch : reference) {
            if (!ch.isLetter())
                break;
            column = column * 26 + (ch.toUpper().unicode() - u'A' + 1);
        }
        return column - 1;
    }

    QList<QStringList> readRows(const QString& partName) const
    {
        QXmlStreamReader xml(part(partName));
        QList<QStringList> rows;
        QStringList row;
        int column = 0;
        QString type;
        int style = 0;
        QString value;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"row") {
                    const int number = xml.attributes().value(u"r"_s).toInt();
                    while (number > 0 && rows.size() < number - 1 && rows.size() < 1048576)
                        rows << QStringList();
                    row.clear();
                    column = 0;
                } else if (xml.name() == u"c") {
                    const auto ref = xml.attributes().value(u"r"_s);
                    if (!ref.isEmpty())
                        column = columnOf(ref);
                    type = xml.attributes().value(u"t"_s).toString();
                    style = xml.attributes().value(u"s"_s).toInt();
                    value.clear();
                } else if (xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.name() == u"t") {
                    value += xml.readElementText();
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"c") {
                    if (column < 0 || column > 16383)
                        throw NotAWorkbook(m_path);
                    while (row.size() <= column)
                        row << QString();
                    row[column] = cellText(type, style, value);
                    ++column;
                } else if (xml.name() == u"row") {
                    rows << row;
                }
            }
        }
        checkXml(xml);
        return rows;
    }

    QString cellText(const QString& type, int style, const QString& value) const
    {
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                throw NotAWorkbook(m_path);
            return m_strings[index];
        }
        if (type == u"b")
            return value == u"1" ? u"TRUE"_s : u"FALSE"_s;
        if (type == u"str" || type == u"inlineStr" || type == u"e" || type == u"d")
            return value;
        if (value.isEmpty())
            return {};
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style])
            return SerialDateText(number, m_base1904);
        return NumberCellText(number);
    }

    struct Close {
        void operator()(unzFile zip) const { unzClose(zip); }
    };
    QString m_path;
    std::unique_ptr<std::remove_pointer_t<unzFile>, Close> m_holder;
    unzFile m_zip = nullptr;
    QList<SheetPart> m_sheets;
    QStringList m_strings;
    QList<bool> m_dateStyles;
    bool m_base1904 = false;
};

} // namespace

qsizetype SheetTable::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString NumberCellText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString SerialDateText(double serial, bool base1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return NumberCellText(serial);
    const QDate base = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const auto days = static_cast<qint64>(std::floor(serial));
    const auto seconds = static_cast<int>(std::llround((serial - double(days)) * 86400.0));
    const QDate date = base.addDays(days + seconds / 86400);
    if (seconds % 86400 == 0)
        return date.toString(u"yyyy-MM-dd"_s);
    return date.toString(u"yyyy-MM-dd"_s) + u' ' + QTime(0, 0).addSecs(seconds % 86400).toString(u"HH:mm:ss"_s);
}

SheetTable TableFromRows(QList<QStringList> rows)
{
    SheetTable table;
    if (rows.isEmpty())
        return table;
    table.columns = rows.takeFirst();
    qsizetype width = table.columns.size();
    for (const QStringList& row : std::as_const(rows))
        if (RowHasText(row))
            width = std::max(width, row.size());
    while (table.columns.size() < width)
        table.columns << QString();
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        table.columns[i] = table.columns[i].trimmed();
        if (table.columns[i].isEmpty())
            table.columns[i] = u"F%1"_s.arg(i + 1);
    }
    for (QStringList& row : rows) {
        if (!RowHasText(row))
            continue;
        while (row.size() < width)
            row << QString();
        table.rows << row;
    }
    return table;
}

std::unique_ptr<SheetSource> OpenWorkbook(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw AppError(u"您要导入的数据不存在！"_s);
    const QString suffix = info.suffix().toLower();
    if (suffix == u"xls")
        return std::make_unique<XlsWorkbook>(path);
    if (suffix == u"xlsx")
        return std::make_unique<XlsxWorkbook>(path);
    if (suffix == u"csv") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPartBytes)
            throw NotAWorkbook(path);
        return std::make_unique<CsvWorkbook>(path, file.readAll());
    }
    throw NotAWorkbook(path);
}

} // namespace import
