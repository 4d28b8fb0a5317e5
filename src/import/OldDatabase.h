#pragma once
// The data file of a version 1.6 installation, read only, behind one small interface: its tables,
// their columns, and their rows as texts (a null value reads as the empty text). The real file is a
// Jet database read through libmdb; a SQLite file with the same tables serves as a stand-in.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace import {

class OldDatabase {
public:
    virtual ~OldDatabase() = default;
    virtual QStringList tableNames() const = 0;
    // Throws AppError when the table cannot be read.
    virtual QStringList columns(const QString& table) const = 0;
    // Calls row for every row, its texts in the order of columns(table). Throws AppError when the
    // table cannot be read.
    virtual void readRows(const QString& table, const std::function<void(const QStringList& row)>& row) const = 0;
};

// The text libmdb gives for a date the file holds but it cannot express (before 1899-12-30, or past
// its range, which the year 9999 is): no date at all, since its day is 00.
inline const QString UnreadableDate = QStringLiteral("1900-01-00 00:00:00");

// The Jet file of an old installation; throws AppError when it is missing or no Jet database.
std::unique_ptr<OldDatabase> OpenJetDatabase(const QString& path);
// The raw bytes of a Jet long value (memo), whole: field is the value as its row holds it (a 12-byte
// header, then the bytes kept in the row itself); pageRow answers the bytes of another page's row by
// its page-and-row number, or nothing when that row cannot be read. Throws AppError when the value is
// damaged (a chain that is cut, runs in a circle or is longer than the header says).
QByteArray JetLongValue(QByteArrayView field, const std::function<std::optional<QByteArray>(quint32 pageRow)>& pageRow);
// Whether an object's property block (its LvProp in the catalogue, "KKD" or "MR2" and its chunks)
// holds together: every chunk and record is at least as long as its head, moves the reading on and
// ends inside the block, and every value ends inside its record.
bool JetPropertiesHoldTogether(QByteArrayView block);

// A SQLite file holding the old tables (opened read-only); throws AppError when it cannot be opened.
std::unique_ptr<OldDatabase> OpenSqliteOldDatabase(const QString& path);

} // namespace import
