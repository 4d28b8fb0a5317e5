#include "import/SheetSource.h"

#include "data/DbError.h"
#include "common/ReaderCopy.h"

#include <QDataStream>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include <freexl.h>
#include <minizip/unzip.h>

using namespace Qt::Literals::StringLiterals;

namespace import {

namespace {

// What a sheet may cost, checked while it is read, so that nothing past a bound is ever held. A
// shop's customer or goods list has a few thousand rows of a dozen or two columns; the bounds lie far
// beyond that: 100 000 rows, 256 columns (all an .xls sheet can have), two million cells (rows ×
// used columns: 100 000 rows of 20 columns), a cell as long as a spreadsheet cell can be. A file
// past them is a broken or a hostile one.
constexpr qsizetype MaxRows = 100000;
constexpr qsizetype MaxColumns = 256;
constexpr qsizetype MaxCells = 2000000;
constexpr qsizetype MaxCellChars = 32767;
// Shared strings are the distinct texts of a workbook's cells, held while its sheets are read.
constexpr qsizetype MaxSharedStrings = 1000000;
// An .xls is read whole, every sheet of it, when it is opened: 40 000 empty sheets take 17 s. A
// shop's workbook has a few.
constexpr qsizetype MaxSheets = 1000;
constexpr qsizetype MaxSharedChars = 16000000;
// An .xlsx part unpacked, or a .csv file: read in pieces, so its size costs time, not memory. The
// list of sheets, their relations and the styles of a workbook take kilobytes.
constexpr qint64 MaxPartBytes = 256LL * 1024 * 1024;
constexpr qint64 MaxSmallPartBytes = 16LL * 1024 * 1024;
// The XML reader holds a whole text or tag at once: none in a workbook is longer than a cell's text
// written out, far below this.
constexpr qint64 MaxRunBytes = 1024 * 1024;
// Excel's own limit on the cell formats of a workbook; a style past it is read as no date.
constexpr qsizetype MaxStyles = 65536;

AppError NotAWorkbook(const QString& path)
{
    return AppError(u"无法读取Excel文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

// A workbook refused for what it would cost, or for a line that cannot be read: the reason says which.
AppError Unreadable(const QString& path, const QString& reason)
{
    return AppError(u"无法读取Excel文件：%1\n%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

QString CellTooLong() { return u"单元格超过%1个字符"_s.arg(MaxCellChars); }
QString TooManyCells() { return u"工作表超过%1个单元格（行数×列数）"_s.arg(MaxCells); }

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

// A sheet's table, taken one row at a time as the file is read: the first row with text gives the
// names, rows without text are left out, and the bounds are checked at every row, so that a sheet is refused
// before it costs more than they allow. Rows are kept as read (a row of the .xlsx ends at its last
// cell with a value) and padded only at the end, to a width the bounds allow.
class TableBuilder {
public:
    explicit TableBuilder(QString path) : m_path(std::move(path)) {}

    void add(QStringList row)
    {
        if (row.size() > MaxColumns)
            throw Unreadable(m_path, u"工作表超过%1列"_s.arg(MaxColumns));
        if (!m_header) {
            // Lines above the titles (often one left empty) name nothing: the first line with text does.
            if (!RowHasText(row))
                return;
            m_header = true;
            m_table.columns = std::move(row);
            m_width = m_table.columns.size();
            return;
        }
        if (!RowHasText(row))
            return;
        if (m_table.rows.size() >= MaxRows)
            throw Unreadable(m_path, u"工作表超过%1行"_s.arg(MaxRows));
        m_width = std::max(m_width, row.size());
        if ((m_table.rows.size() + 1) * m_width > MaxCells)
            throw Unreadable(m_path, TooManyCells());
        row.squeeze(); // held to the end: without the room it grew into
        m_table.rows.append(std::move(row));
    }

    SheetTable finish()
    {
        SheetTable table = std::move(m_table);
        while (table.columns.size() < m_width)
            table.columns << QString();
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            table.columns[i] = table.columns[i].trimmed();
            if (table.columns[i].isEmpty())
                table.columns[i] = u"F%1"_s.arg(i + 1);
        }
        for (QStringList& row : table.rows)
            while (row.size() < m_width)
                row << QString();
        return table;
    }

private:
    QString m_path;
    bool m_header = false;
    SheetTable m_table;
    qsizetype m_width = 0;
};

// ---- .csv: one sheet, named after the file ----

// Cells of a CSV text fed in pieces: a cell that begins with a quote runs to its closing quote (two
// quotes inside it are one), across lines too; a quote further on in a cell is an ordinary character,
// as spreadsheets read it. Lines are counted, so that a refusal names the line to look at.
class CsvParser {
public:
    CsvParser(TableBuilder& table, const QString& path) : m_table(table), m_path(path) {}

    void feed(QStringView text)
    {
        for (const QChar ch : text) {
            if (m_afterCr) {
                m_afterCr = false;
                if (ch == u'\n') {
                    ++m_line;
                    continue;
                }
            }
            if (m_state == Quoted) {
                if (ch == u'"')
                    m_state = QuoteInQuoted;
                else
                    append(ch);
                continue;
            }
            if (m_state == QuoteInQuoted) {
                m_state = Unquoted;
                if (ch == u'"') {
                    m_state = Quoted;
                    append(ch);
                    continue;
                }
            }
            if (ch == u',') {
                endCell();
            } else if (ch == u'\n' || ch == u'\r') {
                endCell();
                endRow();
                if (ch == u'\n')
                    ++m_line;
                else
                    m_afterCr = true;
            } else if (ch == u'"' && m_state == CellStart) {
                m_state = Quoted;
                m_cellLine = m_line;
                m_rowStarted = true;
            } else {
                m_state = Unquoted;
                append(ch);
            }
        }
    }

    void finish()
    {
        if (m_state == Quoted)
            throw Unreadable(m_path, u"第%1行的引号没有配对"_s.arg(m_cellLine));
        if (m_rowStarted) {
            endCell();
            endRow();
        }
    }

private:
    enum State { CellStart, Unquoted, Quoted, QuoteInQuoted };

    void append(QChar ch)
    {
        if (ch == u'\n' && m_state == Quoted)
            ++m_line;
        m_rowStarted = true;
        m_cell += ch;
        if (m_cell.size() > MaxCellChars) {
            // A quoted cell that runs on past the longest a cell can be has lost its closing quote.
            if (m_state == Quoted)
                throw Unreadable(m_path, u"第%1行的引号没有配对"_s.arg(m_cellLine));
            throw Unreadable(m_path, u"第%1行的%2"_s.arg(m_line).arg(CellTooLong()));
        }
    }

    void endCell()
    {
        m_row << m_cell;
        m_cell.clear();
        m_state = CellStart;
        m_rowStarted = true;
        if (m_row.size() > MaxColumns)
            throw Unreadable(m_path, u"第%1行超过%2列"_s.arg(m_line).arg(MaxColumns));
    }

    void endRow()
    {
        m_table.add(std::move(m_row));
        m_row = QStringList();
        m_rowStarted = false;
    }

    TableBuilder& m_table;
    const QString& m_path;
    QStringList m_row;
    QString m_cell;
    State m_state = CellStart;
    bool m_rowStarted = false;
    bool m_afterCr = false;
    qsizetype m_line = 1;
    qsizetype m_cellLine = 1;
};

class CsvWorkbook final : public SheetSource {
public:
    explicit CsvWorkbook(const QString& path) : m_path(path), m_name(QFileInfo(path).completeBaseName())
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw NotAWorkbook(path);
        if (file.size() > MaxPartBytes)
            throw Unreadable(path, u"文件超过%1MB"_s.arg(MaxPartBytes / (1024 * 1024)));
        m_encoding = encodingOf(file);
    }

    QStringList sheetNames() const override { return {m_name}; }

    SheetTable readSheet(const QString& name) const override
    {
        if (name.compare(m_name, Qt::CaseInsensitive) != 0)
            throw NoSuchSheet(name);
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            throw NotAWorkbook(m_path);
        skipBom(file);
        QStringDecoder decoder(m_encoding == Encoding::Utf8 ? "UTF-8" : "GBK");
        TableBuilder table(m_path);
        CsvParser parser(table, m_path);
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(ChunkBytes);
            if (chunk.isEmpty())
                throw NotAWorkbook(m_path);
            const QString text = decoder.decode(chunk);
            parser.feed(text);
        }
        parser.finish();
        return table.finish();
    }

private:
    enum class Encoding { Utf8, Gbk };
    static constexpr qint64 ChunkBytes = 65536;

    static void skipBom(QFile& file)
    {
        if (file.peek(3) == "\xEF\xBB\xBF")
            file.read(3);
    }

    // Shops save lists from Chinese spreadsheets in GBK as often as in UTF-8: a file that is not
    // UTF-8 throughout is read as GBK. One that is neither has a broken line; the later of the lines
    // where each reading breaks is where the file itself breaks (the other reading broke sooner
    // because it is the wrong one). Lines end at a line feed, which is no part of a character in
    // either encoding.
    Encoding encodingOf(QFile& file) const
    {
        skipBom(file);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QStringDecoder gbk("GBK");
        qsizetype line = 1;
        qsizetype utf8Broken = 0;
        qsizetype gbkBroken = 0;
        const auto broken = [](QStringDecoder& decoder, QByteArrayView piece) {
            const QString text = decoder.decode(piece);
            return decoder.hasError();
        };
        const auto check = [&](QByteArrayView piece) {
            if (!utf8Broken && broken(utf8, piece))
                utf8Broken = line;
            if (!gbkBroken && broken(gbk, piece))
                gbkBroken = line;
        };
        while (!file.atEnd() && !(utf8Broken && gbkBroken)) {
            const QByteArray chunk = file.read(ChunkBytes);
            if (chunk.isEmpty())
                throw NotAWorkbook(m_path);
            qsizetype from = 0;
            for (qsizetype end = chunk.indexOf('\n'); end >= 0; end = chunk.indexOf('\n', from)) {
                check(QByteArrayView(chunk).sliced(from, end + 1 - from));
                from = end + 1;
                ++line;
            }
            check(QByteArrayView(chunk).sliced(from));
        }
        // A character cut off by the end of the file.
        check("\n");
        if (!utf8Broken)
            return Encoding::Utf8;
        if (!gbkBroken)
            return Encoding::Gbk;
        throw Unreadable(m_path, u"第%1行的文字不是有效的UTF-8或GBK编码"_s.arg(std::max(utf8Broken, gbkBroken)));
    }

    QString m_path;
    QString m_name;
    Encoding m_encoding = Encoding::Utf8;
};

// ---- .xls through freexl ----

// The cells freexl will set aside for an .xls, counted from the file before freexl sees it: freexl sets
// aside room for every cell of every sheet (16 bytes each) as it opens the workbook, so a tiny file
// declaring 65 536 × 256, or holding one cell there, would cost 256 MB before any of our bounds could
// look at it. What counts is what freexl will reserve, not what the file says: the file is a compound
// document (sectors chained by its allocation table) holding the stream "Workbook" (or "Book" of older
// versions), a run of BIFF records, and both are read as freexl reads them. Answers the cells of all
// sheets and of the largest, or nothing when the file cannot be read so far.
class CompoundFile {
public:
    CompoundFile(const uchar* data, qint64 size) : m_data(data), m_size(size) {}

    struct ReservedCells {
        qint64 total = 0;        // all sheets together
        qint64 largestSheet = 0; // the most of one sheet
        qint64 sheets = 0;
        qint64 sharedStrings = 0; // as the workbook states their number: freexl sets aside room for each
        // One sheet is at most 2^32 × 2^16 cells; the sum stops far past any bound instead of wrapping.
        void add(qint64 sheet) { total = std::min(total + sheet, qint64(1) << 62); }
    };

    std::optional<ReservedCells> reservedCells()
    {
        static const uchar signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (m_size < 512 || std::memcmp(m_data, signature, sizeof signature) != 0)
            return std::nullopt;
        const quint16 shift = u16(0x1E);
        if (shift != 9 && shift != 12)
            return std::nullopt;
        m_sectorSize = 1 << shift;
        // The header fills the first sector: sector n starts at (n + 1) × the sector size.
        m_sectors = m_size / m_sectorSize - 1;
        if (!readFatSectors())
            return std::nullopt;
        Stream directory;
        directory.unit = m_sectorSize;
        if (!chain(u32(0x30), m_fatSectors, false, &directory.sectors))
            return std::nullopt;
        directory.size = qint64(directory.sectors.size()) * m_sectorSize;
        // The stream is found as freexl finds it, so that what is counted is what freexl reads: among
        // the entries of the directory's first sector only, by name alone (whatever the entry's type),
        // the first "Workbook" or "Book"; the root entry (it holds the small streams) is the last
        // "Root Entry" before it.
        Stream root, book;
        root.unit = book.unit = m_sectorSize;
        bool haveRoot = false, haveBook = false;
        quint32 bookStart = 0;
        for (qint64 at = 0; at + 128 <= m_sectorSize && !haveBook; at += 128) {
            uchar entry[128];
            if (!read(directory, at, entry, 128))
                return std::nullopt;
            const quint32 start = le32(entry + 0x74);
            const qint64 length = le32(entry + 0x78);
            const int nameBytes = std::min<int>(le16(entry + 0x40), 64);
            QString name;
            for (int i = 0; i + 1 < nameBytes; i += 2) {
                const char16_t c = char16_t(le16(entry + i));
                if (!c)
                    break;
                name += QChar(c);
            }
            if (name == u"Root Entry"_s) {
                root.sectors.clear();
                haveRoot = chain(start, m_fatSectors, false, &root.sectors);
                root.size = length;
            } else if (name == u"Workbook"_s || name == u"Book"_s) {
                haveBook = true;
                book.size = length;
                bookStart = start;
            }
        }
        if (!haveBook)
            return std::nullopt;
        if (book.size < qint64(u32(0x38))) {
            // A small stream: mini sectors of 64 bytes inside the root entry's stream.
            if (!haveRoot)
                return std::nullopt;
            QList<quint32> miniFat;
            if (!chain(u32(0x3C), m_fatSectors, false, &miniFat))
                return std::nullopt;
            book.parent = &root;
            book.unit = 64;
            m_miniFat = miniFat;
            if (!chain(bookStart, {}, true, &book.sectors))
                return std::nullopt;
        } else if (!chain(bookStart, m_fatSectors, false, &book.sectors)) {
            return std::nullopt;
        }
        if (root.size > qint64(root.sectors.size()) * m_sectorSize
            || book.size > qint64(book.sectors.size()) * book.unit)
            return std::nullopt;
        return reservedCells(book);
    }

private:
    struct Stream {
        QList<quint32> sectors;
        qint64 size = 0;
        int unit = 512;                 // bytes per sector: the file's, or 64 in the mini stream
        const Stream* parent = nullptr; // the root entry's stream, for a small stream
    };

    static quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
    static quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
    quint16 u16(qint64 at) const { return le16(m_data + at); }
    quint32 u32(qint64 at) const { return le32(m_data + at); }

    // Where a sector of the file starts, or -1 past its end.
    qint64 sectorOffset(quint32 sector) const
    {
        const qint64 at = (qint64(sector) + 1) * m_sectorSize;
        return qint64(sector) < m_sectors && at + m_sectorSize <= m_size ? at : -1;
    }

    bool readFatSectors()
    {
        const quint32 count = u32(0x2C);
        if (count > m_sectors)
            return false;
        for (int i = 0; i < 109 && quint32(m_fatSectors.size()) < count; ++i)
            m_fatSectors << u32(0x4C + 4 * i);
        // Further sectors of the table are listed in a chain of sectors of their own.
        quint32 next = u32(0x44);
        const int perSector = m_sectorSize / 4 - 1;
        for (qint64 hops = 0; quint32(m_fatSectors.size()) < count; ++hops) {
            const qint64 at = sectorOffset(next);
            if (at < 0 || hops > m_sectors)
                return false;
            for (int i = 0; i < perSector && quint32(m_fatSectors.size()) < count; ++i)
                m_fatSectors << u32(at + 4 * i);
            next = u32(at + 4 * perSector);
        }
        return true;
    }

    // The sectors of a chain from its first, through the file's table or (mini) the small streams'
    // table; a chain that leaves the table or runs longer than there are sectors is refused.
    bool chain(quint32 sector, const QList<quint32>& fat, bool mini, QList<quint32>* out) const
    {
        const QList<quint32>& table = mini ? m_miniFat : fat;
        const int perSector = m_sectorSize / 4;
        const qint64 limit = mini ? qint64(table.size()) * perSector : m_sectors;
        while (sector != 0xFFFFFFFE) { // end of chain
            if (qint64(out->size()) >= limit || qint64(sector) >= qint64(table.size()) * perSector)
                return false;
            out->append(sector);
            const qint64 at = sectorOffset(table[sector / perSector]);
            if (at < 0)
                return false;
            sector = u32(at + 4 * (sector % perSector));
        }
        return true;
    }

    bool read(const Stream& s, qint64 at, uchar* out, qint64 n) const
    {
        const int unit = s.unit;
        while (n > 0) {
            const qint64 index = at / unit;
            if (at < 0 || index >= s.sectors.size())
                return false;
            const qint64 within = at % unit;
            const qint64 take = std::min(n, unit - within);
            if (s.parent) {
                if (!read(*s.parent, qint64(s.sectors[index]) * unit + within, out, take))
                    return false;
            } else {
                const qint64 base = sectorOffset(s.sectors[index]);
                if (base < 0)
                    return false;
                std::memcpy(out, m_data + base + within, size_t(take));
            }
            out += take;
            at += take;
            n -= take;
        }
        return true;
    }

    // The cells freexl sets aside for the workbook, walking its records as freexl does. The stream is
    // a run of substreams, each opened by a BOF record: the workbook's own first (its BOF tells BIFF5
    // from BIFF8), then one per sheet, which the workbook's BOUNDSHEET records find by the offset of its
    // BOF. freexl sets aside rows × columns for every DIMENSION record, at the offsets its version
    // gives whatever the record's length says. A sheet without one gets the largest row and column of
    // its cell records, plus one each, when the whole stream is read; and that room is set aside for
    // whichever sheet freexl read last, so such a sheet is counted as the largest room any sheet has.
    std::optional<ReservedCells> reservedCells(const Stream& book) const
    {
        struct Substream {
            qint64 at = 0;
            bool declared = false;
            qint64 rows = 0; // the largest row and column of its cells, plus one
            qint64 columns = 0;
        };
        QList<Substream> substreams;
        QList<quint32> sheetOffsets;
        ReservedCells cells;
        int version = 0;
        std::vector<uchar> body;
        for (qint64 at = 0; at + 4 <= book.size;) {
            uchar head[4];
            if (!read(book, at, head, 4))
                return std::nullopt;
            const quint16 type = le16(head);
            const quint16 length = le16(head + 2);
            if (type == 0 && length == 0) // freexl takes this for the end of the stream
                break;
            body.resize(length);
            if (length && !read(book, at + 4, body.data(), length))
                return std::nullopt;
            const uchar* p = body.data();
            if (version == 0) {
                if (type != 0x0809 || length < 2 || (le16(p) != 0x0500 && le16(p) != 0x0600))
                    return std::nullopt;
                version = le16(p) == 0x0600 ? 8 : 5;
            }
            switch (type) {
            case 0x0809: // BOF
                substreams.append(Substream{at});
                break;
            case 0x0085: // BOUNDSHEET
                if (length < 4)
                    return std::nullopt;
                // Counted, not kept, past the bound: the workbook is refused for it anyway.
                if (++cells.sheets <= MaxSheets)
                    sheetOffsets.append(le32(p));
                break;
            case 0x00FC: // SST: the count of all texts, then of the distinct ones
                if (length < 8)
                    return std::nullopt;
                cells.sharedStrings = std::max<qint64>(cells.sharedStrings, le32(p + 4));
                break;
            case 0x0200: { // DIMENSION
                // A record too short for the fields read would leave freexl reading bytes of an earlier one.
                if (length < (version == 8 ? 12 : 8))
                    return std::nullopt;
                const qint64 rows = version == 8 ? qint64(le32(p + 4)) : qint64(le16(p + 2));
                const qint64 columns = version == 8 ? le16(p + 10) : le16(p + 6);
                cells.add(rows * columns);
                cells.largestSheet = std::max(cells.largestSheet, rows * columns);
                substreams.back().declared = true;
                break;
            }
            case 0x0006: case 0x0201: case 0x0203: case 0x0204: case 0x0205: // FORMULA BLANK NUMBER LABEL BOOLERR
            case 0x027E: case 0x00BD: case 0x00BE: case 0x00D6: case 0x00FD: { // RK MULRK MULBLANK RSTRING LABELSST
                if (length < 4)
                    return std::nullopt;
                Substream& s = substreams.back();
                s.rows = std::max<qint64>(s.rows, le16(p) + 1);
                s.columns = std::max<qint64>(s.columns, le16(p + 2) + 1);
                break;
            }
            default:
                break;
            }
            at += 4 + length;
        }
        // The largest room any sheet may end with, then one such room for every sheet without a
        // DIMENSION (also a sheet whose BOF is not found, or found by an earlier sheet already).
        qint64 largest = std::max<qint64>(cells.largestSheet, 1);
        for (const Substream& s : substreams)
            largest = std::max(largest, s.rows * s.columns);
        QHash<qint64, bool> declaredAt; // by the offset of its BOF
        for (const Substream& s : substreams)
            declaredAt.insert(s.at, s.declared);
        QSet<quint32> found;
        for (const quint32 offset : sheetOffsets) {
            const bool first = !found.contains(offset);
            found.insert(offset);
            if (!first || !declaredAt.value(offset, false)) {
                cells.add(largest);
                cells.largestSheet = largest;
            }
        }
        return cells;
    }

    const uchar* m_data;
    qint64 m_size;
    int m_sectorSize = 512;
    qint64 m_sectors = 0;
    QList<quint32> m_fatSectors;
    QList<quint32> m_miniFat;
};


class XlsWorkbook final : public SheetSource {
public:
    explicit XlsWorkbook(const QString& path) : m_path(path)
    {
        {
            QFile file(path);
            const uchar* data = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
            if (!data)
                throw NotAWorkbook(path);
            const std::optional<CompoundFile::ReservedCells> reserved = CompoundFile(data, file.size()).reservedCells();
            if (!reserved)
                throw NotAWorkbook(path);
            if (reserved->sheets > MaxSheets)
                throw Unreadable(path, u"工作簿超过%1个工作表"_s.arg(MaxSheets));
            if (reserved->sharedStrings > MaxSharedStrings)
                throw Unreadable(path, u"共享字符串超过%1个"_s.arg(MaxSharedStrings));
            if (reserved->largestSheet > MaxCells)
                throw Unreadable(path, TooManyCells());
            if (reserved->total > MaxCells)
                throw Unreadable(path, u"各工作表共超过%1个单元格（行数×列数）"_s.arg(MaxCells));
        }
        // freexl reads the whole workbook at its open and has been seen to crash on damaged records:
        // it reads in a copy of the process, which sends the sheets' names, then each sheet read (or
        // why it could not be).
        bool named = false;
        const bool read = ReadInCopy(
            [&](const std::function<void(const QByteArray&)>& send) {
                const void* handle = nullptr;
                const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
                // freexl wants its handle closed also when the open failed.
                const std::unique_ptr<const void, Close> holder(handle);
                if (rc != FREEXL_OK)
                    throw NotAWorkbook(path);
                unsigned int count = 0;
                if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
                    throw NotAWorkbook(path);
                QStringList names;
                for (unsigned int i = 0; i < count; ++i) {
                    const char* name = nullptr;
                    if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
                        throw NotAWorkbook(path);
                    names << QString::fromUtf8(name);
                }
                send(FrameOf(names));
                for (unsigned int i = 0; i < count; ++i) {
                    try {
                        const SheetTable table = readSheetAt(handle, static_cast<unsigned short>(i));
                        send(FrameOf(true, table.columns, table.rows));
                    } catch (const AppError& e) {
                        send(FrameOf(false, e.message()));
                    }
                }
            },
            [&](const QByteArray& frame) {
                QDataStream in(frame);
                if (!named) {
                    in >> m_names;
                    named = true;
                    return;
                }
                bool ok = false;
                in >> ok;
                Sheet sheet;
                if (ok)
                    in >> sheet.table.columns >> sheet.table.rows;
                else
                    in >> sheet.refusal;
                m_sheets << sheet;
            });
        if (!read || m_sheets.size() != m_names.size())
            throw NotAWorkbook(path);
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
        if (!m_sheets[index].refusal.isEmpty())
            throw AppError(m_sheets[index].refusal);
        return m_sheets[index].table;
    }

private:
    struct Sheet {
        SheetTable table;
        QString refusal; // why the sheet could not be read; empty: it was
    };

    SheetTable readSheetAt(const void* handle, unsigned short index) const
    {
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(handle, index) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK)
            throw NotAWorkbook(m_path);
        // An .xls sheet has at most 256 columns; its rows are taken one at a time.
        TableBuilder table(m_path);
        for (unsigned int r = 0; r < rowCount; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                    throw NotAWorkbook(m_path);
                row << cellText(value);
                if (row.back().size() > MaxCellChars)
                    throw Unreadable(m_path, CellTooLong());
            }
            table.add(std::move(row));
        }
        return table.finish();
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
    QStringList m_names;
    QList<Sheet> m_sheets;
};

// ---- .xlsx: the zip's XML parts, read with Qt ----

// The open entry of a zip, read in pieces by the XML reader. It refuses to go on past the entry's
// bound or past a run of text without a tag longer than any a workbook holds, so that the XML reader
// never holds more than that of it at once; why it stopped is in refusal.
class ZipEntryDevice final : public QIODevice {
public:
    ZipEntryDevice(unzFile zip, QString name, qint64 maxBytes) : m_zip(zip), m_name(std::move(name)), m_max(maxBytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

    QString refusal;
    bool failed = false; // the entry itself cannot be read (a damaged zip)

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!refusal.isEmpty() || failed)
            return -1;
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 65536)));
        if (n < 0)
            failed = true;
        if (n <= 0)
            return -1;
        m_read += n;
        if (m_read > m_max) {
            refusal = u"“%1”解压后超过%2MB"_s.arg(m_name).arg(m_max / (1024 * 1024));
            return -1;
        }
        // The stretches without a '<' (a text, a tag with its attributes) are what the XML reader holds
        // whole.
        const char* end = data + n;
        for (const char* p = data; p < end;) {
            const char* tag = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
            m_run += (tag ? tag : end) - p;
            if (m_run > MaxRunBytes) {
                refusal = u"“%1”中有一段文字超过%2MB"_s.arg(m_name).arg(MaxRunBytes / (1024 * 1024));
                return -1;
            }
            if (!tag)
                break;
            m_run = 0;
            p = tag + 1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
    QString m_name;
    qint64 m_max;
    qint64 m_read = 0;
    qint64 m_run = 0; // bytes since the last '<'
};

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
                return readRows(s.part);
        throw NoSuchSheet(name);
    }

private:
    struct SheetPart {
        QString name;
        QString part;
    };

    // Reads a part of the zip through handle(xml) from its start to its end; false when the workbook
    // has no such part. The part's size as the zip states it is checked before it is read, and the
    // bytes read while it is read.
    bool readPart(const QString& name, qint64 maxBytes, const std::function<void(QXmlStreamReader&)>& handle) const
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 0) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw NotAWorkbook(m_path);
        if (info.uncompressed_size > quint64(maxBytes))
            throw Unreadable(m_path, u"“%1”解压后超过%2MB"_s.arg(name).arg(maxBytes / (1024 * 1024)));
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw NotAWorkbook(m_path);
        struct CloseEntry {
            unzFile zip;
            ~CloseEntry() { unzCloseCurrentFile(zip); }
        } closer{m_zip};
        ZipEntryDevice device(m_zip, name, maxBytes);
        QXmlStreamReader xml(&device);
        handle(xml);
        if (!device.refusal.isEmpty())
            throw Unreadable(m_path, device.refusal);
        if (device.failed || xml.hasError())
            throw NotAWorkbook(m_path);
        return true;
    }

    void requirePart(const QString& name, qint64 maxBytes, const std::function<void(QXmlStreamReader&)>& handle) const
    {
        if (!readPart(name, maxBytes, handle))
            throw NotAWorkbook(m_path);
    }

    void readWorkbook()
    {
        QHash<QString, QString> targets;
        requirePart(u"xl/_rels/workbook.xml.rels"_s, MaxSmallPartBytes, [&targets](QXmlStreamReader& rels) {
            while (!rels.atEnd()) {
                rels.readNext();
                if (rels.isStartElement() && rels.name() == u"Relationship")
                    targets.insert(rels.attributes().value(u"Id"_s).toString(),
                                   rels.attributes().value(u"Target"_s).toString());
            }
        });
        requirePart(u"xl/workbook.xml"_s, MaxSmallPartBytes, [this, &targets](QXmlStreamReader& xml) {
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
        });
    }

    // The shared strings are held while the sheets are read: their number is checked as it is stated
    // (before any is read) and as they are read, with the length of each and of all together.
    void readSharedStrings()
    {
        qsizetype chars = 0;
        const auto tooMany = [this] {
            return Unreadable(m_path, u"共享字符串超过%1个"_s.arg(MaxSharedStrings));
        };
        readPart(u"xl/sharedStrings.xml"_s, MaxPartBytes, [&](QXmlStreamReader& xml) {
            QString current;
            bool inSi = false;
            bool inPhonetic = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == u"sst") {
                        if (xml.attributes().value(u"uniqueCount"_s).toLongLong() > MaxSharedStrings)
                            throw tooMany();
                    } else if (xml.name() == u"si") {
                        inSi = true;
                        current.clear();
                    } else if (xml.name() == u"rPh") {
                        inPhonetic = true;
                    } else if (xml.name() == u"t" && inSi && !inPhonetic) {
                        current += xml.readElementText();
                        if (current.size() > MaxCellChars)
                            throw Unreadable(m_path, CellTooLong());
                    }
                } else if (xml.isEndElement()) {
                    if (xml.name() == u"si") {
                        if (m_strings.size() >= MaxSharedStrings)
                            throw tooMany();
                        chars += current.size();
                        if (chars > MaxSharedChars)
                            throw Unreadable(m_path, u"共享字符串超过%1个字符"_s.arg(MaxSharedChars));
                        m_strings << current;
                        inSi = false;
                    } else if (xml.name() == u"rPh") {
                        inPhonetic = false;
                    }
                }
            }
            // An empty part (some writers leave one) holds no strings.
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && m_strings.isEmpty())
                xml.clear();
        });
    }

    // Which cell styles show a date: the built-in date formats and custom formats that hold a
    // day, month or year field outside quotes.
    void readStyles()
    {
        readPart(u"xl/styles.xml"_s, MaxSmallPartBytes, [this](QXmlStreamReader& xml) {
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
                    } else if (xml.name() == u"xf" && inCellXfs && m_dateStyles.size() < MaxStyles) {
                        m_dateStyles << dateFormats.contains(xml.attributes().value(u"numFmtId"_s).toInt());
                    }
                } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                    inCellXfs = false;
                }
            }
            // The styles only tell dates from numbers: a part that cannot be read leaves numbers.
            xml.clear();
        });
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

    // The column of a cell reference ("AB12": 27), from 0; a reference past the last column a sheet
    // can have answers that last column plus one.
    static int columnOf(QStringView reference)
    {
        int column = 0;
        for (const QChar ch : reference) {
            if (!ch.isLetter())
                break;
            column = std::min(column * 26 + (ch.toUpper().unicode() - u'A' + 1), 16385);
        }
        return column - 1;
    }

    // The rows as they come: a row holds its cells up to the last with a value, and the rows and
    // columns a sheet does not fill cost nothing (a cell in column XFD of row 1 048 576 is one cell).
    SheetTable readRows(const QString& partName) const
    {
        TableBuilder table(m_path);
        requirePart(partName, MaxPartBytes, [&](QXmlStreamReader& xml) {
            QStringList row;
            int column = 0;
            QString type;
            int style = 0;
            QString value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == u"row") {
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
                    if (value.size() > MaxCellChars)
                        throw Unreadable(m_path, CellTooLong());
                } else if (xml.isEndElement()) {
                    if (xml.name() == u"c") {
                        if (column < 0 || column > 16383)
                            throw NotAWorkbook(m_path);
                        const QString text = cellText(type, style, value);
                        if (!text.isEmpty()) {
                            // Checked before the row grows to the column.
                            if (column >= MaxColumns)
                                throw Unreadable(m_path, u"工作表超过%1列"_s.arg(MaxColumns));
                            while (row.size() <= column)
                                row << QString();
                            row[column] = text;
                        }
                        ++column;
                    } else if (xml.name() == u"row" && !row.isEmpty()) {
                        table.add(std::move(row));
                        row = QStringList();
                    }
                }
            }
        });
        return table.finish();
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
    TableBuilder table{QString()};
    for (QStringList& row : rows)
        table.add(std::move(row));
    return table.finish();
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
    if (suffix == u"csv")
        return std::make_unique<CsvWorkbook>(path);
    throw NotAWorkbook(path);
}

} // namespace import
