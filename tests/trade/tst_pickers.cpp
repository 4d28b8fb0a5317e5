// The goods and customer pickers: their searches (typed quotes and wildcards are literal, the class
// box ignored while searching), the class box, the choice that fills the result members, closing
// without a choice, and a list larger than one page.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/DialogWidget.h"
#include "common/SqlListModel.h"
#include "customers/TForm_selCustomer.h"
#include "data/Money.h"
#include "stock/TForm_selgoods.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The values are bound, not spliced into the SQL, so a quote as in 老王's茶 is stored unchanged. Each
// row gets the unit 件, which goodsChoice later expects in MeasureUnit.
void addGoods(Db& db, const QString& code, const QString& name, const QString& initials, const QString& cls,
              const QString& spec)
{
    db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 助记码, 类别, 规格, 单位) VALUES (?, ?, ?, ?, ?, '件')"_s,
            {code, name, initials, cls, spec});
}

// Goods whose texts hold the characters SQL treats specially.
void goodsFixture(Db& db)
{
    // The two classes go in first and in this order; classBox expects them in the box in the same
    // order, with 全部 after them.
    for (const QString& cls : {u"服装"_s, u"食品"_s})
        db.exec(u"INSERT INTO 商品分类目录 (类别) VALUES (?)"_s, {cls});
    // Each special character occurs in one row only: the percent sign in A01, the underscore in
    // the specification of A02, the quote in A03. A search that treated one as a wildcard would
    // list more than that row.
    addGoods(db, u"A01"_s, u"100%纯棉衫"_s, u"CMS"_s, u"服装"_s, u"L"_s);
    addGoods(db, u"A02"_s, u"纯棉T恤"_s, u"CMTX"_s, u"服装"_s, u"XL_2"_s);
    addGoods(db, u"A03"_s, u"老王's茶"_s, u"LWC"_s, u"食品"_s, u"500g"_s);
    addGoods(db, u"A04"_s, u"绿茶"_s, u"LC"_s, u"食品"_s, u"250g"_s);
}

// The list must hold nine texts in the order of the columns below, since they are bound by
// position.
void addCustomer(Db& db, const QStringList& v)
{
    db.exec(u"INSERT INTO 客户 (网名, 姓名, 助记码, 城市, 地址, 电话号码, 电子邮件地址, QQ, 类别) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            QVariantList(v.begin(), v.end()));
}

// As with the goods, each special character belongs to one customer: the underscore to zhang_san,
// the percent sign and the quote (in the address) to li%si.
void customerFixture(Db& db)
{
    for (const QString& cls : {u"VIP"_s, u"普通"_s})
        db.exec(u"INSERT INTO 客户类别目录 (类别) VALUES (?)"_s, {cls});
    addCustomer(db, {u"zhang_san"_s, u"张三"_s, u"ZS"_s, u"上海"_s, u"北京路1号"_s, u"021-5550001"_s,
                     u"zs@example.com"_s, u"12345"_s, u"VIP"_s});
    addCustomer(db, {u"li%si"_s, u"李四"_s, u"LS"_s, u"广州"_s, u"O'Connell街"_s, u"020-5550002"_s,
                     u"ls@example.com"_s, u"67890"_s, u"普通"_s});
    // A class the directory does not hold.
    addCustomer(db, {u"wangwu"_s, u"王五"_s, u"WW"_s, u"杭州"_s, u"西湖区"_s, u"0571-5550003"_s,
                     u" ww@example.org "_s, u"24680"_s, u"散客"_s});
}

// The cast gives null unless the grid sits directly on a SqlListModel. The callers use the result
// unchecked, so a proxy model put in between would have to be unwrapped here.
SqlListModel* listOf(QWidget* dialog) { return qobject_cast<SqlListModel*>(Child<QTableView>(dialog, "DBGrid1")->model()); }

// Reads by field name, so the result does not depend on the order of the columns. The rows keep
// their order on screen, so comparing the list checks the sorting too.
QStringList listed(QWidget* dialog, const QString& field)
{
    const SqlListModel* model = listOf(dialog);
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->value(row, field).toString();
    return values;
}

QStringList classItems(QWidget* dialog)
{
    auto* box = Child<QComboBox>(dialog, "ComboBox1");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Sets the class box, then types into the search box (first something else, so that clearing it is
// a change as well).
void filter(QWidget* dialog, const QString& cls, const QString& typed)
{
    Child<QComboBox>(dialog, "ComboBox1")->setCurrentText(cls);
    auto* edit = Child<QLineEdit>(dialog, "Edit1");
    edit->setText(u"?"_s);
    edit->setText(typed);
}

void doubleClickRow(QWidget* dialog, int row)
{
    auto* grid = Child<QTableView>(dialog, "DBGrid1");
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the grid. The dialog must be shown and the row in view for the point to hit the cell.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void pressEnterOnRow(QWidget* dialog, int row)
{
    auto* grid = Child<QTableView>(dialog, "DBGrid1");
    // A negative row leaves the current index alone; nothingChosen uses that for an empty list,
    // where there is no row to select.
    if (row >= 0)
        grid->setCurrentIndex(grid->model()->index(row, 0));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
}

} // namespace

// Each test builds its own TestAppDir and fills it before creating a picker, which is given no
// database and reads its list by itself. Tests of the list alone use show(); tests of a choice run
// the dialog modally and act on it from a handler registered beforehand.
class TestPickers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every data row, failed ones included. The modal driver's state
    // lives outside this class, so it would otherwise carry over into the next row.
    void cleanup() { ResetModalDriver(); }

    void goodsSearch_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("% is literal") << u"全部"_s << u"%"_s << QStringList{u"A01"_s};
        // As a wildcard pattern this would match all four goods, since every code contains a 0;
        // taken literally it is found only in 100%纯棉衫.
        QTest::newRow("0% is literal") << u"全部"_s << u"0%"_s << QStringList{u"A01"_s};
        QTest::newRow("_ is literal") << u"全部"_s << u"_"_s << QStringList{u"A02"_s};
        QTest::newRow("quote") << u"全部"_s << u"'s"_s << QStringList{u"A03"_s};
        // Lower case finds the initials LC. A03 has LWC, where the two letters are not adjacent,
        // so it stays out.
        QTest::newRow("pinyin initials") << u"全部"_s << u"lc"_s << QStringList{u"A04"_s};
        QTest::newRow("code") << u"全部"_s << u"a0"_s << QStringList{u"A01"_s, u"A02"_s, u"A03"_s, u"A04"_s};
        // Trimming the typed text would turn this into 茶 and list A03 and A04.
        QTest::newRow("blanks as typed") << u"全部"_s << u"茶 "_s << QStringList{};
        QTest::newRow("class ignored while searching") << u"服装"_s << u"茶"_s << QStringList{u"A03"_s, u"A04"_s};
        // With no search text the class decides again: filter() types a question mark first and
        // then clears it.
        QTest::newRow("cleared: the class again") << u"食品"_s << QString() << QStringList{u"A03"_s, u"A04"_s};
        // This text equals no item of the box, so it takes effect only because the box is
        // editable; a fixed list would stay at 全部 and show all four goods.
        QTest::newRow("class trimmed") << u" 服装 "_s << QString() << QStringList{u"A01"_s, u"A02"_s};
    }

    void goodsSearch()
    {
        QFETCH(QString, cls);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        // Locals are destroyed in reverse order, so the picker goes before the message recorder
        // and the directory that holds its database.
        TestAppDir dir;
        ScriptedMsg msg;
        goodsFixture(dir.db());
        TForm_selgoods picker;
        picker.show();
        filter(&picker, cls, typed);
        QCOMPARE(listed(&picker, u"商品编号"_s), codes);
        QVERIFY(msg.shown().isEmpty());
    }

    void customerSearch_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("% is literal") << u"全部"_s << u"%"_s << QStringList{u"li%si"_s};
        QTest::newRow("_ is literal") << u"全部"_s << u"_"_s << QStringList{u"zhang_san"_s};
        QTest::newRow("quote in the address") << u"全部"_s << u"'"_s << QStringList{u"li%si"_s};
        QTest::newRow("address") << u"全部"_s << u"北京路"_s << QStringList{u"zhang_san"_s};
        QTest::newRow("e-mail address") << u"全部"_s << u"example.org"_s << QStringList{u"wangwu"_s};
        QTest::newRow("QQ") << u"全部"_s << u"6789"_s << QStringList{u"li%si"_s};
        QTest::newRow("pinyin initials") << u"全部"_s << u"zs"_s << QStringList{u"zhang_san"_s};
        // All three e-mail addresses contain the text, although only zhang_san is in the class
        // VIP. The expected order is by net name, not the order in which the fixture adds them.
        QTest::newRow("class ignored while searching")
            << u"VIP"_s << u"example"_s << QStringList{u"li%si"_s, u"wangwu"_s, u"zhang_san"_s};
        QTest::newRow("cleared: the class again") << u"普通"_s << QString() << QStringList{u"li%si"_s};
        // wangwu has the class 散客, which the directory lacks; 全部 must mean no class condition, not
        // any of the listed classes.
        QTest::newRow("unknown class under 全部")
            << u"全部"_s << QString() << QStringList{u"li%si"_s, u"wangwu"_s, u"zhang_san"_s};
    }

    void customerSearch()
    {
        QFETCH(QString, cls);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        TestAppDir dir;
        ScriptedMsg msg;
        customerFixture(dir.db());
        TForm_selCustomer picker;
        picker.show();
        filter(&picker, cls, typed);
        QCOMPARE(listed(&picker, u"网名"_s), names);
        QVERIFY(msg.shown().isEmpty());
    }

    // The class box as the directory fills it; a new class keeps the search text but lists the class.
    void classBox_data()
    {
        QTest::addColumn<bool>("withClasses");
        QTest::newRow("classes") << true;
        QTest::newRow("empty directory") << false;
    }

    void classBox()
    {
        QFETCH(bool, withClasses);
        TestAppDir dir;
        goodsFixture(dir.db());
        customerFixture(dir.db());
        // Only the directories are emptied. The goods and customers keep their classes, so the
        // totals of 4 and 3 below hold for both data rows.
        if (!withClasses) {
            dir.db().exec(u"DELETE FROM 商品分类目录"_s);
            dir.db().exec(u"DELETE FROM 客户类别目录"_s);
        }
        TForm_selgoods goods;
        goods.show();
        TForm_selCustomer customers;
        customers.show();
        // An empty directory leaves the box without items, not even 全部, yet its text still reads
        // 全部 and everything is listed.
        QCOMPARE(classItems(&goods), withClasses ? QStringList({u"服装"_s, u"食品"_s, u"全部"_s}) : QStringList());
        QCOMPARE(classItems(&customers), withClasses ? QStringList({u"VIP"_s, u"普通"_s, u"全部"_s}) : QStringList());
        QCOMPARE(Child<QComboBox>(&goods, "ComboBox1")->currentText(), u"全部"_s);
        QCOMPARE(Child<QComboBox>(&customers, "ComboBox1")->currentText(), u"全部"_s);
        QCOMPARE(listOf(&goods)->totalCount(), 4);
        QCOMPARE(listOf(&customers)->totalCount(), 3);

        // The order matters: the text is typed first, so the later class change has to override
        // it. The text alone would list A03 and A04; the class 服装 lists A01 and A02.
        Child<QLineEdit>(&goods, "Edit1")->setText(u"茶"_s);
        Child<QComboBox>(&goods, "ComboBox1")->setCurrentText(u"服装"_s);
        QCOMPARE(Child<QLineEdit>(&goods, "Edit1")->text(), u"茶"_s);
        QCOMPARE(listed(&goods, u"商品编号"_s), (QStringList{u"A01"_s, u"A02"_s}));
    }

    void goodsChoice_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("double click") << false;
        QTest::newRow("Enter") << true;
    }

    void goodsChoice()
    {
        QFETCH(bool, byEnter);
        TestAppDir dir;
        goodsFixture(dir.db());
        // Raw money counts ten-thousandths: 125000 reads back as 12.5 and 80000 as 8. Four
        // different prices show up a mix-up between the result members.
        dir.db().exec(u"UPDATE 商品目录 SET 警戒库存 = 5, 零售价 = ?, 批发价 = ?, 会员价 = 0, 进货价 = ? "
                      "WHERE 商品编号 = 'A02'"_s,
                      {Money::fromRaw(125000).toDb(), Money::fromUnits(10).toDb(), Money::fromRaw(80000).toDb()});
        dir.db().exec(u"INSERT INTO 库存 (商品编号, 库存) VALUES ('A02', 7)"_s);

        TForm_selgoods picker;
        QCOMPARE(picker.GoodsCode, QString());
        QCOMPARE(picker.WarnStock, 0);
        // Registered before ExecDialog, which does not return until the dialog has closed. The
        // checks in this lambda return only from the lambda when they fail; the test function
        // itself goes on after ExecDialog.
        OnNextModal([&](QWidget* w) {
            // Focus follows the active window; other tests running at the same time must not steal it.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            auto* stock = Child<QLabel>(w, "Label3");
            QCOMPARE(stock->text(), u"该商品当前库存：0"_s); // A01 has no stock row
            // The search box has the focus; Enter there moves it to the list.
            auto* edit = Child<QLineEdit>(w, "Edit1");
            QCOMPARE(QApplication::focusWidget(), edit);
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(w->isVisible());
            QCOMPARE(QApplication::focusWidget(), Child<QTableView>(w, "DBGrid1"));
            // Row 1 is A02, the only one with a stock row, so the label must follow the current
            // row from 0 to 7.
            Child<QTableView>(w, "DBGrid1")->setCurrentIndex(listOf(w)->index(1, 0));
            QCOMPARE(stock->text(), u"该商品当前库存：7"_s);
            QTest::keyClick(Child<QTableView>(w, "DBGrid1"), Qt::Key_Down); // other keys only move
            QVERIFY(w->isVisible());
            // The Down key has moved on to A03, so both ways of choosing must first return to row
            // 1; taking the row left current would fill in A03.
            byEnter ? pressEnterOnRow(w, 1) : doubleClickRow(w, 1);
            QVERIFY(!w->isVisible());
        });
        ExecDialog(picker);
        QVERIFY(AllModalsHandled());
        QCOMPARE(picker.GoodsCode, u"A02"_s);
        QCOMPARE(picker.GoodsName, u"纯棉T恤"_s);
        QCOMPARE(picker.Spec, u"XL_2"_s);
        QCOMPARE(picker.GoodsClass, u"服装"_s);
        QCOMPARE(picker.MeasureUnit, u"件"_s);
        QCOMPARE(picker.WarnStock, 5);
        QCOMPARE(picker.RetailPrice.toString(), u"12.5"_s);
        QCOMPARE(picker.WholesalePrice.toString(), u"10"_s);
        QCOMPARE(picker.MemberPrice.toString(), u"0"_s);
        QCOMPARE(picker.PurchasePrice.toString(), u"8"_s);
    }

    // Qt Test finds a data function by the test's name plus _data, so sharing the rows needs this
    // forwarding slot.
    void customerChoice_data() { goodsChoice_data(); }

    void customerChoice()
    {
        QFETCH(bool, byEnter);
        TestAppDir dir;
        customerFixture(dir.db());
        dir.db().exec(u"UPDATE 客户 SET 邮编 = '310000', 信誉等级 = '良好', 联系时间 = '晚上', 会员等级 = '金卡' "
                      "WHERE 网名 = 'wangwu'"_s);
        TForm_selCustomer picker;
        OnNextModal([&](QWidget* w) {
            // By net name the list reads li%si, wangwu, zhang_san. value(1) gives an empty string
            // on a shorter list, so the comparison fails instead of running past the end.
            QCOMPARE(listed(w, u"网名"_s).value(1), u"wangwu"_s);
            byEnter ? pressEnterOnRow(w, 1) : doubleClickRow(w, 1);
        });
        ExecDialog(picker);
        QVERIFY(AllModalsHandled());
        const QStringList chosen{picker.NetName,     picker.RealName,   picker.City,        picker.Address,
                                 picker.PostCode,    picker.Phone,      picker.Email,       picker.CreditLevel,
                                 picker.QQNumber,    picker.ContactTime, picker.CustomerClass, picker.MemberLevel};
        // The e-mail address keeps the blanks around it: the picker hands the stored texts over as
        // they are.
        QCOMPARE(chosen, (QStringList{u"wangwu"_s, u"王五"_s, u"杭州"_s, u"西湖区"_s, u"310000"_s, u"0571-5550003"_s,
                                      u" ww@example.org "_s, u"良好"_s, u"24680"_s, u"晚上"_s, u"散客"_s, u"金卡"_s}));
    }

    // Closed without a choice, or a choice on an empty list: nothing chosen.
    void nothingChosen_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("closed") << 0;
        QTest::newRow("Enter on an empty list") << 1;
        QTest::newRow("double click on an empty list") << 2;
    }

    void nothingChosen()
    {
        QFETCH(int, how);
        TestAppDir dir;
        goodsFixture(dir.db());
        customerFixture(dir.db());
        // The same handler serves both dialogs and captures the case by value.
        const auto act = [how](QWidget* w) {
            if (how == 0) {
                w->close();
                return;
            }
            Child<QLineEdit>(w, "Edit1")->setText(u"no such thing"_s);
            QCOMPARE(listOf(w)->rowCount(), 0);
            // findChild gives null where a dialog has no such label, so the stock check is skipped
            // there; the goods picker must show 0 once no row is left.
            if (auto* stock = w->findChild<QLabel*>(u"Label3"_s))
                QCOMPARE(stock->text(), u"该商品当前库存：0"_s);
            if (how == 1)
                pressEnterOnRow(w, -1);
            else
                QTest::mouseDClick(Child<QTableView>(w, "DBGrid1")->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            // Choosing on an empty list still closes the dialog; the result members checked below
            // must stay blank.
            QVERIFY(!w->isVisible());
        };
        TForm_selgoods goods;
        OnNextModal(act);
        ExecDialog(goods);
        TForm_selCustomer customers;
        OnNextModal(act);
        ExecDialog(customers);
        QVERIFY(AllModalsHandled());
        // The joined text is empty only if every member is, so one comparison covers them all.
        QCOMPARE(goods.GoodsCode + goods.GoodsName + goods.Spec + goods.GoodsClass + goods.MeasureUnit, QString());
        for (const Money price : {goods.RetailPrice, goods.WholesalePrice, goods.MemberPrice, goods.PurchasePrice})
            QVERIFY(price.isZero());
        QCOMPARE(goods.WarnStock, 0);
        QCOMPARE(customers.NetName + customers.RealName + customers.City + customers.Address + customers.PostCode
                     + customers.Phone + customers.Email + customers.CreditLevel + customers.QQNumber
                     + customers.ContactTime + customers.CustomerClass + customers.MemberLevel,
                 QString());
    }

    // More rows than a page: the list opens with the true total; a title click sorts
    // in SQL, a new search returns to the statement's order.
    void largeList()
    {
        TestAppDir dir;
        {
            // One transaction spans all 900 inserts and is committed before the pickers open.
            Transaction tx(dir.db());
            for (int i = 1; i <= 450; ++i) {
                // Padding to three digits (7 gives G007) makes text order equal number order;
                // without it G10 would sort before G2 and the last row would be G99.
                addGoods(dir.db(), u"G%1"_s.arg(i, 3, 10, QChar(u'0')), u"货品%1"_s.arg(i), {}, u"服装"_s, {});
                dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, ?)"_s,
                              {u"net%1"_s.arg(i, 3, 10, QChar(u'0')), u"客户%1"_s.arg(i)});
            }
            tx.commit();
        }
        TForm_selgoods goods;
        goods.show();
        TForm_selCustomer customers;
        customers.show();
        // The casts give both pointers one type, which the braced list needs for its deduction.
        for (QWidget* w : {static_cast<QWidget*>(&goods), static_cast<QWidget*>(&customers)}) {
            SqlListModel* model = listOf(w);
            QCOMPARE(model->totalCount(), 450);
            QCOMPARE(model->rowCount(), 450);
            QHeaderView* titles = Child<QTableView>(w, "DBGrid1")->horizontalHeader();
            // Two clicks on the first title leave the list descending, so the last number comes
            // first. Emitting the header's signal directly avoids aiming at a title with the
            // mouse.
            titles->sectionClicked(0);
            titles->sectionClicked(0);
            QCOMPARE(model->value(0, model->columns().first().field).toString(), w == &goods ? u"G450"_s : u"net450"_s);
            QCOMPARE(model->totalCount(), 450);
            // Every code contains G and every net name contains net, so the search keeps all 450
            // rows and only the order can change.
            Child<QLineEdit>(w, "Edit1")->setText(w == &goods ? u"G"_s : u"net"_s);
            QCOMPARE(model->sortText(), QString());
            QCOMPARE(model->value(0, model->columns().first().field).toString(), w == &goods ? u"G001"_s : u"net001"_s);
            QCOMPARE(model->totalCount(), 450);
            QCOMPARE(model->rowCount(), 450);
        }
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class.
QUORVEL_TEST(pickers, TestPickers)
#include "tst_pickers.moc"
