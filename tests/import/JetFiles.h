#pragma once
// Jet files for the reader's tests, made by the tests themselves (no program on a Linux machine writes
// them): the RC4 that hides a Jet header's fields, a Jet 4 file's database password, and a minimal
// Jet 3 file as a version 1.6 shop on a Chinese Windows wrote it (texts and names in GBK).
//
// The Jet 3 file has 2 KB pages: page 0 the header, page 1 the usage maps (one row per table: a map of
// type 0, a start page and one bit per page), page 2 the definition of the catalogue MSysObjects, page
// 3 its rows (itself and one row per table), then for each table its definition page and one data
// page. A definition holds the counts (rows, variable columns, columns; no indexes), the map's
// page-and-row, 18 bytes per column (type, number, number among the variable columns, flags, offset
// among the fixed columns, size) and the names (a length byte, then the bytes). A row holds its column
// count, the fixed columns, the variable ones, then backwards from its end: the null mask (a set bit
// is a value), the count of variable columns and their offsets (the last one first, after the offset
// where the data ends). The tests keep their rows below 256 bytes, which need no jump table.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <optional>
#include <utility>

namespace jettest {

// RC4 over data in place; a Jet header hides its bytes from 0x18 on with the key 0x6b39dac7.
inline void Rc4(QByteArray& data, qsizetype from, qsizetype length, const QByteArray& key)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (qsizetype n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[from + n] = char(static_cast<unsigned char>(data[from + n]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

inline QByteArray HeaderKey()
{
    QByteArray key(4, '\0');
    qToLittleEndian<quint32>(0x6b39dac7u, key.data());
    return key;
}

// The 40 bytes of a Jet 4 header's password field as the file keeps them (the header revealed): up to
// 20 UTF-16 characters, every 4 bytes XORed with the whole days of the creation date (the double at
// 0x72). With no password the field holds the mask alone.
inline QByteArray Jet4PasswordField(const QByteArray& revealedHeader, const QString& password)
{
    const auto created = qFromLittleEndian<double>(revealedHeader.constData() + 0x72);
    QByteArray mask(4, '\0');
    qToLittleEndian<qint32>(qint32(created), mask.data());
    QByteArray field = QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)
                           .leftJustified(40, '\0', true);
    for (int i = 0; i < 40; ++i)
        field[i] = char(field[i] ^ mask[i % 4]);
    return field;
}

// A Jet 4 file with a database password written into its header the way Jet 4 keeps it.
inline QByteArray WithJet4Password(QByteArray file, const QString& password)
{
    Rc4(file, 0x18, 128, HeaderKey());
    file.replace(0x42, 40, Jet4PasswordField(file, password));
    Rc4(file, 0x18, 128, HeaderKey());
    return file;
}

enum Jet3Type : quint8 { Jet3Int = 0x03, Jet3Long = 0x04, Jet3DateTime = 0x08, Jet3Text = 0x0a, Jet3Ole = 0x0b, Jet3Memo = 0x0c };

struct Jet3Column {
    QByteArray name; // in the file's code page
    quint8 type = Jet3Text;
};

struct Jet3Table {
    QByteArray name;
    QList<Jet3Column> columns;
    QList<QList<std::optional<QByteArray>>> rows; // a value's bytes as stored; nothing: null
};

namespace detail {

constexpr int PageSize = 2048;

inline QByteArray Le(quint32 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

inline int FixedSize(quint8 type)
{
    return type == Jet3Int ? 2 : type == Jet3Long ? 4 : type == Jet3DateTime ? 8 : 0;
}

inline QByteArray Row(const QList<Jet3Column>& columns, const QList<std::optional<QByteArray>>& values)
{
    QByteArray fixed, var, mask((columns.size() + 7) / 8, '\0');
    QList<int> offsets;
    int fixedSize = 0;
    for (const Jet3Column& c : columns)
        fixedSize += FixedSize(c.type);
    fixed = QByteArray(fixedSize, '\0');
    int fixedAt = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const std::optional<QByteArray>& v = values.value(i);
        if (v)
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        if (const int size = FixedSize(columns[i].type)) {
            if (v)
                fixed.replace(fixedAt, size, v->left(size));
            fixedAt += size;
        } else {
            offsets << int(1 + fixed.size() + var.size());
            if (v)
                var += *v;
        }
    }
    QByteArray row = Le(quint32(columns.size()), 1) + fixed + var;
    QByteArray tail = Le(quint32(row.size()), 1); // where the data ends
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        tail += Le(quint32(offsets[i]), 1);
    return row + tail + Le(quint32(offsets.size()), 1) + mask;
}

// A page of rows owned by a definition page (0 for the maps): row 0 at the page's end, the next below it.
inline QByteArray RowPage(quint32 owner, const QList<QByteArray>& rows)
{
    QByteArray page(PageSize, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    page.replace(4, 4, Le(owner, 4));
    page.replace(8, 2, Le(quint32(rows.size()), 2));
    int end = PageSize;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        end -= int(rows[i].size());
        page.replace(end, rows[i].size(), rows[i]);
        page.replace(10 + 2 * i, 2, Le(quint32(end), 2));
    }
    page.replace(2, 2, Le(quint32(end - 10 - 2 * rows.size()), 2)); // free space
    return page;
}

inline QByteArray DefinitionPage(const QList<Jet3Column>& columns, quint32 rows, quint32 mapPageRow, bool system)
{
    QByteArray page(PageSize, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    page[2] = 'V';
    page[3] = 'C';
    int variable = 0;
    for (const Jet3Column& c : columns)
        variable += FixedSize(c.type) == 0;
    QByteArray def = Le(rows, 4) + Le(0, 4) + QByteArray(1, system ? 0x53 : 0x4e)
                     + Le(quint32(columns.size()), 2) + Le(quint32(variable), 2) + Le(quint32(columns.size()), 2)
                     + Le(0, 4) + Le(0, 4) + Le(mapPageRow, 4) + Le(mapPageRow, 4);
    int fixedAt = 0, varNumber = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int size = FixedSize(columns[i].type);
        QByteArray c(18, '\0');
        c[0] = char(columns[i].type);
        c[1] = char(i);
        c.replace(3, 2, Le(quint32(size ? 0 : varNumber), 2));
        c.replace(5, 2, Le(quint32(i), 2));
        c[13] = char(size ? 0x03 : 0x02); // fixed or not, may be null
        c.replace(14, 2, Le(quint32(size ? fixedAt : 0), 2));
        c.replace(16, 2, Le(quint32(size ? size : 255), 2));
        def += c;
        if (size)
            fixedAt += size;
        else
            ++varNumber;
    }
    for (const Jet3Column& c : columns)
        def += Le(quint32(c.name.size()), 1) + c.name;
    page.replace(8, 4, Le(quint32(def.size() + 12), 4)); // length of the definition
    page.replace(12, def.size(), def);
    return page;
}

} // namespace detail

// A whole Jet 3 file with the given tables; a user table's catalogue row has no flags, the catalogue's
// own row marks it as a system table.
inline QByteArray Jet3File(const QList<Jet3Table>& tables)
{
    using namespace detail;
    QByteArray header(PageSize, '\0');
    header[1] = 0x01;
    header.replace(4, 15, "Standard Jet DB");
    // Version 0 at 0x14 is Jet 3; the hidden fields (no encryption key, no password) stay zero.
    Rc4(header, 0x18, 126, HeaderKey());

    const quint32 pages = 4 + 2 * quint32(tables.size());
    // One usage map for every table: type 0, from page 0, the bit of its one data page.
    QList<QByteArray> maps;
    const auto map = [&](quint32 dataPage) {
        QByteArray bits((pages + 7) / 8, '\0');
        bits[dataPage / 8] = char(1 << (dataPage % 8));
        return QByteArray(1, '\0') + Le(0, 4) + bits;
    };
    maps << map(3);
    const QList<Jet3Column> catalogueColumns{
        {"Id", Jet3Long}, {"Flags", Jet3Long}, {"Name", Jet3Text}, {"Type", Jet3Int}, {"LvProp", Jet3Ole}};
    QList<QByteArray> catalogueRows{
        Row(catalogueColumns, {Le(2, 4), Le(0x80000002u, 4), QByteArray("MSysObjects"), Le(1, 2), std::nullopt})};
    QByteArray rest;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const quint32 defPage = 4 + 2 * quint32(t);
        maps << map(defPage + 1);
        catalogueRows << Row(catalogueColumns, {Le(defPage, 4), Le(0, 4), tables[t].name, Le(1, 2), std::nullopt});
        QList<QByteArray> rows;
        for (const auto& r : tables[t].rows)
            rows << Row(tables[t].columns, r);
        rest += DefinitionPage(tables[t].columns, quint32(rows.size()), (1u << 8) | quint32(t + 1), false);
        rest += RowPage(defPage, rows);
    }
    return header + RowPage(0, maps)
           + DefinitionPage(catalogueColumns, quint32(catalogueRows.size()), 1u << 8, true)
           + RowPage(2, catalogueRows) + rest;
}

inline QByteArray Jet3Date(double days)
{
    QByteArray b(8, '\0');
    qToLittleEndian(days, b.data());
    return b;
}

} // namespace jettest
