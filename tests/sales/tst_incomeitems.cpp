// The income and expense items: what saving accepts and refuses, the names the cash book offers per
// direction, and the window "收支项目".

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/RecordModeWidget.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "sales/IncomeItems.h"
#include "sales/TForm_IncomingAndExpenses_Item.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds both directory rights, which saving and deleting need; the reader session in
// changeDeleteAndRights has the query right alone and is refused.
const Session Editor{.rights = rights::DirectoryQuery | rights::DirectoryEdit};

// A fresh shop starts with the items the documents name; these tests start from none.
struct EmptyItems : TestAppDir {
    // The base is constructed before this body runs, so db() can already be used here.
    EmptyItems() { db().exec(u"DELETE FROM 收支项目"_s); }
};

// The table as "name/type" rows in id order.
QStringList items(Db& db)
{
    QStringList rows;
    for (const money::IncomeItem& item : money::IncomeItemRows(db))
        rows << item.name + u'/' + item.type;
    return rows;
}

// An empty result means the work went through, which is why accepted rows in save_data expect
// QString(). Only AppError is turned into text; an exception of another type leaves this function
// and fails the test.
QString refusalOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

// Each test builds its own EmptyItems, so no rows carry over from one test or data row to the
// next.
class TestIncomeItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void save_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("after");
        // The row that save() stores first, so every "after" list is the whole table and not just
        // the change.
        const QStringList before{u"房租/支"_s};
        QTest::newRow("income, trimmed") << u" 利息 "_s << u" 收"_s << QString() << (before + QStringList{u"利息/收"_s});
        // Names are not unique: the second 房租 becomes a row of its own and is not merged with the
        // first.
        QTest::newRow("same name again") << u"房租"_s << u"支"_s << QString() << (before + QStringList{u"房租/支"_s});
        QTest::newRow("no type") << u"利息"_s << u""_s << money::ItemTypeRequired << before;
        // The type must match exactly after trimming; 收入 is refused although it begins with 收.
        QTest::newRow("other type") << u"利息"_s << u"收入"_s << money::ItemTypeRequired << before;
        QTest::newRow("blank name") << u"  "_s << u"收"_s << money::ItemNameRequired << before;
    }

    void save()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, refusal);
        QFETCH(QStringList, after);
        EmptyItems dir;
        money::SaveIncomeItem(dir.db(), Editor, 0, u"房租"_s, u"支"_s);
        // Id 0 adds an item. The table is compared after a refusal too, so a save that reports an
        // error but still writes would fail.
        QCOMPARE(refusalOf([&] { money::SaveIncomeItem(dir.db(), Editor, 0, name, type); }), refusal);
        QCOMPARE(items(dir.db()), after);
    }

    void changeDeleteAndRights()
    {
        EmptyItems dir;
        // The returned id is kept, as the later change, the deletions and the save to a deleted
        // item all address this row.
        const qint64 rent = money::SaveIncomeItem(dir.db(), Editor, 0, u"房租"_s, u"支"_s);
        money::SaveIncomeItem(dir.db(), Editor, 0, u"利息"_s, u"收"_s);
        // A changed item is checked as a new one: the cash book could not offer it otherwise.
        QCOMPARE(refusalOf([&] { money::SaveIncomeItem(dir.db(), Editor, rent, u"房租"_s, u"x"_s); }),
                 money::ItemTypeRequired);
        // A change returns the id it was given and keeps the row, so 水电 still comes before 利息 in
        // id order.
        QCOMPARE(money::SaveIncomeItem(dir.db(), Editor, rent, u"水电"_s, u"支"_s), rent);
        QCOMPARE(items(dir.db()), (QStringList{u"水电/支"_s, u"利息/收"_s}));

        const Session reader{.rights = rights::DirectoryQuery};
        // Only the fact of a refusal is checked for missing rights, not its wording.
        QVERIFY(!refusalOf([&] { money::SaveIncomeItem(dir.db(), reader, 0, u"a"_s, u"收"_s); }).isEmpty());
        QVERIFY(!refusalOf([&] { money::DeleteIncomeItem(dir.db(), reader, rent); }).isEmpty());

        // The cash book keeps its entries' texts when their item goes.
        dir.db().exec(u"INSERT INTO 日常收支 (日期, 收支类型, 金额, 项目) VALUES ('2024-03-01', '支', 10000, '水电')"_s);
        QVERIFY(money::DeleteIncomeItem(dir.db(), Editor, rent));
        // The second deletion finds no row and returns false without raising an error.
        QVERIFY(!money::DeleteIncomeItem(dir.db(), Editor, rent));
        QCOMPARE(items(dir.db()), QStringList{u"利息/收"_s});
        QCOMPARE(dir.db().scalar(u"SELECT 项目 FROM 日常收支"_s).toString(), u"水电"_s);
        // Saving under an id that is gone is refused; it does not quietly add a new item.
        QVERIFY(!refusalOf([&] { money::SaveIncomeItem(dir.db(), Editor, rent, u"a"_s, u"收"_s); }).isEmpty());
    }

    void namesByDirection_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("names");
        // Both 利息 rows are of type 收, so the name is offered twice, without removing duplicates.
        QTest::newRow("收") << u"收"_s << QStringList{u"利息"_s, u"利息"_s};
        QTest::newRow("支 with blanks") << u" 支 "_s << QStringList{u"房租"_s};
        QTest::newRow("empty: all") << u""_s << QStringList{u"利息"_s, u"房租"_s, u"杂项"_s, u"利息"_s};
        // 其它 is the stored type of 杂项, yet it yields nothing: a direction other than 收, 支 or empty
        // is not looked up as a type.
        QTest::newRow("other text: none") << u"其它"_s << QStringList{};
    }

    void namesByDirection()
    {
        QFETCH(QString, direction);
        QFETCH(QStringList, names);
        EmptyItems dir;
        // An item whose type was set to another text elsewhere is offered only in the full list.
        dir.db().exec(u"INSERT INTO 收支项目 (项目, 类型) VALUES ('利息', '收'), ('房租', '支'), ('杂项', '其它'), "
                      "('利息', '收')"_s);
        QCOMPARE(money::IncomeItemNames(dir.db(), direction), names);
    }

    void window()
    {
        EmptyItems dir;
        dir.db().exec(u"INSERT INTO 收支项目 (项目, 类型) VALUES ('房租', '支')"_s);
        ScriptedMsg msg;
        // The window is given no session of its own, so the current one is set before it is
        // constructed.
        SetCurrentSession(Editor);
        TForm_IncomingAndExpenses_Item w;
        QCOMPARE(w.windowTitle(), u"收支项目"_s);
        auto* grid = Child<QTableView>(&w, "DBGrid2");
        auto* name = Child<QLineEdit>(&w, "DBEdit1");
        auto* type = Child<QComboBox>(&w, "suiDBComboBox1");
        auto* newButton = Child<QPushButton>(&w, "BitBtn1");
        auto* modifyButton = Child<QPushButton>(&w, "BitBtn2");
        auto* deleteButton = Child<QPushButton>(&w, "BitBtn3");
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"收支项目"_s);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), u"收/支"_s);
        // The first row is loaded into the fields on opening, without a click in the grid.
        QCOMPARE(name->text(), u"房租"_s);

        // A new item without a direction stays open with the message; choosing "支" saves it.
        newButton->click();
        // The same button starts the new item and then saves it, so the next click on it is the
        // save.
        QCOMPARE(newButton->text(), RecordMode::saveCaption());
        QVERIFY(!modifyButton->isEnabled());
        name->setText(u"运费"_s);
        newButton->click();
        QCOMPARE(msg.infoTexts(), QStringList{money::ItemTypeRequired});
        QCOMPARE(w.mode()->mode(), RecordMode::Adding);
        type->setCurrentText(u"支"_s);
        newButton->click();
        QCOMPARE(w.mode()->mode(), RecordMode::Browse);
        QCOMPARE(items(dir.db()), (QStringList{u"房租/支"_s, u"运费/支"_s}));
        // The grid moves to the added row, and the change and deletion below act on 运费 because of
        // that.
        QCOMPARE(grid->currentIndex().row(), 1);

        // Changing: the direction is checked here too.
        modifyButton->click();
        // A QComboBox that is not editable ignores text missing from its list; 支 would then stay
        // and the save would succeed, so the Changing check also depends on the box taking free
        // text.
        type->setCurrentText(u"进"_s);
        modifyButton->click();
        QCOMPARE(w.mode()->mode(), RecordMode::Changing);
        type->setCurrentText(u"收"_s);
        modifyButton->click();
        QCOMPARE(items(dir.db()), (QStringList{u"房租/支"_s, u"运费/收"_s}));

        // Deleting asks first; Cancel keeps the item.
        msg.answer(false).answer(true);
        deleteButton->click();
        QCOMPARE(items(dir.db()).size(), 2);
        deleteButton->click();
        QCOMPARE(items(dir.db()), QStringList{u"房租/支"_s});
        QCOMPARE(msg.shown().last().text, u"确定删除吗？"_s);
        // With 运费 deleted, the fields show the remaining row instead of the deleted item's text.
        QCOMPARE(name->text(), u"房租"_s);
    }
};

QUORVEL_TEST(incomeitems, TestIncomeItems)
#include "tst_incomeitems.moc"
