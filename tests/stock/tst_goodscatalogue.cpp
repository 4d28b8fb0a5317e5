// The goods catalogue: the rules of a goods row (limits, duplicate codes, the class question, units),
// the search modes, 库存同步, deletion, the purchase-price right and one walk through the window.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "stock/GoodsCatalogue.h"
#include "stock/GoodsDirectories.h"
#include "stock/TForm_goodsList.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;
using stock::GoodsItem;

namespace {

// Writes the row straight into the table, past the checks and cleaning of SaveGoodsItem, so a case
// can set up codes that the service would rewrite. The mnemonic code is worked out from the name
// here because the fuzzy search cases look for it. The return value is the row id that later saves
// and deletes use.
qint64 AddGoods(Db& db, const QString& code, const QString& name, const QString& goodsClass = {},
                const QString& unit = {}, const QString& size = {}, const QString& description = {})
{
    return db.insert(u"商品目录"_s, u"INSERT INTO 商品目录 (商品编号, 商品名称, 助记码, 类别, 单位, 规格, 说明) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                     {code, name, PinyinInitials(name), goodsClass, unit, size, description});
}

// Class, 规格, unit and warning level are fixed old values that match no catalogue row in these
// cases, so whatever a stock sync overwrites shows up in the comparison.
void AddStock(Db& db, const QString& code, const QString& name, qint64 quantity)
{
    db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 规格, 单位, 库存, 警戒库存) VALUES (?, ?, '旧类', '旧规格', '旧单位', ?, 1)"_s,
            {code, name, quantity});
}

// An id of 0 makes SaveGoodsItem add a new row; the id of a stored row makes it change that row.
// Class, unit and prices keep their defaults, so no class question arises unless a case sets a
// class.
GoodsItem Item(const QString& code, const QString& name, qint64 id = 0)
{
    GoodsItem item;
    item.id = id;
    item.code = code;
    item.name = name;
    return item;
}

// Every row of a table as "a|b|c" over the given columns, in row order.
QStringList Rows(Db& db, const QString& table, const QString& columns)
{
    QStringList rows;
    // Sorting by the key column gives rows in the order they were added, whatever their codes are
    // now. Expected lists rely on this: a row whose code changes from A to C still comes before B.
    // Table and column names are pasted into the SQL text, so pass only literals.
    QSqlQuery q = db.exec(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(columns, table, KeyColumn(table)));
    while (q.next()) {
        QStringList values;
        // NULL and empty text both come out as an empty field, so "G1||串" does not tell which of
        // the two is stored for the class.
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

// Runs a filter the way a list would: its FROM and WHERE text carries placeholders, and its params
// must be bound in the same call. Sorting by code makes the expected lists independent of the
// order in which goods were added.
QStringList Codes(Db& db, const stock::CatalogueFilter& filter)
{
    QStringList codes;
    QSqlQuery q = db.exec(u"SELECT 商品编号 "_s + filter.fromWhere + u" ORDER BY 商品编号"_s, filter.params);
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// Turns a refusal into a value that can be compared: the message of the AppError, or an empty
// string when the work went through. Exceptions of other types pass on to the caller.
QString Message(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// Looks the button up as QAbstractButton, so push buttons and tool buttons both work. Qt ignores
// click() on a disabled button, so a case that depends on the locking must check isEnabled()
// itself.
void click(QWidget& w, const char* button) { Child<QAbstractButton>(&w, button)->click(); }
// Replaces the whole text. setText() also works on a read-only edit, so this does not prove that
// an operator could type there; cases check isReadOnly() for that.
void type(QWidget& w, const char* edit, const QString& text) { Child<QLineEdit>(&w, edit)->setText(text); }
// Sets the edit text without choosing a list entry, which is how a class or unit outside the
// directory gets in. Qt does nothing here if the box is not editable.
void typeIn(QWidget& w, const char* box, const QString& text) { Child<QComboBox>(&w, box)->setEditText(text); }
QString text(QWidget& w, const char* label) { return Child<QLabel>(&w, label)->text(); }

// Reads the titles from the model and not from the view, so a column that is merely hidden in the
// grid would still be listed. The purchase-price case needs this stricter check.
QStringList Headers(TForm_goodsList& w)
{
    QStringList titles;
    for (int i = 0; i < w.listModel()->columnCount(); ++i)
        titles << w.listModel()->headerData(i, Qt::Horizontal).toString();
    return titles;
}

// The operator of most cases, holding every right; the windows act for it too (init).
const Session Clerk{.rights = AllRights};

} // namespace

// Each case builds its own TestAppDir, and with it its own database, before it opens the window or
// calls the stock functions. Most cases act and then compare whole tables, so a write in the wrong
// place shows as well as a missing one. The session, the message title and the modal driver are
// shared between cases: init() resets the session and the driver, and a case that changes the
// title restores it.
class TestGoodsCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so a case
    // that narrows the session's rights does not pass them on to the next one.
    void init()
    {
        ResetModalDriver();
        SetCurrentSession(Clerk);
    }

    // Lengths count bytes, one for an ASCII letter and two for a Chinese character. Ten characters
    // make 20 and fit a code; 19 letters and one character make 21 and are refused. Blanks around
    // the code are taken off first: 22 typed characters with a blank at each end count as 20.
    void limits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // 25 characters of two bytes are exactly the 50 bytes a name may have; the row that puts
        // one letter in front makes it 51.
        const QString twentyFive = QString(25, QChar(u'货'));
        QTest::newRow("code of 20 bytes") << QString(20, u'A') << u"货品"_s << QString();
        QTest::newRow("code of 21 bytes") << QString(21, u'A') << u"货品"_s << u"编号太长，请简写！"_s;
        QTest::newRow("code of ten Chinese characters") << u"一二三四五六七八九十"_s << u"货品"_s << QString();
        QTest::newRow("19 bytes and a Chinese character") << QString(19, u'A') + u"货"_s << u"货品"_s
                                                         << u"编号太长，请简写！"_s;
        QTest::newRow("blanks around a 20-byte code") << u" "_s + QString(20, u'A') + u" "_s << u"货品"_s << QString();
        QTest::newRow("blank code") << u"   "_s << u"货品"_s << u"编号不能为空！"_s;
        QTest::newRow("name of 50 bytes") << u"A"_s << twentyFive << QString();
        QTest::newRow("name of 51 bytes") << u"A"_s << u"a"_s + twentyFive << u"名称长度太长，请简写！"_s;
        QTest::newRow("empty name") << u"A"_s << QString() << u"名称不能为空！"_s;
    }

    void limits()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestAppDir dir;
        QCOMPARE(Message([&] { stock::SaveGoodsItem(dir.db(), Clerk, Item(code, name), false); }), message);
        // A refused item must leave the table empty. An accepted one is stored with its code
        // trimmed; the names in the accepted rows have no outer blanks, so they are expected as
        // typed.
        const QStringList expected = message.isEmpty() ? QStringList{code.trimmed() + u'|' + name} : QStringList{};
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号, 商品名称"_s), expected);
    }

    // The duplicate check ignores case and outer blanks and leaves out the row being saved, which
    // it knows by its id. Without that exception no item could be saved again under its own code.
    void duplicateCode()
    {
        TestAppDir dir;
        const qint64 a = AddGoods(dir.db(), u"A"_s, u"甲"_s);
        AddGoods(dir.db(), u"B"_s, u"乙"_s);
        // Each accepted save also renames the item to 货品, so the final table tells accepted saves
        // from refused ones.
        const auto save = [&](const QString& code, qint64 id) {
            return Message([&] { stock::SaveGoodsItem(dir.db(), Clerk, Item(code, u"货品"_s, id), false); });
        };
        const QString duplicate = u"商品编号重复，请重新输入！"_s;
        QCOMPARE(save(u"A"_s, a), QString());      // its own code
        QCOMPARE(save(u"a"_s, a), QString());      // its own code in another case
        QCOMPARE(save(u"B"_s, a), duplicate);      // another row's code
        QCOMPARE(save(u" b "_s, 0), duplicate);    // new, the same code as typed otherwise
        QCOMPARE(save(u"C"_s, a), QString());      // a free code
        // Row a went from A to a to C and keeps its first place by key. B still has the name 乙 and
        // there is no third row, so the two refused saves wrote nothing.
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号, 商品名称"_s),
                 (QStringList{u"C|货品"_s, u"B|乙"_s}));
    }

    // Two cells copied from a spreadsheet, or lines from a web page, pasted into the one-line code or
    // name: each tab or break is the one blank it shows as, so the code is the goods item already
    // there and the name is found by the order text that holds it. Only breaks and tabs is no text.
    void tabsAndBreaksInCodesAndNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("tab") << u"X\tY"_s;
        QTest::newRow("line feed") << u"X\nY"_s;
        // The pair counts as one break. If each of its two characters became a blank, the code
        // would have two blanks between X and Y and would not clash with "X Y".
        QTest::newRow("CR LF") << u"X\r\nY"_s;
        QTest::newRow("CR") << u"X\rY"_s;
        QTest::newRow("vertical tab") << u"X\vY"_s;
        QTest::newRow("form feed") << u"X\fY"_s;
        QTest::newRow("next line") << u"X\u0085Y"_s;
        QTest::newRow("line separator") << u"X\u2028Y"_s;
    }

    void tabsAndBreaksInCodesAndNames()
    {
        QFETCH(QString, typed);
        TestAppDir dir;
        Db& db = dir.db();
        // The plain code is stored first, so the next save can be refused only if the typed code
        // is cleaned before it is compared.
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(u"X Y"_s, u"甲"_s), false); }), QString());
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(typed, u"乙"_s), false); }),
                 u"商品编号重复，请重新输入！"_s);
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(u"B"_s, u"品"_s + typed), false); }), QString());
        // Lookups must clean the typed text in the same way as saving does, or an item could be
        // stored but not found again. The value_or() turns a miss into an empty code that fails
        // the comparison, instead of reading an empty optional.
        QCOMPARE(stock::FindGoodsItem(db, Clerk, typed).value_or(GoodsItem()).code, u"X Y"_s);
        QCOMPARE(stock::GoodsCodeOfName(db, u"品"_s + typed), u"B"_s);
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(u"\t\r\n\u2029"_s, u"丙"_s), false); }),
                 u"编号不能为空！"_s);
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(u"C"_s, u" \r\n\t\v"_s), false); }),
                 u"名称不能为空！"_s);
        // The stored name holds the single blank and not the typed character. Two rows prove that
        // the duplicate and both empty entries added nothing.
        QCOMPARE(Rows(db, u"商品目录"_s, u"商品编号, 商品名称"_s), (QStringList{u"X Y|甲"_s, u"B|品X Y"_s}));
    }

    // A code an earlier build stored with a space pasted from a web page, beside its plain twin: the
    // row keeps the code it holds when anything else of it changes, and can take a code of its own.
    void earlierCodeBesideItsTwinStaysEditable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("twin"); // empty: none
        QTest::addColumn<QString>("kept"); // the code after a change of its name
        QTest::newRow("no-break space, twin") << u"X\u00A0Y"_s << u"X Y"_s << u"X\u00A0Y"_s;
        QTest::newRow("ideographic space, twin") << u"X\u3000Y"_s << u"X Y"_s << u"X\u3000Y"_s;
        // A zero width space is dropped and does not become a blank, so the plain twin of this
        // code is "XY" and not "XY ".
        QTest::newRow("zero width space, twin") << u"XY\u200B"_s << u"XY"_s << u"XY\u200B"_s;
        QTest::newRow("tab, twin") << u"X\tY"_s << u"X Y"_s << u"X\tY"_s;
        // With no twin the cleaned code "X Y" is free, so a mere change of name also rewrites the
        // code. In the rows above, the cleaned code belongs to another item and the stored one has
        // to stay.
        QTest::newRow("no-break space, alone: cleaned") << u"X\u00A0Y"_s << QString() << u"X Y"_s;
    }

    void earlierCodeBesideItsTwinStaysEditable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, twin);
        QFETCH(QString, kept);
        TestAppDir dir;
        Db& db = dir.db();
        // Inserted directly, because SaveGoodsItem would clean the code and the state under test
        // would never exist.
        const qint64 id = AddGoods(db, stored, u"甲"_s);
        if (!twin.isEmpty())
            AddGoods(db, twin, u"乙"_s);
        QCOMPARE(Message([&] { stock::CheckGoodsCode(db, stored, id); }), QString()); // the window's check on Enter
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(stored, u"甲二"_s, id), false); }), QString());
        // Read back by id, since the code itself may or may not have been rewritten by the save.
        QCOMPARE(db.scalar(u"SELECT 商品编号 FROM 商品目录 WHERE id = ?"_s, {id}).toString(), kept);
        QCOMPARE(db.scalar(u"SELECT 商品名称 FROM 商品目录 WHERE id = ?"_s, {id}).toString(), u"甲二"_s);
        // Its twin's code is still another item's; a code of its own is written cleaned.
        if (!twin.isEmpty())
            QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(twin.toLower(), u"甲"_s, id), false); }),
                     u"商品编号重复，请重新输入！"_s);
        QCOMPARE(Message([&] { stock::SaveGoodsItem(db, Clerk, Item(u"Z\u00A0Z"_s, u"甲"_s, id), false); }), QString());
        QCOMPARE(db.scalar(u"SELECT 商品编号 FROM 商品目录 WHERE id = ?"_s, {id}).toString(), u"Z Z"_s);
    }

    void classQuestion_data()
    {
        QTest::addColumn<QString>("goodsClass");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("saved");
        QTest::newRow("new class, OK: added with the item") << u"饰品"_s << 1 << true;
        QTest::newRow("new class, Cancel: nothing written") << u"饰品"_s << 0 << false;
        QTest::newRow("empty class: no question, no directory row") << QString() << -1 << true;
        // The directory holds "Shoes", and the comparison ignores case. The item keeps "SHOES" as
        // typed and the directory gets no second entry.
        QTest::newRow("listed class in another case: no question") << u"SHOES"_s << -1 << true;
    }

    void classQuestion()
    {
        QFETCH(QString, goodsClass);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        TestAppDir dir;
        ScriptedMsg msg;
        const QString title = Msg::Title();
        Msg::SetTitle(u"Quorvel(标准版) 1.7"_s);
        // The title is shared by the whole test program. A failing QCOMPARE returns from the
        // function at once, so only a scope guard restores the title on every way out.
        const auto restoreTitle = qScopeGuard([&] { Msg::SetTitle(title); });
        AddDirectoryName(dir.db(), Clerk, GoodsClassDirectory(), u"Shoes"_s);
        TForm_goodsList w;
        // BitBtn1 has two roles: this click starts a new record, and the second click, after the
        // fields are filled, saves it. Its caption tells which role is active, and the end of the
        // case checks that.
        click(w, "BitBtn1");
        type(w, "DBEdit1", u"G1"_s);
        type(w, "DBEdit2", u"项链"_s);
        typeIn(w, "DBComboBox1", goodsClass);
        typeIn(w, "DBComboBox2", u"串"_s);
        // The answer has to be queued before the click, because the question opens and is answered
        // while click() is still running. A data row with -1 queues nothing.
        if (answer >= 0)
            msg.answer(answer == 1);
        click(w, "BitBtn1");

        if (answer >= 0) {
            QCOMPARE(msg.shown().first().kind, u"okcancel"_s);
            QCOMPARE(msg.shown().first().caption, u"Quorvel"_s); // not the title with the version
            QCOMPARE(msg.shown().first().text, u"不存在该商品类别,是否将该商品类别存入商品分类目录?"_s);
        }
        const QStringList classes = DirectoryNames(dir.db(), GoodsClassDirectory());
        if (saved) {
            // infoTexts() lists the notices only; the class question is of kind okcancel and is
            // checked through shown().
            QCOMPARE(msg.infoTexts(), QStringList{});
            QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号, 类别, 单位"_s),
                     QStringList{u"G1|"_s + goodsClass + u"|串"_s});
            QCOMPARE(classes, answer == 1 ? (QStringList{u"Shoes"_s, u"饰品"_s}) : QStringList{u"Shoes"_s});
            QCOMPARE(DirectoryNames(dir.db(), UnitDirectory()), QStringList{u"串"_s}); // added without asking
            QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"新建[&N]"_s);
        } else {
            QCOMPARE(msg.infoTexts(), QStringList{u"请重新选择该商品类别！"_s});
            QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号"_s), QStringList{});
            QCOMPARE(classes, QStringList{u"Shoes"_s});
            // The unit would have been added without asking, but a refused class stops the save
            // before that, so neither directory changes.
            QCOMPARE(DirectoryNames(dir.db(), UnitDirectory()), QStringList{});
            QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"保存[&S]"_s); // still adding
        }
    }

    // Enter in the class box asks the same question as saving does. A refusal is not remembered,
    // so the second Enter asks again; a yes is remembered until the item is saved.
    void classAgreedOnEnter()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        TForm_goodsList w;
        click(w, "BitBtn1");
        type(w, "DBEdit1", u"G1"_s);
        type(w, "DBEdit2", u"项链"_s);
        typeIn(w, "DBComboBox1", u"饰品"_s);
        QLineEdit* classEdit = Child<QComboBox>(&w, "DBComboBox1")->lineEdit();
        msg.answer(false).answer(true);
        QTest::keyClick(classEdit, Qt::Key_Return);
        QCOMPARE(msg.infoTexts(), QStringList{u"请重新选择该商品类别！"_s});
        QTest::keyClick(classEdit, Qt::Key_Return);
        // Agreed, but written only with the item: abandoning now leaves no class behind.
        QCOMPARE(DirectoryNames(dir.db(), GoodsClassDirectory()), QStringList{});
        click(w, "BitBtn1"); // no second question
        // The three are the first question, the notice after Cancel and the second question. A
        // fourth would mean that saving asked again about a class already agreed to.
        QCOMPARE(msg.shown().size(), 3);
        QCOMPARE(DirectoryNames(dir.db(), GoodsClassDirectory()), QStringList{u"饰品"_s});
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号, 类别"_s), QStringList{u"G1|饰品"_s});
    }

    void classAndItemWrittenTogether()
    {
        TestAppDir dir;
        // The goods row fails after the class and unit rows were written: none of them may stay.
        FailWrites(dir.db(), u"refuse_goods"_s, u"BEFORE INSERT ON 商品目录"_s);
        GoodsItem item = Item(u"G1"_s, u"项链"_s);
        item.goodsClass = u"饰品"_s;
        item.unit = u"串"_s;
        // The last argument is the operator's yes to the new class, so the save gets past the
        // class check and fails at the goods row itself. Empty directories afterwards show that
        // all three writes share one transaction.
        QVERIFY_THROWS_EXCEPTION(DbError, stock::SaveGoodsItem(dir.db(), Clerk, item, true));
        QCOMPARE(DirectoryNames(dir.db(), GoodsClassDirectory()), QStringList{});
        QCOMPARE(DirectoryNames(dir.db(), UnitDirectory()), QStringList{});
        // Without the operator's yes the service refuses the missing class itself.
        StopFailing(dir.db(), u"refuse_goods"_s, u"商品目录"_s);
        // The forced failure has been lifted first, so this refusal can only come from the missing
        // class.
        QCOMPARE(Message([&] { stock::SaveGoodsItem(dir.db(), Clerk, item, false); }), u"请重新选择该商品类别！"_s);
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号"_s), QStringList{});
    }

    void builtInUnits()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // The directory of a new database is empty, so the window falls back on the built-in list;
        // the comparison below also fixes its order.
        QCOMPARE(stock::BuiltInUnits().size(), 15);
        TForm_goodsList w;
        auto* units = Child<QComboBox>(&w, "DBComboBox2");
        QStringList offered;
        for (int i = 0; i < units->count(); ++i)
            offered << units->itemText(i);
        QCOMPARE(offered, (QStringList{u"个"_s, u"件"_s, u"条"_s, u"块"_s, u"打"_s, u"双"_s, u"盒"_s, u"张"_s,
                                       u"包"_s, u"瓶"_s, u"套"_s, u"只"_s, u"箱"_s, u"片"_s, u"台"_s}));
        // Once the directory holds a unit, it alone is offered.
        AddDirectoryName(dir.db(), Clerk, UnitDirectory(), u"箱"_s);
        // Asked of the service and not of the box in w, which was filled before the directory held
        // a unit.
        QCOMPARE(stock::OfferedUnits(dir.db()), QStringList{u"箱"_s});
    }

    void search_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        const QString fuzzy = QString::fromUtf16(stock::FuzzySearchCaption);
        // A quote in the typed text must reach the database as a bound value; pasted into the SQL
        // it would end the string early.
        QTest::newRow("fuzzy: a quote") << fuzzy << u"'"_s << QStringList{u"G002"_s};
        // The blanks are trimmed and the per-cent sign is matched as itself. As a wildcard, "50%"
        // would also find G004, whose name is 50元卡.
        QTest::newRow("fuzzy: a per-cent sign is literal") << fuzzy << u" 50% "_s << QStringList{u"G003"_s};
        // G003 is found through its 规格 "A_1" and X_1 through its code. As a wildcard the
        // underscore would match any character and so list every item.
        QTest::newRow("fuzzy: an underscore is literal") << fuzzy << u"_"_s << QStringList{u"G003"_s, u"X_1"_s};
        QTest::newRow("fuzzy: description") << fuzzy << u"纯棉"_s << QStringList{u"G001"_s};
        QTest::newRow("fuzzy: mnemonic code") << fuzzy << u"mb"_s << QStringList{u"G001"_s};
        QTest::newRow("by name") << u"按名称查询"_s << u"卡"_s << QStringList{u"G003"_s, u"G004"_s};
        QTest::newRow("by code") << u"按编号查询"_s << u"x_"_s << QStringList{u"X_1"_s};
        QTest::newRow("by class: contains") << u"按类别查询"_s << u"服"_s << QStringList{u"G001"_s, u"G002"_s};
        QTest::newRow("by unit") << u"按单位查询"_s << u"张"_s << QStringList{u"G003"_s, u"G004"_s};
        // "A_1" holds the typed text in another case. G004 has "A1", which only a wildcard reading
        // of the underscore would find.
        QTest::newRow("by 规格: underscore") << u"按规格查询"_s << u"a_"_s << QStringList{u"G003"_s};
        // This mode lists everything and ignores the "x" that was typed.
        QTest::newRow("show all") << u"显示全部"_s << u"x"_s
                                  << QStringList{u"G001"_s, u"G002"_s, u"G003"_s, u"G004"_s, u"X_1"_s};
    }

    void search()
    {
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        TestAppDir dir;
        Db& db = dir.db();
        AddGoods(db, u"G001"_s, u"棉布T恤"_s, u"服装"_s, u"件"_s, u"L号"_s, u"纯棉"_s);
        AddGoods(db, u"G002"_s, u"O'Neill 帽"_s, u"服饰"_s, u"顶"_s, u"均码"_s);
        AddGoods(db, u"G003"_s, u"50%折扣卡"_s, u"卡券"_s, u"张"_s, u"A_1"_s);
        AddGoods(db, u"G004"_s, u"50元卡"_s, u"卡券"_s, u"张"_s, u"A1"_s);
        AddGoods(db, u"X_1"_s, u"杯子"_s, u"家居"_s, u"个"_s, u"500ml"_s);
        QCOMPARE(Codes(db, stock::SearchGoods(mode, typed)), codes);
        // Runs for each data row, so blank text is refused in every mode listed there, 显示全部
        // included.
        QCOMPARE(Message([&] { stock::SearchGoods(mode, u"  "_s); }), u"请输入查询内容后再查询！"_s);
    }

    void windowSearchAndTree()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // Only 卡券 is entered in the directory. X1 has the class 家居, which is not listed, so the
        // single child below the root shows that the tree follows the directory and not the goods.
        AddDirectoryName(dir.db(), Clerk, GoodsClassDirectory(), u"卡券"_s);
        AddGoods(dir.db(), u"G003"_s, u"折扣卡"_s, u"卡券"_s);
        AddGoods(dir.db(), u"G004"_s, u"礼品卡"_s, u"卡券"_s);
        AddGoods(dir.db(), u"X1"_s, u"杯子"_s, u"家居"_s);
        TForm_goodsList w;
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：3条"_s);
        QCOMPARE(text(w, "StatusPanel1"), u"当前第：1条"_s);

        type(w, "Edit_Find", u"没有的货"_s);
        click(w, "SpeedButton1");
        QCOMPARE(msg.infoTexts(), QStringList{u"无此记录，请重新输入！"_s});
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：0条"_s);
        // A search that finds nothing keeps its text so that it can be corrected; a search text of
        // blanks is emptied, as checked below.
        QCOMPARE(Child<QLineEdit>(&w, "Edit_Find")->text(), u"没有的货"_s);
        type(w, "Edit_Find", u"  "_s);
        click(w, "SpeedButton1");
        QCOMPARE(msg.infoTexts().last(), u"请输入查询内容后再查询！"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit_Find")->text(), QString());

        // The tree: "全部" and the classes; a class shows its goods, "全部" all of them.
        auto* tree = Child<QTreeWidget>(&w, "TreeView1");
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), u"全部"_s);
        QCOMPARE(root->childCount(), 1);
        w.TreeView1Click(root->child(0));
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：2条"_s);
        w.TreeView1Click(root);
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：3条"_s);

        // The context menu adds and deletes classes of the directory.
        msg.answerText(u"家居"_s);
        Child<QAction>(&w, "AddClassAction")->trigger();
        QCOMPARE(DirectoryNames(dir.db(), GoodsClassDirectory()), (QStringList{u"卡券"_s, u"家居"_s}));
        // Fetched again and not reused, because refilling the tree after a change deletes the old
        // items and would leave the pointer dangling.
        root = tree->topLevelItem(0);
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(Child<QComboBox>(&w, "DBComboBox1")->findText(u"家居"_s), 1);
        // The delete command acts on the current item of the tree, so 卡券 has to be selected before
        // it is triggered.
        tree->setCurrentItem(root->child(0));
        msg.answer(true);
        Child<QAction>(&w, "DeleteClassAction")->trigger();
        QCOMPARE(DirectoryNames(dir.db(), GoodsClassDirectory()), QStringList{u"家居"_s});
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        // Goods keep their class text.
        QCOMPARE(Codes(dir.db(), stock::GoodsOfClass(u"卡券"_s)), (QStringList{u"G003"_s, u"G004"_s}));
    }

    void stockSync()
    {
        TestAppDir dir;
        Db& db = dir.db();
        // The goods cover each case of a sync by class X: A has a stock row, B has none, and C
        // belongs to class Y. The stock row Z has no catalogue item at all.
        const qint64 a = AddGoods(db, u"A"_s, u"新名"_s, u"X"_s, u"箱"_s, u"大"_s);
        db.exec(u"UPDATE 商品目录 SET 警戒库存 = 7 WHERE id = ?"_s, {a});
        AddGoods(db, u"B"_s, u"乙"_s, u"X"_s);
        AddGoods(db, u"C"_s, u"丙"_s, u"Y"_s);
        AddStock(db, u"A"_s, u"旧名"_s, 5);
        AddStock(db, u"C"_s, u"丙"_s, 9);
        AddStock(db, u"Z"_s, u"不在目录"_s, 2);
        const QString columns = u"商品编号, 商品名称, 助记码, 所属类别, 规格, 单位, 库存, 警戒库存"_s;
        const QStringList before = Rows(db, u"库存"_s, columns);

        // This session may look at the catalogue but not sync it. The comparison after the throw
        // shows that the right is checked before any row is touched.
        const Session viewer{.rights = rights::DirectoryQuery};
        QVERIFY_THROWS_EXCEPTION(RightDenied, stock::SyncStockFromCatalogue(db, viewer, stock::GoodsOfClass(u"X"_s)));
        QCOMPARE(Rows(db, u"库存"_s, columns), before);

        int steps = 0;
        // The return value counts the stock rows updated, here 1 for A, while the callback runs
        // for each item the filter lists.
        QCOMPARE(stock::SyncStockFromCatalogue(db, Clerk, stock::GoodsOfClass(u"X"_s), [&] { ++steps; }), 1);
        QCOMPARE(steps, 2); // one per listed item, B without a stock row included
        // Name, mnemonic code, class, 规格, unit and the warning level 7 come from the catalogue;
        // the quantity 5 stays, since it is stock and not description. C and Z are unchanged.
        QCOMPARE(Rows(db, u"库存"_s, columns),
                 (QStringList{u"A|新名|XM|X|大|箱|5|7"_s, before[1], before[2]})); // no row for B
    }

    void deleteAndCodeChange()
    {
        TestAppDir dir;
        Db& db = dir.db();
        const qint64 a = AddGoods(db, u"A"_s, u"甲"_s);
        const qint64 b = AddGoods(db, u"B"_s, u"乙"_s);
        // B gets two pictures, so deleting only the first one found would fail the check below.
        for (const QString& code : {u"A"_s, u"B"_s, u"B"_s})
            db.exec(u"INSERT INTO 图例 (编号, 路径) VALUES (?, ?)"_s, {code, u"/pics/"_s + code + u".jpg"_s});
        AddStock(db, u"A"_s, u"甲"_s, 3);
        AddStock(db, u"B"_s, u"乙"_s, 4);
        const QStringList stockBefore = Rows(db, u"库存"_s, u"商品编号, 库存"_s);

        stock::DeleteGoodsItem(db, Clerk, b);
        QCOMPARE(Rows(db, u"商品目录"_s, u"商品编号"_s), QStringList{u"A"_s});
        QCOMPARE(Rows(db, u"图例"_s, u"编号"_s), QStringList{u"A"_s});
        // Deleting an item takes its pictures with it but leaves its stock row, quantity included.
        QCOMPARE(Rows(db, u"库存"_s, u"商品编号, 库存"_s), stockBefore);

        // A new code changes the catalogue row only.
        stock::SaveGoodsItem(db, Clerk, Item(u"A2"_s, u"甲"_s, a), false);
        QCOMPARE(Rows(db, u"商品目录"_s, u"商品编号"_s), QStringList{u"A2"_s});
        QCOMPARE(Rows(db, u"图例"_s, u"编号"_s), QStringList{u"A"_s});
        QCOMPARE(Rows(db, u"库存"_s, u"商品编号, 库存"_s), stockBefore);
    }

    void purchasePriceRight_data()
    {
        QTest::addColumn<bool>("mayView");
        QTest::newRow("with 查看货品进货价") << true;
        QTest::newRow("without 查看货品进货价") << false;
    }

    void purchasePriceRight()
    {
        QFETCH(bool, mayView);
        TestAppDir dir;
        ScriptedMsg msg;
        const qint64 id = AddGoods(dir.db(), u"A"_s, u"甲"_s);
        // Money is stored in whole units of 1/10000, so 12.5 becomes 125000; that is the figure
        // expected in the raw row further down.
        dir.db().exec(u"UPDATE 商品目录 SET 进货价 = ? WHERE id = ?"_s, {Money::parse(u"12.5").value().toDb(), id});
        // Only the one right is taken away, so any difference between the two runs comes from it.
        const Session clerk{.rights = mayView ? AllRights : AllRights & ~rights::ViewPurchasePrice};
        SetCurrentSession(clerk);
        TForm_goodsList w;
        // isVisible() is false for every child of a window that is not shown, so without this the
        // checks of the edit and its label would say nothing.
        w.show();
        QCOMPARE(Headers(w).contains(u"进货价"_s), mayView);
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit6")->isVisible(), mayView);
        QCOMPARE(Child<QLabel>(&w, "Label8")->isVisible(), mayView);
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit6")->text(), mayView ? u"12.5"_s : QString());
        QCOMPARE(stock::ReadGoodsItem(dir.db(), clerk, id)->purchasePrice.has_value(), mayView);

        // A change by an operator who cannot see the price keeps it.
        click(w, "BitBtn2");
        type(w, "DBEdit2", u"甲二"_s);
        click(w, "BitBtn2");
        QCOMPARE(msg.infoTexts(), QStringList{u"商品信息修改完毕！"_s});
        // Both runs expect the same row. An operator who sees an empty price field must not
        // overwrite the stored 125000 with nothing when changing the name.
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品名称, 进货价"_s), QStringList{u"甲二|125000"_s});
        // The service does not take a price from someone who may not see it.
        GoodsItem item = *stock::ReadGoodsItem(dir.db(), clerk, id);
        // For an operator without the right the item is read with no price set, and saving it that
        // way keeps the stored one. Setting any price, even one unit, makes the save demand the
        // right.
        item.purchasePrice = Money::fromUnits(1);
        QCOMPARE(Message([&] { stock::SaveGoodsItem(dir.db(), clerk, item, false); }),
                 mayView ? QString() : u"您没有此项操作权限！"_s);
    }

    // Esc leaves a new or changed record after asking; nothing is written.
    void escapeDropsTheRecordAfterAsking_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("新建") << u"BitBtn1"_s;
        QTest::newRow("修改") << u"BitBtn2"_s;
    }

    void escapeDropsTheRecordAfterAsking()
    {
        QFETCH(QString, button);
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"A"_s, u"甲"_s);
        // All columns are read, so a change to any field of the row would be noticed later.
        const QStringList before = Rows(dir.db(), u"商品目录"_s, u"*"_s);
        TForm_goodsList w;
        w.show();
        w.activateWindow();
        // Key events need a window that is really active, and activateWindow() only asks for that,
        // so the case waits before it sends Esc.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, qPrintable(button));
        type(w, "DBEdit1", u"NEW"_s);
        type(w, "DBEdit2", u"新货"_s);

        msg.answer(false);
        QTest::keyClick(Child<QLineEdit>(&w, "DBEdit2"), Qt::Key_Escape);
        // The window must ask exactly once. After Cancel the record is still being edited with the
        // typed text in place; only the later OK goes back to browsing.
        QCOMPARE(msg.shown().size(), 1);
        QCOMPARE(msg.shown().first().kind, u"okcancel"_s);
        QCOMPARE(msg.shown().first().text, RecordMode::discardQuestion());
        QVERIFY(w.recordMode()->editing());
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit2")->text(), u"新货"_s);

        msg.answer(true);
        QTest::keyClick(Child<QLineEdit>(&w, "DBEdit2"), Qt::Key_Escape);
        QCOMPARE(w.recordMode()->mode(), RecordMode::Browse);
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"新建[&N]"_s);
        QCOMPARE(Child<QPushButton>(&w, "BitBtn2")->text(), u"修改[&M]"_s);
        QVERIFY(Child<QLineEdit>(&w, "DBEdit1")->isReadOnly());
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit1")->text(), u"A"_s); // the current row again
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"*"_s), before);
        QCOMPARE(msg.infoTexts(), QStringList());
    }

    // Every field is found by its caption, and the list shows every title whole.
    void editsNamedAndTitlesWhole()
    {
        TestAppDir dir;
        SetCurrentSession({.rights = AllRights});
        TForm_goodsList w;
        // Column widths are final only once the window has been laid out, so it is shown before
        // the titles are measured.
        w.show();
        QCOMPARE(UnnamedEdits(&w), QStringList());
        QCOMPARE(ClippedTitles(Child<QTableView>(&w, "DBGrid1")), QStringList());
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/catalogue.png"_s);
    }

    void refusedWithoutRight_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("新建") << u"BitBtn1"_s;
        QTest::newRow("修改") << u"BitBtn2"_s;
        QTest::newRow("删除") << u"BitBtn3"_s;
        QTest::newRow("库存同步") << u"SpeedButton9"_s;
        QTest::newRow("增加分类") << u"AddClassAction"_s;
    }

    void refusedWithoutRight()
    {
        QFETCH(QString, control);
        TestAppDir dir;
        ScriptedMsg msg; // no answers scripted: a question or an input box fails the test
        const qint64 id = AddGoods(dir.db(), u"A"_s, u"甲"_s);
        const Session viewer{.rights = rights::DirectoryQuery | rights::ViewPurchasePrice};
        SetCurrentSession(viewer);
        TForm_goodsList w;
        // The data rows name both menu actions and buttons. findChild() returns null for a
        // button's name, and the click is used then.
        if (auto* action = w.findChild<QAction*>(control))
            action->trigger();
        else
            click(w, qPrintable(control));
        // The one notice must be all there is: the right is checked before a question, an input
        // box or the editing mode appears.
        QCOMPARE(msg.infoTexts(), QStringList{u"您没有此项操作权限！"_s});
        QCOMPARE(w.recordMode()->mode(), RecordMode::Browse);
        // The service refuses by itself as well, so the rule does not depend on the window asking
        // first.
        QVERIFY_THROWS_EXCEPTION(RightDenied, stock::SaveGoodsItem(dir.db(), viewer, Item(u"B"_s, u"乙"_s), false));
        QVERIFY_THROWS_EXCEPTION(RightDenied, stock::DeleteGoodsItem(dir.db(), viewer, id));
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号"_s), QStringList{u"A"_s});
    }

    void windowWalk()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"B1"_s, u"香蕉"_s);
        AddGoods(dir.db(), u"C1"_s, u"橙子"_s);
        TForm_goodsList w;
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：2条"_s);

        // New: the list and the other commands wait for the record.
        click(w, "BitBtn1");
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"保存[&S]"_s);
        // A loop with QVERIFY2 prints the name of the widget that was left enabled.
        for (const char* locked : {"DBGrid1", "TreeView1", "Edit_Find", "SpeedButton1", "SpeedButton9", "BitBtn2", "BitBtn3"})
            QVERIFY2(!Child<QWidget>(&w, locked)->isEnabled(), locked);
        QVERIFY(!Child<QLineEdit>(&w, "DBEdit1")->isReadOnly());

        // Refused saves keep the record: a code over 20 bytes, a price that is no number.
        type(w, "DBEdit1", QString(21, u'A'));
        type(w, "DBEdit2", u"苹果"_s);
        click(w, "BitBtn1");
        type(w, "DBEdit1", u"A1"_s);
        type(w, "DBEdit5", u"1.2.3"_s);
        click(w, "BitBtn1");
        // The first save stops at the code. With the code corrected, the second one gets as far as
        // the price, and its message carries the caption of the field at fault.
        QCOMPARE(msg.infoTexts(), (QStringList{u"编号太长，请简写！"_s, u"零售价：请输入数字！"_s}));
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号"_s).size(), 2);

        type(w, "DBEdit5", u"12.5"_s);
        type(w, "DBEdit6", u"8"_s);
        type(w, "DBEdit4", u"3"_s);
        typeIn(w, "DBComboBox2", u"个"_s);
        type(w, "DBEdit9", u"6901234"_s);
        click(w, "BitBtn1");
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"新建[&N]"_s);
        QVERIFY(grid->isEnabled());
        const QString columns = u"商品编号, 商品名称, 助记码, 类别, 单位, 警戒库存, 零售价, 进货价, 会员价, 条码"_s;
        // The table is read by key, so the new item comes last although the list shows it first.
        // 12.5 and 8 are stored as 125000 and 80000, and the mnemonic code PG is made from the
        // name 苹果.
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, columns),
                 (QStringList{u"B1|香蕉|XJ|||0|0|0|0|"_s, u"C1|橙子|CZ|||0|0|0|0|"_s,
                              u"A1|苹果|PG||个|3|125000|80000|0|6901234"_s}));
        QCOMPARE(DirectoryNames(dir.db(), UnitDirectory()), QStringList{u"个"_s});
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：3条"_s);
        QCOMPARE(text(w, "StatusPanel1"), u"当前第：1条"_s); // the new item, first by code
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit1")->text(), u"A1"_s);

        // Modify the last row: the list comes back to it.
        grid->setCurrentIndex(w.listModel()->index(2, 0));
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit2")->text(), u"橙子"_s);
        click(w, "BitBtn2");
        QVERIFY(!Child<QPushButton>(&w, "BitBtn1")->isEnabled());
        type(w, "DBEdit2", u"甜橙"_s);
        click(w, "BitBtn2");
        QCOMPARE(msg.infoTexts().last(), u"商品信息修改完毕！"_s);
        QCOMPARE(Child<QPushButton>(&w, "BitBtn2")->text(), u"修改[&M]"_s);
        QCOMPARE(text(w, "StatusPanel1"), u"当前第：3条"_s);
        // C1 was the second row added, hence at(1) here although it is third in the list. The
        // changed name also renews the mnemonic code, from CZ to TC.
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号, 商品名称, 助记码"_s).at(1), u"C1|甜橙|TC"_s);

        // Delete it: Cancel keeps it, OK removes it and the list stands on the row before.
        msg.answer(false).answer(true);
        click(w, "BitBtn3");
        // The first click was answered with Cancel, so all three rows are still there; the second
        // click uses up the queued OK.
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号"_s).size(), 3);
        click(w, "BitBtn3");
        QCOMPARE(msg.shown().last().text, u"确定删除吗？"_s);
        QCOMPARE(Rows(dir.db(), u"商品目录"_s, u"商品编号"_s), (QStringList{u"B1"_s, u"A1"_s}));
        QCOMPARE(text(w, "StatusPanel0"), u"总记录：2条"_s);
        // C1 stood third and last. With it gone the position falls back to 2 of 2, which is B1,
        // and the fields follow.
        QCOMPARE(text(w, "StatusPanel1"), u"当前第：2条"_s);
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit1")->text(), u"B1"_s);
        QVERIFY(AllModalsHandled());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc file has to be included
// after it, or its meta-object code would be missing at link time.
QUORVEL_TEST(goodscatalogue, TestGoodsCatalogue)
#include "tst_goodscatalogue.moc"
