/*
 * Copies an old shop's rows into the current database, driven by a column map built once and
 * shared by the check and the copy. MigrateOldVersionData walks the numbered steps: it reads a
 * step's table whole, Convert turns each source row into a Row of column names and values, and
 * InsertRow writes it. Refusals met on the way are thrown again with the table, row number and key
 * in front. Finding the old installation, the backup, the log and the remembered user are separate
 * functions that the copy does not call, so their order is up to the caller.
 */
#include "import/OldVersionMigration.h"

#include "admin/Login.h"
#include "common/Helpers.h"
#include "common/IniFile.h"
#include "common/OwnerFile.h"
#include "common/Rights.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "import/ColumnValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace import {

namespace {

// Splits the comma list into one entry per name, all of the same kind, so a column name containing
// a comma or ending in a bracket cannot be given here.
void Add(QList<MigrationColumn>& map, const QString& table, const QString& columns, CopyKind kind = CopyKind::Text)
{
    for (const QString& c : columns.split(u',')) {
        MigrationColumn m{table, c.trimmed(), kind, {}};
        // "列(派生列)": the second column is written from the same source text.
        if (m.column.endsWith(u')')) {
            const qsizetype open = m.column.indexOf(u'(');
            // Must run before the next line shortens m.column, because both read it. For "姓名(助记码)"
            // open is 2, mid(3) gives "助记码)", and chopped(1) drops the bracket; the column then
            // becomes "姓名".
            m.derived = m.column.mid(open + 1).chopped(1);
            m.column = m.column.left(open);
        }
        map << m;
    }
}

// The order within a table matters twice: it is the order of the columns in the INSERT, and the
// first column names a row in failure messages (库存 excepted). Keeping a table's entries together
// also lets CheckOldDatabase read its column list once.
QList<MigrationColumn> BuildMap()
{
    using K = CopyKind;
    QList<MigrationColumn> m;
    Add(m, u"出库单"_s, u"单据编号,填单时间,商品编号,商品名称,所属类别,规格,单位,数量,经办人,出库原因,备注,单价,合计"_s);
    Add(m, u"供应商目录"_s, u"供应商名称,联系人,电话,传真,地址,邮编,电子邮件地址,备注"_s);
    Add(m, u"基本信息"_s, u"标志,网名,姓名,主页,移动电话,固定电话,电子邮件,QQ/MSN,地址,邮编,接受汇款方式"_s);
    Add(m, u"基本信息"_s, u"警告天,回访起始天,回访截止天"_s, K::TextAlways);
    Add(m, u"基本信息"_s, u"过期取消,允许负库存,开启回访功能"_s, K::Boolean);
    Add(m, u"记事本"_s, u"记事时间,主题,内容,记事人"_s);
    Add(m, u"历史邮件"_s, u"目的地址,内容,收件人,备注,时间,主题"_s);
    Add(m, u"客户类别目录"_s, u"类别"_s);
    Add(m, u"客户"_s, u"网名,姓名(助记码),城市,地址,邮编,电话号码,电子邮件地址,信誉等级,QQ,联系时间,登记时间,附注,类别"_s);
    Add(m, u"客户"_s, u"交易额"_s, K::Currency);
    Add(m, u"客户"_s, u"交易次数"_s);
    Add(m, u"库存"_s, u"所属类别,商品编号,商品名称(助记码),规格,单位,库存,订货量,警戒库存,供应商,进货单价,商品说明,备注"_s);
    Add(m, u"商店目录"_s, u"商店名称"_s);
    Add(m, u"模板"_s, u"标题,名称,类别,内容,备注"_s);
    Add(m, u"链接"_s, u"名称,链接"_s);
    Add(m, u"商品分类目录"_s, u"类别"_s);
    Add(m, u"入库单"_s,
        u"单据编号,填单时间,经办人,供应商,商品名称,商品编号,所属类别,规格,单位,数量,进货单价,总金额,入库原因,备注"_s);
    // One old price fills two columns: the text of 零售价 is also stored as 会员价, and that of 批发价 as
    // 进货价.
    Add(m, u"商品目录"_s, u"商品编号,类别,商品名称(助记码),规格,单位,警戒库存,说明,零售价(会员价),批发价(进货价)"_s);
    Add(m, u"图例"_s, u"编号,路径,flag"_s);
    // TextAlways is needed here: it keeps 用户名 and 密码 in the converted row even when empty, and
    // MigrateOldVersionData looks both up with indexOf without testing for -1.
    Add(m, u"用户管理"_s, u"用户名,密码,权限,姓名"_s, K::TextAlways);
    Add(m, u"用户管理"_s,
        u"标志,订单登记,联系客户,收款发货,编辑交易信息,编辑客户信息,交易查询,改变交易状态,库存查询,出库入库,"
        u"察看统计信息,基本目录查询,基本目录修改,历史邮件查询,确认完成"_s,
        K::Boolean);
    Add(m, u"货品列表"_s, u"交易编号,商品编号,名称,数量,规格,单价,折扣,合计"_s);
    Add(m, u"交易"_s, u"交易编号,客户编码,客户要求"_s);
    Add(m, u"交易"_s, u"登记时间,网上成交时间,收到货款时间,发货时间"_s, K::DateTime);
    Add(m, u"交易"_s,
        u"交易状态,交易费用,应收邮资,最后成交价,实际邮资,其他费用,实际收费,交易方式,所在店铺,联系情况,交易完成时间,"
        u"备注,邮寄包裹编号,接受汇款方式,发货方式,货款合计,交易链接,毛利,客户姓名(收货人)"_s);
    Add(m, u"交易"_s, u"收到货款,已经发货,成交通知"_s, K::Boolean);
    Add(m, u"交易"_s, u"处理天"_s, K::TextAlways);
    Add(m, u"交易"_s, u"撤销警告提示,警告处理"_s, K::Boolean);
    Add(m, u"交易"_s, u"经办人"_s, K::TextAlways);
    Add(m, u"回访"_s,
        u"网名,姓名,业务名称,业务发生时间,业务结束时间,距离业务结束时间,回访时间,回访形式,回访员,被回访人,客户满意度,"
        u"客户意见,当前状态,业务编号,备注"_s);
    Add(m, u"单位目录"_s, u"单位"_s);
    Add(m, u"银行帐"_s, u"业务日期,类型,金额,帐户,当前结余,往来对象,备注"_s);
    Add(m, u"银行帐"_s, u"未核实"_s, K::Boolean);
    Add(m, u"日常收支"_s, u"日期,收支类型,金额,摘要,项目"_s);
    Add(m, u"收支项目"_s, u"项目,类型"_s);
    Add(m, u"盘点"_s, u"编号,类别,名称,规格,仓位,单位,库存,进货单价,盈亏数量,盈亏金额,盘点库存,单据编号"_s);
    Add(m, u"盘点单"_s, u"单据编号,日期,经办人,盈亏金额,盈亏数量,备注"_s);
    return m;
}

// Step number -> the table it copies ("" for the steps that copy none).
const QStringList& StepTables()
{
    // Indexed by step - 1 and parallel to MigrationStepTexts: step 21 reads index 20, 交易, whose
    // text is "升级交易信息...". Each table named here needs at least one entry in the map, since the
    // copy takes map.first(). Steps 1, 9, 19 and 29 have no table.
    static const QStringList tables{
        {},         u"出库单"_s,   u"供应商目录"_s, u"基本信息"_s, u"记事本"_s,     u"历史邮件"_s, u"客户类别目录"_s,
        u"客户"_s,   {},           u"库存"_s,       u"商店目录"_s, u"模板"_s,       u"链接"_s,     u"商品分类目录"_s,
        u"入库单"_s, u"商品目录"_s, u"图例"_s,       u"用户管理"_s, {},              u"货品列表"_s, u"交易"_s,
        u"回访"_s,   u"单位目录"_s, u"银行帐"_s,     u"日常收支"_s, u"收支项目"_s,   u"盘点"_s,     u"盘点单"_s,
        {}};
    return tables;
}

// columns and values are parallel lists: the value at an index belongs to the column at the same
// index. Adding through set keeps them so.
struct Row {
    QStringList columns;
    QVariantList values;
    QStringList unreadableDates; // date columns left empty: the old file's date could not be read

    // Overwrites a column that is already there, so no name can appear twice in an INSERT and the
    // last value wins. Merging the settings rows relies on this.
    void set(const QString& column, const QVariant& value)
    {
        const qsizetype at = columns.indexOf(column);
        if (at >= 0) {
            values[at] = value;
        } else {
            columns << column;
            values << value;
        }
    }
};

// The value a column of ours takes for an old text that its kind writes even when empty.
QVariant EmptyValue(const schema::Column& column)
{
    return column.isText() ? QVariant(QString()) : QVariant(qint64(0));
}

// One old row turned into the columns and values of a new one, by the table's map.
Row Convert(const QList<const MigrationColumn*>& map, const QList<qsizetype>& sourceIndex, const QStringList& source)
{
    Row row;
    for (qsizetype i = 0; i < map.size(); ++i) {
        const MigrationColumn& m = *map[i];
        // value() answers an empty text for an index of -1 or past the end, so a source row
        // shorter than its column list reads as empty there.
        const QString text = source.value(sourceIndex[i]);
        const schema::Column& target = SchemaColumn(m.table, m.column);
        // One date the reader cannot express would otherwise stop the whole take-over.
        if ((target.type == schema::ColType::Date || target.type == schema::ColType::DateTime)
            && text == UnreadableDate) {
            // The column and its derived one are left out of the row, so the database's default
            // applies. The name is kept for the caller, which knows the row's place and writes the
            // note.
            row.unreadableDates << m.column;
            continue;
        }
        // Leaving the column out is not the same as writing an empty value: the new row keeps the
        // column's default, and in the settings merge the value of an earlier row stays.
        if (text.isEmpty() && (m.kind == CopyKind::Text || m.kind == CopyKind::DateTime || m.kind == CopyKind::Currency))
            continue;
        QVariant value;
        // A switch made of blanks only counts as off. For the other kinds just the truly empty
        // text is empty; blanks go on to StoredValue.
        if (m.kind == CopyKind::Boolean && text.trimmed().isEmpty()) {
            value = 0;
        } else if (text.isEmpty()) {
            // Only TextAlways gets here: the other kinds have been skipped or handled above.
            value = EmptyValue(target);
        } else {
            QString refusal;
            // The refusal says what is wrong with the text but not where; the convert lambda in
            // MigrateOldVersionData puts the row's place in front.
            const std::optional<QVariant> stored = StoredValue(target, text, &refusal);
            if (!stored)
                throw AppError(refusal);
            // An accepted text may still yield a null value; it is replaced by the empty text or
            // 0.
            value = stored->isNull() ? EmptyValue(target) : *stored;
        }
        row.set(m.column, value);
        // Reached only when the main column was written, so an empty source text of kind Text sets
        // no derived column either. The mnemonic is made from the old text, not from the converted
        // value.
        if (m.derived == u"助记码"_s)
            row.set(m.derived, PinyinInitials(text));
        else if (!m.derived.isEmpty()) {
            QString refusal;
            const std::optional<QVariant> stored = StoredValue(SchemaColumn(m.table, m.derived), text, &refusal);
            if (!stored)
                throw AppError(refusal);
            // Unlike the main column, a null result is kept as null here.
            row.set(m.derived, *stored);
        }
    }
    return row;
}

// Where a failure lies, for the operator and the log: the table, the old row's number and its key.
QString RowPlace(const QString& table, qsizetype index, const QString& keyColumn, const QString& key)
{
    // Rows are counted from 1 for the reader: index 0 of 客户 with the key abc gives
    // "客户第1行（网名=abc）：".
    QString place = u"%1第%2行"_s.arg(table).arg(index + 1);
    // Column and key are filled in by one arg call, so a key that itself contains %1 or %2 is not
    // replaced a second time.
    if (!keyColumn.isEmpty() && !key.isEmpty())
        place += u"（%1=%2）"_s.arg(keyColumn, key);
    return place + u"："_s;
}

// A write refused by the database, said with its place; a unique key already taken is named so.
AppError WriteRefused(const QString& place, const DbError& e)
{
    const QString detail = e.detail();
    // Recognised by the wording of the message alone, for example SQLite's "UNIQUE constraint
    // failed"; a duplicate reported in other words gets the general text, with the detail still
    // attached.
    const bool duplicate = detail.contains(u"UNIQUE"_s, Qt::CaseInsensitive)
                           || detail.contains(u"duplicate key"_s, Qt::CaseInsensitive);
    return AppError(place + (duplicate ? u"与现有的数据重复，不能写入"_s : u"不能写入"_s)
                    + (detail.isEmpty() ? QString() : u"（%1）"_s.arg(detail)));
}

void InsertRow(Db& db, const QString& table, const Row& row)
{
    // A row whose texts were all empty ends up without columns, and an INSERT with an empty column
    // list is not valid SQL in SQLite. The row is still added, with defaults only.
    if (row.columns.isEmpty()) {
        db.exec(u"INSERT INTO %1 DEFAULT VALUES"_s.arg(schema::SqlName(table)));
        return;
    }
    // Names go through schema::SqlName because one such as QQ/MSN cannot stand bare in SQL. There
    // is one ? per name, and row.values binds to them in the same order.
    QStringList names;
    for (const QString& c : row.columns)
        names << schema::SqlName(c);
    db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(schema::SqlName(table), names.join(u", "_s),
                                                     QStringList(names.size(), u"?"_s).join(u", "_s)),
            row.values);
}

} // namespace

const QList<MigrationColumn>& MigrationMap()
{
    // Built at the first call and not changed afterwards, so the pointers to its entries that the
    // copy collects stay valid.
    static const QList<MigrationColumn> map = BuildMap();
    return map;
}

QStringList MigrationTables()
{
    QStringList tables;
    // A table filled by several Add calls, such as 交易, is listed once, at its first appearance.
    for (const MigrationColumn& m : MigrationMap())
        if (!tables.contains(m.table))
            tables << m.table;
    return tables;
}

const QStringList& MigrationStepTexts()
{
    // The status lambda reads index step - 1 without a range check, so the list must keep one text
    // for each of the 29 steps.
    static const QStringList texts{
        u"删除邮件模板信息..."_s, u"升级出库单信息..."_s,   u"升级供应商目录信息..."_s, u"升级基本配置信息..."_s,
        u"升级记事本信息..."_s,   u"升级历史邮件信息..."_s, u"升级客户分类信息..."_s,   u"升级客户目录..."_s,
        u"升级客户排行信息..."_s, u"升级库存信息..."_s,     u"升级商店目录..."_s,       u"升级模板信息..."_s,
        u"升级链接信息..."_s,     u"升级商品分类目录..."_s, u"升级入库单信息..."_s,     u"升级商品目录信息..."_s,
        u"升级图例信息..."_s,     u"升级用户管理信息..."_s, u"升级月度情况信息..."_s,   u"升级货品列表信息..."_s,
        u"升级交易信息..."_s,     u"升级回访信息..."_s,     u"升级计量单位目录..."_s,   u"升级银行帐信息..."_s,
        u"升级日常收支信息..."_s, u"升级日常收支信息..."_s, u"升级盘点信息..."_s,       u"升级盘点单信息..."_s,
        u"结束中..."_s};
    return texts;
}

// Names are compared in lower case on both sides, as the copy also ignores case when it looks for
// a column. The first missing table or column ends the check.
void CheckOldDatabase(const OldDatabase& old)
{
    QSet<QString> tables;
    for (const QString& t : old.tableNames())
        tables.insert(t.toLower());
    QString currentTable;
    QSet<QString> columns;
    for (const MigrationColumn& m : MigrationMap()) {
        if (m.table != currentTable) {
            currentTable = m.table;
            if (!tables.contains(m.table.toLower()))
                throw AppError(u"旧版本的数据文件中没有“%1”表。"_s.arg(m.table));
            columns.clear();
            for (const QString& c : old.columns(m.table))
                columns.insert(c.toLower());
        }
        if (!columns.contains(m.column.toLower()))
            throw AppError(u"旧版本的数据文件中“%1”表没有“%2”列。"_s.arg(m.table, m.column));
    }
}

MigrationResult MigrateOldVersionData(Db& db, const Session& session, const OldDatabase& old,
                                      const MigrationProgress& progress)
{
    RequireRight(session, rights::SuperUser);
    // Stands before the transaction and the first DELETE, so an incomplete old file is refused
    // before anything is touched.
    CheckOldDatabase(old);
    MigrationResult result;
    const auto status = [&](int step) {
        if (progress.status)
            progress.status(MigrationStepTexts()[step - 1]);
    };

    Transaction tx(db);
    // Marks the line between trades already here and those copied below; it is 0 for an empty
    // table. If the highest 流水号 is 120, only trades above 120 can get an entry in 交易积分 at the end.
    // The map does not copy 流水号, so copied trades take new numbers.
    const qint64 tradesBefore = db.scalar(u"SELECT coalesce(max(流水号), 0) FROM 交易"_s).toLongLong();
    for (int step = 1; step <= 29; ++step) {
        status(step);
        // 模板 is emptied here and refilled in step 12. Apart from it and 基本信息, the tables keep
        // their present rows and the old ones are added.
        if (step == 1) {
            db.exec(u"DELETE FROM 模板"_s);
            continue;
        }
        const QString table = StepTables()[step - 1];
        if (table.isEmpty())
            continue;

        QList<const MigrationColumn*> map;
        for (const MigrationColumn& m : MigrationMap())
            if (m.table == table)
                map << &m;
        const QStringList sourceColumns = old.columns(table);
        QList<qsizetype> sourceIndex;
        // Finds each mapped column's position in the old table, giving a list parallel to map:
        // with old columns X, 编号 and 路径, the entry for 编号 gets 1. CheckOldDatabase has already
        // made sure that a match exists.
        for (const MigrationColumn* m : map) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < sourceColumns.size() && at < 0; ++i)
                if (sourceColumns[i].compare(m->column, Qt::CaseInsensitive) == 0)
                    at = i;
            sourceIndex << at;
        }
        // The column that names an old row in a failure: the map's first, the goods code for the stock.
        const QString keyColumn = table == u"库存"_s ? u"商品编号"_s : map.first()->column;
        qsizetype keyAt = -1;
        // keyAt is a position in the source row, not in the map, hence the detour through
        // sourceIndex.
        for (qsizetype i = 0; i < map.size(); ++i)
            if (map[i]->column == keyColumn)
                keyAt = sourceIndex[i];
        const auto place = [&](const QStringList& r, qsizetype index) {
            return RowPlace(table, index, keyColumn, keyAt >= 0 ? r.value(keyAt) : QString());
        };
        const auto convert = [&](const QStringList& r, qsizetype index) {
            try {
                Row row = Convert(map, sourceIndex, r);
                for (const QString& column : row.unreadableDates)
                    result.notes << place(r, index) + u"“%1”的日期无法读出，按空日期升级"_s.arg(column);
                return row;
            } catch (const DbError&) {
                // Passed on unchanged. This clause must stay ahead of the one for AppError, so
                // that a database error is not rewrapped as a row refusal if it is an AppError as
                // well.
                throw;
            } catch (const AppError& e) {
                throw AppError(place(r, index) + e.message());
            }
        };
        // The rows are collected first because progress.restart needs their number before the
        // first one is counted.
        QList<QStringList> rows;
        old.readRows(table, [&](const QStringList& r) { rows << r; });
        if (progress.restart)
            progress.restart(int(rows.size()));

        if (table == u"基本信息"_s) {
            // One settings row: the first old row, every further one written over it.
            db.exec(u"DELETE FROM 基本信息"_s);
            // Columns missing from a later row keep the earlier value: if row 1 has 网名 A and row 2
            // has it empty, A stays. TextAlways and Boolean columns are present in each converted
            // row, so for them the last row decides, even when it is empty.
            Row merged;
            for (qsizetype index = 0; index < rows.size(); ++index) {
                const Row row = convert(rows[index], index);
                for (qsizetype i = 0; i < row.columns.size(); ++i)
                    merged.set(row.columns[i], row.values[i]);
                if (progress.step)
                    progress.step();
            }
            // Without an old settings row nothing is inserted here; the UPDATE at the end then
            // finds no row, and one holding just upgrade=1 is added.
            if (!rows.isEmpty()) {
                // The settings row is found by its mark; another mark would make it a second row.
                merged.set(u"标志"_s, u"OK"_s);
                // The place is the table alone, since the merged row may come from several old
                // ones.
                try {
                    InsertRow(db, table, merged);
                } catch (const DbError& e) {
                    throw WriteRefused(table + u"："_s, e);
                }
            }
            continue;
        }

        // Holds the login names taken so far in lower case: those already in the database and
        // those copied in this run.
        QSet<QString> logins;
        if (table == u"用户管理"_s) {
            QSqlQuery q = db.exec(u"SELECT 用户名 FROM 用户管理"_s);
            while (q.next())
                logins.insert(q.value(0).toString().toLower());
        }
        for (qsizetype index = 0; index < rows.size(); ++index) {
            const QStringList& r = rows[index];
            Row row = convert(r, index);
            if (table == u"用户管理"_s) {
                const QString login = row.values[row.columns.indexOf(u"用户名"_s)].toString();
                // With "admin" present, an old "Admin" is skipped, not merged, and the existing
                // operator keeps password and rights. An empty name is skipped too.
                if (login.isEmpty() || logins.contains(login.toLower())) {
                    result.skippedOperators << login;
                    // Skipped rows are counted as well, so that the bar reaches the number given
                    // to restart.
                    if (progress.step)
                        progress.step();
                    continue;
                }
                logins.insert(login.toLower());
                const qsizetype at = row.columns.indexOf(u"密码"_s);
                // Replaces the old password text before the row is written, so just the result of
                // HashPassword reaches the database. An empty password goes through it too.
                row.values[at] = HashPassword(row.values[at].toString());
            } else if (table == u"客户"_s) {
                // Old turnover is not turned into points at the customer's next purchase.
                const qsizetype at = row.columns.indexOf(u"交易额"_s);
                // 交易额 is copied as Currency, so an empty old amount leaves it out of the row and
                // at is -1; 已换算金额 then keeps its default. Otherwise both get the same figure, say
                // 500 and 500.
                if (at >= 0)
                    row.set(u"已换算金额"_s, row.values[at]);
            }
            try {
                InsertRow(db, table, row);
            } catch (const DbError& e) {
                throw WriteRefused(place(r, index), e);
            }
            if (progress.step)
                progress.step();
        }
    }
    // The old program converted a trade's points at its completion: a completed trade brought over
    // counts as converted with its amount, so completing it again here converts only what changes.
    db.exec(u"INSERT INTO 交易积分 (交易编号, 换算金额) SELECT 交易编号, 实际收费 FROM 交易 WHERE 流水号 > ? "
            "AND 交易编号 IS NOT NULL AND trim(coalesce(交易完成时间, '')) <> '' "
            "AND NOT EXISTS (SELECT 1 FROM 交易积分 k WHERE k.交易编号 = 交易.交易编号)"_s,
            {tradesBefore});
    // The offer at start-up is not made again once the old data is here.
    if (db.exec(u"UPDATE 基本信息 SET upgrade=1"_s).numRowsAffected() == 0)
        db.exec(u"INSERT INTO 基本信息 (upgrade) VALUES (1)"_s);
    // Comes after the points entries and the upgrade mark, so a failure in either also undoes the
    // copied rows.
    tx.commit();
    return result;
}

QString OldInstallFolder(const QString& programPath)
{
    // Taking the later of the two separators copes with mixed paths: "C:\shop\app.exe" gives
    // "C:\shop\". The separator is kept because RegisteredOldInstall appends file names directly.
    // A path without one gives an empty text, which that function treats as no installation.
    const qsizetype cut = std::max(programPath.lastIndexOf(u'\\'), programPath.lastIndexOf(u'/'));
    return cut < 0 ? QString() : programPath.left(cut + 1);
}

bool CarryRememberedUser(const QString& oldConfig, const QString& currentConfig)
{
    IniFile old(oldConfig);
    if (!old.load())
        return false;
    const QString user = old.value(u"Other"_s, u"user"_s);
    if (user.isEmpty())
        return false;
    IniFile current(currentConfig);
    // The current file is loaded before its one value is set, and a failed load, set or save
    // answers false just as a missing name does.
    if (!current.load() || !current.setValue(u"Other"_s, u"user"_s, user))
        return false;
    return current.save();
}

void LogTakeOverFailure(const QString& appDir, const QDateTime& now, const QString& reason)
{
    LogTakeOverNotes(appDir, now, {u"升级失败："_s + reason});
}

void LogTakeOverNotes(const QString& appDir, const QDateTime& now, const QStringList& notes)
{
    if (notes.isEmpty())
        return;
    // The lines name old rows' keys and values: the log is written anew, owner-only, after the
    // earlier lines of a log that is a plain file (never read through a link).
    const QString path = QDir(appDir).filePath(u"upgrade.log"_s);
    QByteArray bytes;
    if (const QFileInfo old(path); old.isFile() && !old.isSymLink()) {
        QFile log(path);
        if (log.open(QIODevice::ReadOnly))
            bytes = log.readAll();
    }
    // All notes of one call carry the same time, and each ends with a line feed, so the next
    // call's lines start on their own line.
    for (const QString& note : notes)
        bytes += (now.toString(u"yyyy-MM-dd HH:mm:ss"_s) + u' ' + note + u'\n').toUtf8();
    WriteOwnerFile(path, bytes);
}

QString BackupBeforeTakeOver(Db& db, const QString& appDir, const QDateTime& now)
{
    const QString path = QDir(appDir).filePath(u"升级前备份_%1.bak"_s.arg(now.toString(u"yyyyMMddHHmmss"_s)));
    // Any result other than Done throws, so a caller that makes the backup first never reaches
    // MigrateOldVersionData without one; that function makes no backup itself.
    if (CopyDataFile(db, path) != CopyResult::Done)
        throw AppError(u"升级前的数据备份失败，没有升级：%1"_s.arg(QDir::toNativeSeparators(path)));
    return path;
}

} // namespace import

#include "common/Registry.h"

namespace import {

std::optional<OldInstall> RegisteredOldInstall(const Registry& registry)
{
    const QString& key = RegistryKeyPreviousVersion;
    // A missing Ver reads as the empty text and so fails the comparison, which is exact.
    if (!registry.keyExists(key) || registry.readString(key, u"Ver"_s).value_or(QString()) != u"1.6"_s)
        return std::nullopt;
    const QString folder = OldInstallFolder(registry.readString(key, u"Path"_s).value_or(QString()));
    if (folder.isEmpty())
        return std::nullopt;
    return OldInstall{folder + u"db.mdb"_s, folder + u"config.ini"_s};
}

OldInstall OldInstallBeside(const QString& dataFile)
{
    // Takes the data file under whatever name was chosen; only config.ini is expected under its
    // fixed name. Neither file is checked for existence.
    return OldInstall{dataFile, QFileInfo(dataFile).dir().filePath(u"config.ini"_s)};
}

QString UpgradeAccessWord(const QString& configFile)
{
    IniFile ini(configFile);
    // The result is not looked at, because an empty word falls back to the default below.
    ini.load();
    const QString word = ini.value(u"Upgrade"_s, u"Word"_s);
    return word.isEmpty() ? u"pelvim"_s : word;
}

} // namespace import
