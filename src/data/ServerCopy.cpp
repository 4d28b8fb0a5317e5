#include "data/ServerCopy.h"

#include "data/Backup.h"
#include "data/Db.h"
#include "data/OwnSchema.h"
#include "data/LetterCase.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "data/Schema.h"
#include "data/SchemaScript.h"
#include "data/SortKeys.h"
#include "data/ServerDb.h"
#include "data/StationLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <optional>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace server {

namespace {

// Rows per INSERT into a server: few round trips, and far below its limit of bound values. A data file
// takes one row per statement: SQLite has no round trips to save, and the driver looks up every bound
// value among the statement's placeholders, so a statement of many rows costs the square of its size.
constexpr int RowsPerServerInsert = 200;

QString quoted(const QString& column) { return column.contains(u'/') ? u'"' + column + u'"' : column; }

QStringList columnList(const schema::Table& t)
{
    QStringList names;
    for (const schema::Column& c : t.columns)
        names.append(quoted(c.name));
    return names;
}

// The tables of the books: every table of the main data file. The change count comes last: the
// triggers of the other tables count their rows' arrival, and the copy keeps the count it had.
QList<const schema::Table*> bookTables()
{
    QList<const schema::Table*> tables = schema::TablesOf(schema::DbFile::Main);
    const auto count = std::find_if(tables.begin(), tables.end(),
                                    [](const schema::Table* t) { return t->name == u"数据变更"_s; });
    if (count != tables.end()) {
        const schema::Table* t = *count;
        tables.erase(count);
        tables.append(t);
    }
    return tables;
}

// One line per table: its row count and the sums of its number and money columns and of its texts'
// lengths; a text column's sum moved by lengthMoves ("table.column": characters), for texts the copy
// renames on the way.
QStringList figures(const QSqlDatabase& db, const QHash<QString, qint64>& lengthMoves = {})
{
    QStringList out;
    for (const schema::Table* t : bookTables()) {
        QStringList sums{u"count(*)"_s};
        QStringList of{QString()};
        for (const schema::Column& c : t->columns)
            if (c.type == schema::ColType::Integer || c.type == schema::ColType::Currency
                || c.type == schema::ColType::Boolean || c.type == schema::ColType::AutoNumber
                || c.type == schema::ColType::RowId) {
                sums.append(u"coalesce(sum(%1), 0)"_s.arg(quoted(c.name)));
                of.append(QString());
            } else if (c.isText()) {
                sums.append(u"coalesce(sum(length(%1)), 0)"_s.arg(quoted(c.name)));
                of.append(t->name + u'.' + c.name);
            }
        QSqlQuery q = execOn(db, u"SELECT %1 FROM %2"_s.arg(sums.join(u", "_s), t->name));
        QStringList values;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values.append(QString::number(q.value(i).toLongLong() + lengthMoves.value(of.value(i))));
        out.append(t->name + u": "_s + values.join(u' '));
    }
    return out;
}

// A text column of the books.
struct TextColumn {
    QString table, column;
    QString name() const { return table + u'.' + column; }
};

// A key written into a longer text, which the program finds by that whole text, exactly (a trade's
// money rows carry "业务编号:" and its number).
struct WrittenKey {
    QString table, column, before, after;
};

// One kind of key the data file keeps one of each value in (a unique index folding its text), and
// every column that names such a key by its text: the program finds a row's customer, goods item or
// trade by comparing the two texts. The first column that holds the keys decides who keeps a name.
// What the operator is told: a key by `label`, a row naming one by `word`, the thing it names by `noun`.
struct KeyKind {
    QString label, noun, word;
    QList<TextColumn> holders;
    QList<TextColumn> references;
    QList<WrittenKey> written;
};

QList<std::pair<QString, QString>> uniqueTextKeys();

// The customers first: an upload compares their rows alone (compareReferences).
const QList<KeyKind>& keyKinds()
{
    static const QList<KeyKind> kinds = [] {
        QList<KeyKind> k{
            {u"客户"_s, u"客户"_s, u"网名"_s, {{u"客户"_s, u"网名"_s}},
             {{u"交易"_s, u"客户编码"_s}, {u"回访"_s, u"网名"_s}, {u"消费积分"_s, u"客户"_s}, {u"历史邮件"_s, u"收件人"_s}}, {}},
            {u"商品编号"_s, u"商品"_s, u"商品编号"_s, {{u"商品目录"_s, u"商品编号"_s}, {u"库存"_s, u"商品编号"_s}},
             {{u"货品列表"_s, u"商品编号"_s}, {u"登记"_s, u"商品编号"_s}, {u"条码"_s, u"商品编号"_s}, {u"入库单"_s, u"商品编号"_s},
              {u"出库单"_s, u"商品编号"_s}, {u"采购单"_s, u"商品编号"_s}, {u"盘点"_s, u"编号"_s}, {u"图例"_s, u"编号"_s}},
             {}},
            // A trade's or counter sale's stock rows carry its number as theirs, a counter sale's in 备注;
            // its money rows name it as the money book writes it (TradeRef, ShippingRef).
            {u"交易编号"_s, u"交易"_s, u"交易编号"_s, {{u"交易"_s, u"交易编号"_s}, {u"交易积分"_s, u"交易编号"_s}},
             {{u"货品列表"_s, u"交易编号"_s}, {u"登记"_s, u"交易编号"_s}, {u"回访"_s, u"业务编号"_s}, {u"出库单"_s, u"单据编号"_s},
              {u"出库单"_s, u"备注"_s}, {u"入库单"_s, u"单据编号"_s}},
             {{u"银行帐"_s, u"备注"_s, u"业务编号:"_s, QString()}, {u"日常收支"_s, u"摘要"_s, u"业务编号:"_s, QString()},
              {u"日常收支"_s, u"摘要"_s, u"业务编号:"_s, u"邮资和其它费用支出"_s}}},
            {u"盘点单号"_s, u"盘点单"_s, u"单据编号"_s, {{u"盘点单"_s, u"单据编号"_s}}, {{u"盘点"_s, u"单据编号"_s}}, {}},
            // The operator logs in with it; nothing else names a login.
            {u"用户名"_s, u"操作员"_s, u"用户名"_s, {{u"用户管理"_s, u"用户名"_s}}, {}, {}},
        };
        // A unique key of the schema script that none of them holds is a kind of its own, named by
        // nothing else: its clashes are renamed all the same.
        for (const auto& [table, column] : uniqueTextKeys()) {
            const bool held = std::any_of(k.cbegin(), k.cend(), [&](const KeyKind& kind) {
                return std::any_of(kind.holders.cbegin(), kind.holders.cend(),
                                   [&](const TextColumn& c) { return c.table == table && c.column == column; });
            });
            if (!held)
                k.append({table + column, table, column, {{table, column}}, {}, {}});
        }
        return k;
    }();
    return kinds;
}

// Keys a copy gives otherwise than its source holds them: by column ("table.column"), each text there
// with its text in the copy; the same by kind (keyKinds), for the check. What the operator is told of
// them, one line each.
struct Renames {
    QHash<QString, QHash<QString, QString>> byColumn;
    QList<QHash<QString, QString>> byKind;
    QStringList lines;
    bool isEmpty() const { return byColumn.isEmpty(); }
};

// The characters of a text, as a text column's length counts them on either side.
qint64 characters(const QString& text) { return text.toUcs4().size(); }

void compareFigures(const QSqlDatabase& from, const QSqlDatabase& to, const QHash<QString, qint64>& lengthMoves = {})
{
    const QStringList a = figures(from, lengthMoves);
    const QStringList b = figures(to);
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b.value(i))
            throw DbError(u"复制后的数据与原数据不符，没有保存。"_s, a[i] + u" / "_s + b.value(i));
}

// Each row that names a key of the kinds (a trade its customer, a goods line its goods item), with
// the key's holder as each side's rule of text finds it: the figures alone pass a copy whose target
// gives a trade to another customer, or to none, because the two rules disagree. Both copies compare
// them before they keep anything; a key the copy renamed is compared by its new text.
void compareReferences(const QSqlDatabase& from, const QSqlDatabase& to, const QList<KeyKind>& kinds,
                       const QList<QHash<QString, QString>>& renamed = {})
{
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const TextColumn& holder = kinds[k].holders.first();
        const QHash<QString, QString> noRenames;
        const QHash<QString, QString>& renames = k < renamed.size() ? renamed[k] : noRenames;
        for (const TextColumn& r : kinds[k].holders.mid(1) + kinds[k].references) {
            // Rows are compared by their number; a trade is shown by its own (as it was there).
            const QString key = schema::FindTable(r.table)->keyColumn();
            const QString sql = u"SELECT r.%1, h.%2, r.%6 FROM %3 r LEFT JOIN %4 h ON h.%2 = r.%5 ORDER BY r.%1"_s.arg(
                key, holder.column, r.table, holder.table, r.column, r.table == u"交易"_s ? u"交易编号"_s : key);
            QSqlQuery a = execOn(from, sql);
            QSqlQuery b = execOn(to, sql);
            const auto holderOf = [](const QSqlQuery& q, const QHash<QString, QString>& names) {
                return q.value(1).isNull() ? u"-"_s : names.value(q.value(1).toString(), q.value(1).toString());
            };
            const auto shown = [](const QSqlQuery& q, const QString& held) {
                return u"%1 → %2"_s.arg(q.value(2).toString(), held);
            };
            for (;;) {
                const bool more = a.next();
                if (more != b.next())
                    throw DbError(u"复制后的数据与原数据不符，没有保存。"_s, u"%1的行数不同"_s.arg(r.table));
                if (!more)
                    break;
                const QString was = holderOf(a, renames);
                const QString is = holderOf(b, {});
                if (a.value(0).toString() != b.value(0).toString() || was != is)
                    throw DbError(u"复制后的数据与原数据不符，没有保存。"_s, shown(a, was) + u" / "_s + shown(b, is));
            }
        }
    }
}

// Copies every row of the books from one connection to the other, which has an open transaction and
// whose tables are empty, each key as the renames give it; the change of each text column's summed
// length goes to *lengthMoves ("table.column": characters). A full batch of rows goes through one
// statement prepared once per table.
void copyRows(const QSqlDatabase& from, const QSqlDatabase& to, const Renames& renames = {},
              QHash<QString, qint64>* lengthMoves = nullptr)
{
    const int rowsPerInsert = to.driverName() == u"QPSQL"_s ? RowsPerServerInsert : 1;
    for (const schema::Table* t : bookTables()) {
        const QStringList names = columnList(*t);
        const int width = int(names.size());
        // The columns of the table that hold a key the copy renames, with the renames of it.
        struct Renamed {
            int column;
            QString name;
            const QHash<QString, QString>* byText;
            qint64 moved = 0;
        };
        QList<Renamed> renamed;
        for (const schema::Column& c : t->columns)
            if (const auto it = renames.byColumn.constFind(t->name + u'.' + c.name); it != renames.byColumn.cend())
                renamed.append({int(names.indexOf(quoted(c.name))), it.key(), &*it});
        const QString row = u'(' + QStringList(width, u"?"_s).join(u", "_s) + u')';
        const auto insertOf = [&](int rows) {
            return u"INSERT INTO %1 (%2) VALUES %3"_s.arg(t->name, names.join(u", "_s), QStringList(rows, row).join(u", "_s));
        };
        QSqlQuery full(to);
        if (!full.prepare(insertOf(rowsPerInsert)))
            throw DbError(u"无法复制数据表 %1。"_s.arg(t->name), full.lastError().text());
        QSqlQuery q = execOn(from, u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(names.join(u", "_s), t->name, t->keyColumn()));
        QVariantList values;
        int rows = 0;
        while (q.next()) {
            const qsizetype first = values.size();
            for (int i = 0; i < width; ++i)
                values.append(q.value(i));
            for (Renamed& r : renamed)
                if (const QVariant& v = values[first + r.column]; !v.isNull())
                    if (const auto it = r.byText->constFind(v.toString()); it != r.byText->cend()) {
                        r.moved += characters(*it) - characters(v.toString());
                        values[first + r.column] = *it;
                    }
            if (++rows < rowsPerInsert)
                continue;
            for (qsizetype i = 0; i < values.size(); ++i)
                full.bindValue(int(i), values[i]);
            if (!full.exec())
                throw DbError(u"无法复制数据表 %1。"_s.arg(t->name), full.lastError().text());
            values.clear();
            rows = 0;
        }
        if (rows > 0)
            execOn(to, insertOf(rows), values);
        if (lengthMoves)
            for (const Renamed& r : renamed)
                (*lengthMoves)[r.name] += r.moved;
    }
}

// The text columns a unique index keeps one of each value in (the customer's net name, the goods
// codes, the trade and bill numbers, the login names), as the schema script makes them.
QList<std::pair<QString, QString>> uniqueTextKeys()
{
    static const QRegularExpression unique(u"CREATE UNIQUE INDEX \\S+ ON (\\S+) \\((\\S+)\\)"_s);
    QList<std::pair<QString, QString>> keys;
    for (const QString& statement : StatementsOf(ReadSchemaScript(u":/data/schema-main.sql"_s))) {
        const QRegularExpressionMatch m = unique.match(statement.trimmed());
        if (!m.hasMatch())
            continue;
        const schema::Table* t = schema::FindTable(m.captured(1));
        const schema::Column* c = t ? t->column(m.captured(2)) : nullptr;
        if (c && c->isText())
            keys.append({m.captured(1), m.captured(2)});
    }
    return keys;
}

QString quotedTexts(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out.append(u"“"_s + t + u"”"_s);
    return out.join(u"、"_s);
}

// What a server would hold otherwise than the data file, whose rule may differ from the server's: a
// file of an earlier build that still compares letters beyond ASCII case by case (one holding two
// customers "Äx" and "äx" is never converted), or one converted by a build that left "İ" as it is. Two
// keys of one table that the server holds as one value, whose unique index would refuse the second; and
// trades that would belong to another customer there, or to none, and count for him. One line per
// clash, in the operator's words; empty when the books go across whole.
QStringList textClashes(const QSqlDatabase& from)
{
    QStringList out;
    for (const auto& [table, column] : uniqueTextKeys()) {
        QHash<QString, QStringList> held;
        QStringList order;
        for (QSqlQuery q = execOn(from, u"SELECT %1 FROM %2 WHERE %1 IS NOT NULL"_s.arg(quoted(column), table)); q.next();) {
            const QString value = q.value(0).toString();
            QStringList& same = held[lettercase::Folded(value)];
            if (same.isEmpty())
                order.append(lettercase::Folded(value));
            same.append(value);
        }
        for (const QString& key : order)
            if (held[key].size() > 1)
                out.append(u"%1的%2%3被视为同一个"_s.arg(table, column, quotedTexts(held[key])));
    }
    QHash<QString, QString> byTarget;
    for (QSqlQuery q = execOn(from, u"SELECT 网名 FROM 客户 WHERE 网名 IS NOT NULL"_s); q.next();) {
        const QString name = q.value(0).toString();
        byTarget.insert(lettercase::Folded(name), name);
    }
    // Each trade's customer in the file, by the file's own rule (its connection compares by it).
    for (QSqlQuery q = execOn(from, u"SELECT t.交易编号, t.客户编码, c.网名 FROM 交易 t LEFT JOIN 客户 c ON c.网名 = t.客户编码 "
                                     "WHERE t.客户编码 IS NOT NULL ORDER BY t.交易编号"_s);
         q.next();) {
        const QString code = q.value(1).toString();
        const QString was = q.value(2).toString();
        const QString would = byTarget.value(lettercase::Folded(code));
        if (was != would)
            out.append(u"交易“%1”的客户网名“%2”将属于%3而不是%4"_s.arg(
                q.value(0).toString(), code, would.isEmpty() ? u"无客户"_s : u"客户“%1”"_s.arg(would),
                was.isEmpty() ? u"无客户"_s : u"客户“%1”"_s.arg(was)));
    }
    return out;
}

// Refuses the copy of such a file before anything is written when the books would not arrive whole.
void refuseClashes(const QSqlDatabase& file)
{
    const QStringList clashes = textClashes(file);
    if (clashes.isEmpty())
        return;
    constexpr int Shown = 20;
    QString list = clashes.mid(0, Shown).join(u'\n');
    if (clashes.size() > Shown)
        list += u"\n……共 %1 处"_s.arg(clashes.size());
    throw DbError(u"这个数据文件比较文字的方式与数据库服务器不同（全角字母、带音调的字母等），下列数据复制到数据库服务器就不一样了，"
                  "没有复制。请先用本系统把它们改成不同的名称：\n%1"_s.arg(list));
}

// The renames of one kind of key that carry the books of a server database whose rule of text differs
// from the program's into a data file whole: keys the server holds apart and the program's rule holds
// as one (Äx and äx in a database whose LC_CTYPE is C), and every row that names one of them, so that
// each such row stays on the key the server gives it, and a row naming none there on none. The
// server's own folding (its lower(), by which its caseless columns compare) tells which texts it holds
// as one key. Of keys that become one, the first (by its holder's number, the first holding column
// first) keeps its text; every other gets it with "（2）", "（3）"… after it, shortened to the holders'
// limit where needed, a text that no text of the kind folds to. A row's text is renamed only where it
// would otherwise find another key in the file, or none: to its key's text, or, naming no key there,
// to a text of its own. Answers each text there with its text in the file; the lines for the operator
// go to *lines. Read inside the source's snapshot of the books.
QHash<QString, QString> renamesOf(const QSqlDatabase& source, const KeyKind& kind, QStringList* lines)
{
    // The texts the server holds as one key, each text once, in the order the key first appears.
    struct Key {
        QStringList texts;
        bool held = false;
    };
    QList<Key> keys;
    QHash<QString, qsizetype> keyOf; // the server's folded text → keys
    // Every text of the kind, as the program's rule compares it: no new text may meet one of them.
    QSet<QString> taken;
    const auto gather = [&](const TextColumn& c, bool holds) {
        for (QSqlQuery q = execOn(source, u"SELECT %1::text, lower(%1::text) FROM %2 WHERE %1 IS NOT NULL GROUP BY 1, 2 ORDER BY min(%3)"_s
                                              .arg(c.column, c.table, schema::FindTable(c.table)->keyColumn()));
             q.next();) {
            const QString text = q.value(0).toString();
            auto at = keyOf.constFind(q.value(1).toString());
            if (at == keyOf.cend()) {
                at = keyOf.insert(q.value(1).toString(), keys.size());
                keys.append({{}, holds});
            }
            if (!keys[*at].texts.contains(text))
                keys[*at].texts.append(text);
            taken.insert(lettercase::Folded(text));
        }
    };
    for (const TextColumn& c : kind.holders)
        gather(c, true);
    for (const TextColumn& c : kind.references)
        gather(c, false);

    qsizetype limit = 0;
    for (const TextColumn& c : kind.holders)
        if (const schema::Column* column = schema::FindTable(c.table)->column(c.column); column && column->byteLimit > 0)
            limit = limit > 0 ? std::min<qsizetype>(limit, column->byteLimit) : column->byteLimit;
    const auto freshName = [&taken, limit](const QString& name) {
        for (int n = 2;; ++n) {
            const QString suffix = u"（%1）"_s.arg(n);
            QString stem = name;
            while (limit > 0 && !stem.isEmpty() && GbkByteLength(QString(stem + suffix)) > limit)
                stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
            const QString fresh = stem + suffix;
            if (!taken.contains(lettercase::Folded(fresh))) {
                taken.insert(lettercase::Folded(fresh));
                return fresh;
            }
        }
    };

    QHash<QString, QString> to;
    // The folded texts the keys held in the file have.
    QSet<QString> held;
    for (const Key& key : keys) {
        if (!key.held)
            continue;
        const QString& first = key.texts.first();
        QString name = first;
        if (held.contains(lettercase::Folded(first))) {
            name = freshName(first);
            lines->append(u"%1“%2” → “%3”"_s.arg(kind.label, first, name));
        }
        held.insert(lettercase::Folded(name));
        for (const QString& text : key.texts)
            if (lettercase::Folded(text) != lettercase::Folded(name)) {
                to.insert(text, name);
                // A row that follows its key's new text says nothing new.
                if (name == first)
                    lines->append(u"%1“%2” → “%3”（属于%4“%3”）"_s.arg(kind.word, text, name, kind.noun));
            }
    }
    for (const Key& key : keys) {
        if (key.held)
            continue;
        QString name;
        for (const QString& text : key.texts)
            if (held.contains(lettercase::Folded(text))) {
                if (name.isEmpty())
                    name = freshName(text);
                to.insert(text, name);
                lines->append(u"没有对应%1的%2“%3” → “%4”"_s.arg(kind.noun, kind.word, text, name));
            }
    }
    return to;
}

// The renames of every kind of key (renamesOf), in every column that holds or names one.
Renames plannedRenames(const QSqlDatabase& source)
{
    Renames plan;
    for (const KeyKind& kind : keyKinds()) {
        const QHash<QString, QString> to = renamesOf(source, kind, &plan.lines);
        plan.byKind.append(to);
        if (to.isEmpty())
            continue;
        for (const TextColumn& c : kind.holders + kind.references)
            plan.byColumn[c.name()].insert(to);
        for (const WrittenKey& w : kind.written)
            for (auto it = to.cbegin(); it != to.cend(); ++it)
                plan.byColumn[w.table + u'.' + w.column].insert(w.before + it.key() + w.after, w.before + it.value() + w.after);
    }
    return plan;
}

void clearBooks(const QSqlDatabase& db)
{
    for (const schema::Table* t : bookTables())
        execOn(db, u"DELETE FROM %1"_s.arg(t->name));
}

// A connection of its own, closed and removed when the object goes.
struct Connection {
    QString name = u"copy-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db;
    bool inTransaction = false;
    void begin(const QString& statement = u"BEGIN"_s)
    {
        execOn(db, statement);
        inTransaction = true;
    }
    void commit()
    {
        execOn(db, u"COMMIT"_s);
        inTransaction = false;
    }
    ~Connection()
    {
        if (db.isOpen()) {
            if (inTransaction)
                QSqlQuery(db).exec(u"ROLLBACK"_s);
            db.close();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

void openFile(Connection& c, const QString& file, bool readOnly)
{
    c.db = QSqlDatabase::addDatabase(u"QSQLITE"_s, c.name);
    // Read as the check read it, without writing beside it: a copy in a folder that may not be written
    // is uploaded as well as one in a folder that may.
    const QString asItStands = readOnly ? AsItStandsUri(file) : QString();
    // Another station's save is waited for as the books' own connections wait (a file read as it
    // stands takes no lock).
    const QString wait = u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs);
    if (readOnly)
        c.db.setConnectOptions(asItStands.isEmpty() ? u"QSQLITE_OPEN_READONLY;"_s + wait : u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;"_s + wait);
    else
        c.db.setConnectOptions(wait);
    c.db.setDatabaseName(asItStands.isEmpty() ? file : asItStands);
    if (!c.db.open())
        throw DbError(u"无法打开数据文件：%1"_s.arg(QDir::toNativeSeparators(file)), c.db.lastError().text());
    HardenConnection(NativeHandle(c.db));
    lettercase::Register(NativeHandle(c.db));
}

// Copies a data file into a new file, read as the check reads it: nothing is written beside it (a file
// in WAL mode without its log would otherwise get one, and its index). Throws DbError.
void copyAsItStands(const QString& source, const QString& target)
{
    QString error;
    sqlite3* from = OpenForCheck(source, &error);
    sqlite3* to = nullptr;
    int rc = SQLITE_CANTOPEN;
    if (from) {
        sqlite3_busy_timeout(from, BusyTimeoutMs);
        rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
            rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(to);
            if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && rc == SQLITE_DONE)
                rc = sqlite3_errcode(to);
        }
        if (rc != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close_v2(to);
    sqlite3_close_v2(from);
    if (rc == SQLITE_DONE)
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    throw DbError(rc == SQLITE_FULL ? u"临时文件夹 %1 所在的磁盘已满，没有复制。"_s.arg(folder)
                                    : u"无法把数据文件 %1 复制到临时文件夹 %2，没有复制。"_s.arg(QDir::toNativeSeparators(source), folder),
                  error);
}

} // namespace

void CopyUp(const QString& dataFile, const QString& uri)
{
    const QString problem = CheckDataFile(dataFile);
    if (problem == StationSavingText)
        throw DbError(StationSavingText, u"database is locked"_s);
    if (!problem.isEmpty())
        throw DbError(u"数据文件 %1 不是本系统的数据文件，或者已经损坏。"_s.arg(QDir::toNativeSeparators(dataFile)), problem);
    // Where a copy to be converted lies (below); it goes after the connection that reads it.
    std::optional<QTemporaryDir> converted;
    std::optional<Connection> file(std::in_place);
    openFile(*file, dataFile, true);
    // A file of an earlier build is brought up to date by opening it once with the program; the copy
    // carries every table of the books.
    for (const QString& table : schema::LaterTables())
        if (!execOn(file->db, u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"_s, {table}).next())
            throw DbError(u"数据文件 %1 是较早版本的，请先用本程序打开一次，再复制。"_s.arg(QDir::toNativeSeparators(dataFile)),
                          u"no table "_s + table);
    // A file whose case-folded indexes another SQLite tool rebuilt by its own rule (its REINDEX, VACUUM,
    // a dump read into a new file), or that an earlier build converted, compares text by that rule until
    // the program's open orders them by its own; the start and the restore take it so. The upload does
    // the same on a copy of its own, which it then reads: the operator's file is never written.
    if (lettercase::ConversionDue(NativeHandle(file->db))) {
        file.reset();
        converted.emplace();
        if (!converted->isValid())
            throw DbError(u"无法建立临时文件夹，没有复制。"_s, converted->errorString());
        const QString copy = converted->filePath(u"db17.mdb"_s);
        copyAsItStands(dataFile, copy);
        // The copy is checked as the file was: it is what goes up.
        if (const QString copyProblem = CheckDataFile(copy); !copyProblem.isEmpty())
            throw DbError(u"数据文件 %1 不是本系统的数据文件，或者已经损坏。"_s.arg(QDir::toNativeSeparators(dataFile)), copyProblem);
        // A copy whose unique keys would clash under the program's rule keeps the file's rule, and the
        // clashes are named below (refuseClashes), as for the file itself.
        ConvertCopyLetterCase(copy);
        file.emplace();
        openFile(*file, copy, true);
    }
    Connection target;
    target.db = Open(target.name, uri);
    // On a database that folds letters otherwise, names the file holds apart would meet in one unique
    // key, and trades would go to another customer or to none.
    CheckFolding(target.db, uri.trimmed());
    // The file's snapshot holds for the whole copy, so the figures compared are the ones copied.
    file->begin();
    target.begin();
    // Written through to the server's disk at the commit whatever the server's setting: the copy says
    // the books are there only when they are, and until the commit is on disk the vacuum below cannot
    // mark the copied rows as known to every reader.
    execOn(target.db, u"SET LOCAL synchronous_commit = on"_s);
    for (const QString& table : {u"交易"_s, u"客户"_s, u"商品目录"_s, u"库存"_s, u"银行帐"_s, u"日常收支"_s})
        if (execOn(target.db, u"SELECT 1 FROM %1 LIMIT 1"_s.arg(table)).next())
            throw DbError(u"数据库服务器上的 %1 已经有账目，没有复制。"_s.arg(uri.trimmed()));
    refuseClashes(file->db);
    clearBooks(target.db);
    copyRows(file->db, target.db);
    for (const QString& statement : KeySequenceStatements())
        execOn(target.db, statement);
    compareFigures(file->db, target.db);
    compareReferences(file->db, target.db, keyKinds().mid(0, 1));
    target.commit();
    file->commit();
    // The copied tables are vacuumed and their planner's figures taken at once, before any station
    // opens them. Rows written by one bulk transaction are not yet known to every reader as committed:
    // the first sessions would mark each row they read (writing every page of years of trades while the
    // operator waits), count by reading the tables rather than their indexes, and search through the
    // trigram indexes' long lists of rows still to be filed, while the server's own vacuum works through
    // the same tables beside them. Without figures the planner guesses the tables' sizes and shares and
    // may plan a page of a list as a walk of every trade. Frozen: the rows never need that pass again.
    // Only the books' own tables: the books' owner is no superuser, and the server answers a plain
    // VACUUM with a warning for every system table it may not touch.
    QStringList copied;
    for (const schema::Table* t : bookTables())
        copied << t->name;
    // The indexes of the folded keys are made here, over rows that are all there, before the figures
    // are taken: the program's first open of the books made them otherwise, over every trade's goods
    // lines (a second of the server's work while the operator waited for the main window), and the
    // planner had no figures of them until the server's own analysis came by.
    EnsureFoldedKeys(target.db);
    try {
        execOn(target.db, u"VACUUM (FREEZE, ANALYZE) "_s + copied.join(u", "_s));
    } catch (const DbError&) {
        // The books are copied; the server's vacuum gets to them later.
    }
}

QStringList CopyDownSideFiles(const QString& dataFile)
{
    const QString temp = dataFile + u".part"_s;
    QStringList sides{temp, temp + u"-journal"_s, temp + u"-wal"_s, temp + u"-shm"_s, StationsLockPath(temp)};
    // The empty file is made beside temp first (CreateDataFile).
    for (const QString& suffix : CopySideSuffixes())
        sides.append(temp + suffix);
    return sides;
}

QStringList CopyDown(const QString& uri, const QString& dataFile)
{
    QStringList renamed;
    if (QFileInfo::exists(dataFile))
        throw DbError(u"数据文件已经存在：%1"_s.arg(QDir::toNativeSeparators(dataFile)));
    const QString temp = dataFile + u".part"_s;
    const auto removeSideFiles = [&dataFile] {
        for (const QString& side : CopyDownSideFiles(dataFile))
            QFile::remove(side);
    };
    // What a copy killed before left behind: its journal would otherwise be taken for this copy's.
    removeSideFiles();
    try {
        CreateDataFile(temp, schema::DbFile::Main);
        {
            Connection source;
            source.db = Open(source.name, uri);
            // Books that an earlier build put on a database folding letters otherwise (its LC_CTYPE C)
            // may hold names apart that the program's rule holds as one: they are renamed on the way.
            bool foldsOtherwise = false;
            try {
                CheckFolding(source.db, uri.trimmed());
            } catch (const DbError&) {
                foldsOtherwise = true;
            }
            source.begin(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s);
            const Renames renames = foldsOtherwise ? plannedRenames(source.db) : Renames{};
            QHash<QString, qint64> lengthMoves;
            // The rows go in on a plain connection: the names' sort keys and the search index are
            // built afterwards, all at once, when the data layer first opens the file (row by row
            // they would take many times as long).
            {
                Connection file;
                openFile(file, temp, false);
                file.begin();
                clearBooks(file.db);
                copyRows(source.db, file.db, renames, &lengthMoves);
                file.commit();
            }
            Db local({temp, false, {}}, u"copy-down-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
            // The sort keys of a renamed text came with the text it had: made again from the new one.
            if (!renames.isEmpty()) {
                Transaction tx(local);
                for (auto it = renames.byColumn.cbegin(); it != renames.byColumn.cend(); ++it) {
                    const QString table = it.key().section(u'.', 0, 0), column = it.key().section(u'.', 1);
                    if (!schema::FindTable(table)->column(sortkeys::KeyColumnOf(column)))
                        continue;
                    for (const QString& name : QSet<QString>(it->cbegin(), it->cend()))
                        local.exec(u"UPDATE %1 SET %2 = %2 WHERE %2 = ?"_s.arg(table, column), {name});
                }
                tx.commit();
            }
            // Writing the keys counted as changes; the copy keeps the count of the books it copies.
            QSqlQuery count = execOn(source.db, u"SELECT 次数 FROM 数据变更"_s);
            if (count.next())
                local.exec(u"UPDATE 数据变更 SET 次数 = ?"_s, {count.value(0)});
            compareFigures(source.db, local.database(), lengthMoves);
            compareReferences(source.db, local.database(), keyKinds(), renames.byKind);
            renamed = renames.lines;
        }
        if (!QFile::rename(temp, dataFile))
            throw DbError(u"无法创建数据文件：%1"_s.arg(QDir::toNativeSeparators(dataFile)));
        // The stations lock of the file while it was made: the new file gets its own at its first open.
        removeSideFiles();
    } catch (...) {
        removeSideFiles();
        throw;
    }
    return renamed;
}

} // namespace server
