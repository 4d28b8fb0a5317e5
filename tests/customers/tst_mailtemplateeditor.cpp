// "自定义模板": template names, the editing state and what it locks, the placeholder buttons, deleting,
// and the right behind "基本信息设置>>".

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "customers/MailHistory.h"
#include "customers/TForm_DefineModel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// Flattens each row to "名称|类别|标题|内容" in id order, so one QCOMPARE covers the whole table. COALESCE
// turns NULL into an empty string, so a freshly added template reads "name|发货通知||".
QStringList Templates(ShopFixture& shop)
{
    QStringList out;
    QSqlQuery q = shop.db().exec(u"SELECT 名称, 类别, COALESCE(标题, ''), COALESCE(内容, '') FROM 模板 ORDER BY id"_s);
    while (q.next())
        out << u"%1|%2|%3|%4"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                      q.value(3).toString());
    return out;
}

} // namespace

// Each slot builds its own ShopFixture and sets the session before it makes the form, then drives
// the form through child widgets found by object name. Renaming a widget in the form breaks these
// tests.
class TestMailTemplateEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        // A null answer stands for the cancelled prompt and meets the same refusal as an empty
        // name.
        QTest::newRow("cancelled") << QString() << TemplateNameEmptyText;
        // The stored 成交模板 belongs to 成交通知 while the form stands at 发货通知, so a name has to be
        // unique across categories.
        QTest::newRow("taken in another category") << u"成交模板"_s << TemplateNameTakenText;
        QTest::newRow("taken, other case") << u"DEAL"_s << TemplateNameTakenText;
        // Names are not trimmed, neither for the comparison nor for storage: the blank is expected
        // in the stored row.
        QTest::newRow("leading blank is another name") << u" 成交模板"_s << QString();
    }

    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        shop.insertRow(u"模板"_s, {{u"名称"_s, u"成交模板"_s}, {u"类别"_s, u"成交通知"_s}});
        shop.insertRow(u"模板"_s, {{u"名称"_s, u"deal"_s}, {u"类别"_s, u"成交通知"_s}});
        TForm_DefineModel w;
        Child<QRadioButton>(&w, "Radio_fhtz")->click();
        QCOMPARE(w.CurrentCategory, u"发货通知"_s);
        // Taken before the click, so a refusal can be shown to add nothing and a success to append
        // exactly one row.
        const QStringList before = Templates(shop);
        // The answer has to be queued before the click, because the prompt is answered while
        // click() is still running.
        msg.answerText(typed);
        Child<QPushButton>(&w, "Bit_add")->click();
        if (!refusal.isEmpty()) {
            QCOMPARE(msg.infoTexts(), QStringList{refusal});
            QCOMPARE(Templates(shop), before);
            QVERIFY(!w.editing());
            return;
        }
        QVERIFY(msg.infoTexts().isEmpty());
        QCOMPARE(Templates(shop), before + QStringList{typed + u"|发货通知||"_s});
        QVERIFY(w.editing());
    }

    void editingLocksAndInserts()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        TForm_DefineModel w;
        auto* edit = Child<QPushButton>(&w, "Bit_Start");
        auto* body = Child<QPlainTextEdit>(&w, "Memo1");
        auto* subject = Child<QLineEdit>(&w, "suiDBEdit1");

        // An empty category: nothing to edit or delete.
        edit->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"当前没有可以编辑的模板！"_s});
        Child<QPushButton>(&w, "Bit_del")->click();
        // Still the one message from the edit button: deleting in an empty category neither asks
        // nor tells.
        QCOMPARE(msg.texts().size(), 1);
        QVERIFY(body->isReadOnly() && subject->isReadOnly());

        // Placeholders do nothing while viewing.
        shop.insertRow(u"模板"_s, {{u"名称"_s, u"甲"_s}, {u"类别"_s, u"成交通知"_s}, {u"内容"_s, u"您好XX！"_s}});
        // The row went in behind the form's back; choosing its category is what brings it into
        // view.
        Child<QRadioButton>(&w, "Radio_cjtz")->click();
        Child<QToolButton>(&w, "SpeedButton17")->click(); // [客户姓名]
        QCOMPARE(body->toPlainText(), u"您好XX！"_s);

        edit->click();
        QCOMPARE(edit->text(), u"保存[&S]"_s);
        QVERIFY(!body->isReadOnly() && !subject->isReadOnly());
        QVERIFY(!Child<QPushButton>(&w, "Bit_add")->isEnabled());
        QVERIFY(!Child<QPushButton>(&w, "Bit_del")->isEnabled());
        QVERIFY(!Child<QRadioButton>(&w, "Radio_fhtz")->isEnabled());
        QVERIFY(!Child<QTableView>(&w, "DBGrid1")->isEnabled());
        QTextCursor c = body->textCursor();
        // The placeholder replaces a selection: positions 2 to 4 of "您好XX！" go, which leaves 您好
        // before it and ！ after it.
        c.setPosition(2);
        c.setPosition(4, QTextCursor::KeepAnchor); // "XX"
        body->setTextCursor(c);
        Child<QToolButton>(&w, "SpeedButton20")->click(); // [客户Email]
        QCOMPARE(body->toPlainText(), u"您好{.客户电邮.}！"_s);
        QCOMPARE(Child<QToolButton>(&w, "SpeedButton33")->toolTip(), u"我可以接受的汇款方式"_s);
        subject->setText(u"来自{.店铺名称.}"_s);
        // The same button ends the editing and saves, so subject and body both have to show up in
        // the row read back below.
        edit->click();
        QCOMPARE(edit->text(), u"修改[&M]"_s);
        QVERIFY(Child<QRadioButton>(&w, "Radio_fhtz")->isEnabled());
        QCOMPARE(Templates(shop), QStringList{u"甲|成交通知|来自{.店铺名称.}|您好{.客户电邮.}！"_s});

        // The answers are used in order: the first click meets a no and keeps the row, the second
        // a yes and deletes it.
        msg.answer(false).answer(true);
        Child<QPushButton>(&w, "Bit_del")->click();
        QCOMPARE(Templates(shop).size(), 1);
        Child<QPushButton>(&w, "Bit_del")->click();
        QCOMPARE(Templates(shop), QStringList());
        QCOMPARE(msg.texts().last(), u"确定删除吗？"_s);
    }

    void ownerDetailsNeedASuperUser()
    {
        ShopFixture shop;
        // The clerk may edit templates and query the directory, and is still refused: neither
        // right opens the owner's details.
        SetCurrentSession({u"clerk"_s, rights::EditTemplates | rights::DirectoryQuery});
        ScriptedMsg msg;
        TForm_DefineModel w;
        Child<QToolButton>(&w, "SpeedButton37")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"您没有此项操作权限！"_s});

        msg.clear();
        SetCurrentSession(shop.session);
        QString opened;
        // Registered before the click, since a modal dialog holds click() until it is closed.
        OnNextModal([&](QWidget* d) { opened = d->objectName(); });
        Child<QToolButton>(&w, "SpeedButton37")->click();
        QCOMPARE(opened, u"TForm_memolist"_s);
        QVERIFY(AllModalsHandled());
    }
};

QUORVEL_TEST(mailtemplateeditor, TestMailTemplateEditor)
#include "tst_mailtemplateeditor.moc"
