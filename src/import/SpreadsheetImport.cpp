#include "import/SpreadsheetImport.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "import/ColumnValues.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace import {

namespace {

// One column written per sheet row: which box feeds it, and whether the mnemonic code goes with it.
struct Target {
    int box;
    QString column;
    bool mnemonic = false; // a name: kept as the books keep names (CleanName), its mnemonic code beside it
};

struct TargetTable {
    QString table;
    QList<Target> targets;  // the key (box 0) first
    bool stampToday = false; // 登记时间 := today
};

QList<TargetTable> TargetsOf(ImportKind kind)
{
    if (kind == ImportKind::Customers)
        return {{u"客户"_s,
                 {{0, u"网名"_s}, {1, u"姓名"_s, true}, {2, u"类别"_s}, {3, u"城市"_s}, {4, u"电话号码"_s},
                  {5, u"地址"_s}, {6, u"邮编"_s}, {7, u"电子邮件地址"_s}, {8, u"QQ"_s}, {9, u"附注"_s}},
                 true}};
    return {{u"商品目录"_s,
             {{0, u"商品编号"_s}, {1, u"类别"_s}, {2, u"商品名称"_s, true}, {3, u"规格"_s}, {4, u"单位"_s},
              {5, u"零售价"_s}, {6, u"进货价"_s}, {7, u"会员价"_s}, {8, u"批发价"_s}, {10, u"警戒库存"_s},
              {11, u"条码"_s}, {12, u"说明"_s}}},
            {u"库存"_s,
             {{0, u"商品编号"_s}, {1, u"所属类别"_s}, {2, u"商品名称"_s, true}, {3, u"规格"_s}, {4, u"单位"_s},
              {6, u"进货单价"_s}, {9, u"库存"_s}, {10, u"警戒库存"_s}, {12, u"备注"_s}, {13, u"供应商"_s}}}};
}

QString KeyMissingText(ImportKind kind)
{
    return kind == ImportKind::Customers ? u"“网名/编号”为必填写项目,如果没有,请选择“系统自动生成”！"_s
                                         : u"“商品编号”为必填写项目,如果没有,请选择“系统自动生成”！"_s;
}

// The first few keys of a list, for a message that stays readable.
QString FirstKeys(const QStringList& keys)
{
    constexpr qsizetype Shown = 10;
    QString text = keys.mid(0, Shown).join(u"、"_s);
    if (keys.size() > Shown)
        text += u" 等%1个"_s.arg(keys.size());
    return text;
}

struct PreparedRow {
    QStringList columns;
    QVariantList values;
};

} // namespace

const QStringList& MappingLabels(ImportKind kind)
{
    static const QStringList customers{u"编号/网名："_s, u"客户姓名："_s, u"所属类别："_s, u"城市/省份："_s,
                                       u"联系电话："_s, u"地址："_s, u"邮编："_s, u"邮件地址："_s,
                                       u"QQ/MSN："_s, u"备注："_s};
    static const QStringList goods{u"商品编号："_s, u"类别："_s, u"商品名称："_s, u"规格："_s, u"单位："_s,
                                   u"零售价："_s, u"进货价："_s, u"会员价："_s, u"批发价："_s, u"库存量："_s,
                                   u"警戒库存："_s, u"条形码："_s, u"备注："_s, u"供应商："_s};
    return kind == ImportKind::Customers ? customers : goods;
}

QStringList FreeKeys(Db& db, const QString& stem, const QList<QPair<QString, QString>>& tableColumns, int count)
{
    QSet<qint64> taken;
    for (const auto& [table, column] : tableColumns) {
        // Identifiers come from the fixed import maps, never from the sheet.
        QSqlQuery q = db.exec(u"SELECT %1 FROM %2 WHERE %1 LIKE ? ESCAPE '\\'"_s.arg(column, table),
                              {EscapeLike(stem) + u'%'});
        while (q.next()) {
            const QString tail = q.value(0).toString().mid(stem.size());
            bool ok = false;
            const qint64 n = tail.toLongLong(&ok);
            if (ok && n > 0 && QString::number(n) == tail)
                taken.insert(n);
        }
    }
    QStringList keys;
    for (qint64 n = 1; keys.size() < count; ++n)
        if (!taken.contains(n))
            keys << stem + QString::number(n);
    return keys;
}

int ImportSheet(Db& db, const Session& session, ImportKind kind, const SheetTable& sheet,
                const ImportRequest& request, const std::function<void()>& step)
{
    RequireRight(session, rights::SuperUser);
    const QList<TargetTable> tables = TargetsOf(kind);
    const qsizetype boxCount = MappingLabels(kind).size();

    // Every box names a column of the sheet, before the first row.
    QList<qsizetype> sourceOf(boxCount, -1);
    for (qsizetype b = 0; b < boxCount && b < request.boxes.size(); ++b) {
        const QString name = request.boxes[b].trimmed();
        if (name.isEmpty())
            continue;
        sourceOf[b] = sheet.columnIndex(name);
        if (sourceOf[b] < 0)
            throw AppError(u"数据表中没有“%1”这一列（%2）！"_s.arg(name, MappingLabels(kind)[b]));
    }
    if (sourceOf[0] < 0 && !request.generateKeys)
        throw AppError(KeyMissingText(kind));

    const int rowCount = int(sheet.rows.size());
    QStringList keys;
    if (sourceOf[0] >= 0) {
        QHash<QString, int> seen;
        QStringList repeated;
        for (int r = 0; r < rowCount; ++r) {
            // The key as its column stores it and as the books keep codes (CleanName), the same in every
            // table, so that the sheet's key is the one typed into a bill or a registration.
            QString key;
            for (const TargetTable& t : tables) {
                QString refusal;
                const std::optional<QVariant> stored =
                    StoredValue(SchemaColumn(t.table, t.targets[0].column), CleanName(sheet.rows[r][sourceOf[0]]), &refusal);
                if (!stored)
                    throw AppError(u"第%1行：%2，没有导入任何记录！"_s.arg(r + 2).arg(refusal));
                key = stored->toString().trimmed();
            }
            if (key.isEmpty())
                throw AppError(u"第%1行的“%2”是空的，没有导入任何记录！"_s.arg(r + 2).arg(
                    MappingLabels(kind)[0].chopped(1)));
            // Two keys are repeated when the key column would hold them as one; any other fold lets
            // a pair through to the unique index, or refuses a pair the books keep apart.
            if (seen[MainDialect().textKey(key)]++ == 1)
                repeated << key;
            keys << key;
        }
        if (!repeated.isEmpty())
            throw AppError(u"以下编号在数据表中重复，没有导入任何记录：\n%1"_s.arg(FirstKeys(repeated)));
        QStringList existing;
        for (const QString& key : std::as_const(keys))
            for (const TargetTable& t : tables)
                if (db.exists(u"SELECT 1 FROM %1 WHERE %2 = ?"_s.arg(t.table, t.targets[0].column), {key})) {
                    existing << key;
                    break;
                }
        if (!existing.isEmpty())
            throw AppError(u"以下编号已经存在，没有导入任何记录：\n%1"_s.arg(FirstKeys(existing)));
    }

    // Every value converted before anything is written.
    const QString today = DateText(session.today());
    QList<QList<PreparedRow>> prepared(tables.size());
    for (qsizetype t = 0; t < tables.size(); ++t) {
        for (int r = 0; r < rowCount; ++r) {
            PreparedRow row;
            for (const Target& target : tables[t].targets) {
                if (target.box == 0 || sourceOf[target.box] < 0)
                    continue;
                const QString& cell = sheet.rows[r][sourceOf[target.box]];
                const QString text = target.mnemonic ? CleanName(cell) : cell;
                QString refusal;
                const std::optional<QVariant> value =
                    StoredValue(SchemaColumn(tables[t].table, target.column), text, &refusal);
                if (!value)
                    throw AppError(u"第%1行：%2，没有导入任何记录！"_s.arg(r + 2).arg(refusal));
                if (value->isNull())
                    continue;
                row.columns << target.column;
                row.values << *value;
                if (target.mnemonic) {
                    row.columns << u"助记码"_s;
                    row.values << PinyinInitials(value->toString());
                }
            }
            if (tables[t].stampToday) {
                row.columns << u"登记时间"_s;
                row.values << today;
            }
            prepared[t] << row;
        }
    }

    Transaction tx(db);
    if (sourceOf[0] < 0) {
        // Generated keys are drawn inside the transaction, free in every table the rows go to.
        QList<QPair<QString, QString>> keyColumns;
        for (const TargetTable& t : tables)
            keyColumns << qMakePair(t.table, t.targets[0].column);
        const QString prefix = kind == ImportKind::Customers ? u"KH"_s : u"SP"_s;
        keys = FreeKeys(db, prefix + session.today().toString(u"yyMMdd"_s) + u'-', keyColumns, rowCount);
    }
    for (qsizetype t = 0; t < tables.size(); ++t) {
        for (int r = 0; r < rowCount; ++r) {
            const PreparedRow& row = prepared[t][r];
            const QStringList columns = QStringList{tables[t].targets[0].column} + row.columns;
            const QVariantList values = QVariantList{keys[r]} + row.values;
            db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tables[t].table, columns.join(u", "_s),
                                                             QStringList(columns.size(), u"?"_s).join(u", "_s)),
                    values);
            if (step)
                step();
        }
    }
    tx.commit();
    return rowCount;
}

} // namespace import
