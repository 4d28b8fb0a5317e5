#pragma once
// The income and expense items 收支项目: the names the cash book offers for an entry's 项目, each
// marked "收" or "支". Rows are addressed by id: two items may share a name (the cash book then lists
// it twice), and a cash-book entry keeps its 项目 text when its item changes or goes.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace money {

struct IncomeItem {
    qint64 id = 0;
    QString name; // 项目
    QString type; // 类型: "收" or "支" (a row changed elsewhere may hold anything)
};

inline const QString ItemTypeRequired = QStringLiteral("必须选择收支类型(“收”或者“支”)");
inline const QString ItemNameRequired = QStringLiteral("收支项目不能为空！");

// Every item in the table's order.
QList<IncomeItem> IncomeItemRows(Db& db);
// The names the cash book offers for a direction text: "收" or "支" the items of that type, an empty
// text every item. Blanks around the text are ignored; any other text offers nothing.
QStringList IncomeItemNames(Db& db, const QString& direction);

// Adds (id 0) or rewrites an item; returns its id. Names and types are stored trimmed. Refuses an empty
// name (ItemNameRequired) and a type other than "收" or "支" (ItemTypeRequired); needs the right to
// change directories. A row gone meanwhile is an AppError.
qint64 SaveIncomeItem(Db& db, const Session& session, qint64 id, const QString& name, const QString& type);
// False when the row was gone already.
bool DeleteIncomeItem(Db& db, const Session& session, qint64 id);

// The refusal SaveIncomeItem would give, without writing (the window focuses the field it names).
std::optional<QString> CheckIncomeItem(const QString& name, const QString& type);

} // namespace money
