// Member levels: the checks of a level, saving and deleting, the price a level gives a goods line, and
// the window "会员等级".

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MemberLevels.h"
#include "customers/TForm_HYDJ.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using customers::PriceBasis;

// Exercises member levels from two sides: direct calls of the check, save, delete and pricing
// functions, and clicks and key presses on a TForm_HYDJ window. A slot with a _data partner runs
// once for each row of that table, and the tests that touch the database build their own
// TestAppDir first. The window tests then set up ScriptedMsg and the current session before they
// construct the form, and queue an answer before the click that raises the question. Table and
// grid are both read back as name/rule/factor strings, so one expected value fits either.
Q_DECLARE_METATYPE(customers::PriceBasis)

namespace {

// The parse result is dereferenced unchecked, so the text has to be a valid amount written with a
// decimal point.
Money money(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Writes the row directly, past SaveMemberLevel and its checks, so a test can store what a save
// would alter, such as a factor of 0.5 under an empty rule. The returned id is what the name
// check, save and delete take to identify the level.
qint64 addLevel(Db& db, const QString& name, const QString& rule, Money discount)
{
    return db.insert(u"会员等级目录"_s, u"INSERT INTO 会员等级目录 (会员等级, 优惠措施, 折扣) VALUES (?, ?, ?)"_s, {name, rule, discount.toDb()});
}

// The table as "name/rule/factor" rows, in its own order.
QStringList levels(Db& db)
{
    QStringList rows;
    // The three-argument arg() fills all places in one pass, so a percent sign inside a name would
    // not be taken for a placeholder.
    for (const customers::MemberLevel& l : customers::MemberLevelRows(db))
        rows << u"%1/%2/%3"_s.arg(l.name, l.rule, l.discount.toString());
    return rows;
}

// What the window's grid shows, in the same form.
QStringList gridRows(QWidget& w)
{
    // Columns 0, 1 and 2 have to stay name, rule and factor, or the strings no longer match those
    // of levels().
    auto* grid = Child<QTableView>(&w, "DBGrid1");
    QStringList rows;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        rows << u"%1/%2/%3"_s.arg(grid->model()->index(r, 0).data().toString(),
                                  grid->model()->index(r, 1).data().toString(),
                                  grid->model()->index(r, 2).data().toString());
    return rows;
}

} // namespace

// Qt Test calls the private slots in the order they are declared and uses each _data slot only to
// fill the table of its partner. Slots that need rows insert them themselves, so no slot depends
// on what another left behind.
class TestMemberLevels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty refusal means the text is accepted. For refused rows the value column is not
    // compared, and zero is expected to be false because there is nothing to confirm.
    void discountCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("zero");
        const QString notNumber = u"折扣应该为数字！"_s;
        // This message is for texts that are numbers but lie outside 0 to 1. Both ends are
        // allowed: 1 and 0 pass, 1.01 and -0.1 do not.
        const QString outside = u"不正常折扣输入!"_s;
        QTest::newRow("1") << u"1"_s << QString() << u"1"_s << false;
        QTest::newRow("0.8") << u"0.8"_s << QString() << u"0.8"_s << false;
        QTest::newRow("blanks around") << u" 0.85 "_s << QString() << u"0.85"_s << false;
        QTest::newRow("1.01") << u"1.01"_s << outside << QString() << false;
        QTest::newRow("-0.1") << u"-0.1"_s << outside << QString() << false;
        QTest::newRow("empty") << QString() << notNumber << QString() << false;
        QTest::newRow("letters") << u"abc"_s << notNumber << QString() << false;
        QTest::newRow("decimal comma") << u"0,8"_s << notNumber << QString() << false;
        QTest::newRow("not a number") << u"nan"_s << notNumber << QString() << false;
        QTest::newRow("0 asks") << u"0"_s << QString() << u"0"_s << true;
        // The zero question depends on the value as it will be stored, not on the typed text:
        // 0.00001 becomes 0 and therefore asks as well.
        QTest::newRow("rounds to 0: asks") << u"0.00001"_s << QString() << u"0"_s << true;
    }

    void discountCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(QString, value);
        QFETCH(bool, zero);
        // A desktop that writes a decimal comma changes nothing.
        const QLocale before;
        // Under this default locale a locale-aware parse would read "0,8" as 0.8 and treat the
        // point differently. The rows expect the same results as under any other locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const customers::DiscountCheck check = customers::CheckMemberLevelDiscount(text);
        // The default locale is shared by the whole process and a failing QCOMPARE returns from
        // the slot at once, so it is restored before the first comparison. Otherwise a failure
        // here would leave later tests running with German settings.
        QLocale::setDefault(before);
        QCOMPARE(check.refusal.value_or(QString()), refusal);
        QCOMPARE(check.needsZeroConfirmation(), zero);
        if (!check.refusal)
            QCOMPARE(check.value.toString(), value);
    }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("changingGold"); // the level being changed is "Gold"
        QTest::addColumn<QString>("refusal");
        const QString taken = u"会员等级重复，请重新输入！"_s;
        QTest::newRow("empty") << QString() << false << u"会员等级不能为空!"_s;
        QTest::newRow("blanks only") << u"   "_s << false << u"会员等级不能为空!"_s;
        // The limit counts bytes, not characters: ten Chinese characters at two bytes each make
        // exactly 20, which still fits. In the next row the added "V" takes one more byte and tips
        // it to 21.
        QTest::newRow("20 bytes") << u"钻石会员钻石会员钻石"_s << false << QString();
        QTest::newRow("21 bytes") << u"钻石会员钻石会员钻石V"_s << false << u"会员等级太长，请简写！"_s;
        // Names are compared without regard to case or surrounding blanks, so " gold " collides
        // with the stored "Gold".
        QTest::newRow("new: taken, other case and blanks") << u" gold "_s << false << taken;
        QTest::newRow("new: free") << u"Platinum"_s << false << QString();
        QTest::newRow("change: own name") << u"Gold"_s << true << QString();
        // The level being changed is left out of the duplicate search, so a level may be renamed
        // to another spelling of its own name.
        QTest::newRow("change: own name, other case") << u"GOLD"_s << true << QString();
        QTest::newRow("change: another level's name") << u"银卡"_s << true << taken;
    }

    void nameCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, changingGold);
        QFETCH(QString, refusal);
        TestAppDir dir;
        Db& db = dir.db();
        const qint64 gold = addLevel(db, u"Gold"_s, u"折扣"_s, money("0.9"));
        addLevel(db, u"银卡"_s, u"无"_s, money("1"));
        // Id 0 stands for a new level, for which no stored row is exempt from the duplicate check.
        // Passing the id of "Gold" exempts that one row only.
        QCOMPARE(customers::CheckMemberLevelName(db, name, changingGold ? gold : 0).value_or(QString()), refusal);
    }

    void ruleCheck_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("会员价") << u"会员价"_s << true;
        QTest::newRow("折扣") << u"折扣"_s << true;
        QTest::newRow("无") << u"无"_s << true;
        // A level may have no rule at all; pricing then falls back to the retail price.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("unknown") << u"八折"_s << false;
        // "会员" is the beginning of "会员价", so this row fails if the check ever matches by prefix or
        // substring instead of the whole text.
        QTest::newRow("part of a rule") << u"会员"_s << false;
    }

    void ruleCheck()
    {
        QFETCH(QString, rule);
        QFETCH(bool, accepted);
        const auto refusal = customers::CheckMemberLevelRule(rule);
        QCOMPARE(!refusal.has_value(), accepted);
        if (refusal)
            QCOMPARE(*refusal, u"该优惠措施不存在，请重新选择！"_s);
    }

    // The steps build on each other: the two levels saved first are the rows that the update, the
    // refusals and the delete work on. The session is passed to the functions directly, so its
    // rights can be changed between steps.
    void saveAndDelete()
    {
        TestAppDir dir;
        Db& db = dir.db();
        Session session{.rights = rights::DirectoryQuery | rights::DirectoryEdit};
        // Id 0 inserts a new level and the call returns its id. The blanks around the name are
        // gone in the stored row.
        const qint64 gold = customers::SaveMemberLevel(db, session, 0, u"  金卡 "_s, u"折扣"_s, money("0.8"));
        // A rule other than "折扣" keeps no factor of its own.
        const qint64 silver = customers::SaveMemberLevel(db, session, 0, u"银卡"_s, u"会员价"_s, money("0.5"));
        QCOMPARE(levels(db), (QStringList{u"金卡/折扣/0.8"_s, u"银卡/会员价/1"_s}));

        // A non-zero id updates that row in place: the count stays at two, the level keeps its
        // position, and its own unchanged name is no duplicate.
        customers::SaveMemberLevel(db, session, gold, u"金卡"_s, u"折扣"_s, money("0.75"));
        QCOMPARE(levels(db), (QStringList{u"金卡/折扣/0.75"_s, u"银卡/会员价/1"_s}));

        // Every refusal leaves the table as it was.
        const struct {
            qint64 id;
            QString name, rule;
            Money discount;
            QString message;
        } refused[] = {
            {silver, u"银卡"_s, u"八折"_s, money("1"), u"该优惠措施不存在，请重新选择！"_s}, // a changed level
            {0, u"铜卡"_s, u"八折"_s, money("1"), u"该优惠措施不存在，请重新选择！"_s},      // and a new one
            {silver, u"金卡"_s, u"无"_s, money("1"), u"会员等级重复，请重新输入！"_s},
            {0, u"铜卡"_s, u"折扣"_s, money("1.5"), u"不正常折扣输入!"_s},
            {gold + silver + 1, u"铜卡"_s, u"无"_s, money("1"), u"该会员等级已被删除，请刷新后重试！"_s},
        };
        for (const auto& r : refused) {
            try {
                customers::SaveMemberLevel(db, session, r.id, r.name, r.rule, r.discount);
                // Reached only when the save did not throw; the text names the refusal that was
                // expected.
                QFAIL(qPrintable(u"saved: "_s + r.message));
            } catch (const AppError& e) {
                QCOMPARE(e.message(), r.message);
            }
        }
        QCOMPARE(levels(db), (QStringList{u"金卡/折扣/0.75"_s, u"银卡/会员价/1"_s}));

        session.rights = rights::DirectoryQuery;
        // The query right alone does not allow writing. The arguments are otherwise valid, so the
        // missing right is the only reason to throw.
        QVERIFY_THROWS_EXCEPTION(RightDenied, customers::SaveMemberLevel(db, session, 0, u"铜卡"_s, u"无"_s, money("1")));
        QVERIFY_THROWS_EXCEPTION(RightDenied, customers::DeleteMemberLevel(db, session, gold));
        QCOMPARE(levels(db).size(), 2);

        // The edit right is enough for deleting, without the query right.
        session.rights = rights::DirectoryEdit;
        // The customer refers to the level by its name as text, not by id, which is why the name
        // can outlive the deleted level.
        db.exec(u"INSERT INTO 客户 (网名, 会员等级) VALUES ('buyer', '金卡')"_s);
        customers::DeleteMemberLevel(db, session, gold);
        QCOMPARE(levels(db), QStringList{u"银卡/会员价/1"_s});
        QCOMPARE(db.scalar(u"SELECT 会员等级 FROM 客户"_s).toString(), u"金卡"_s); // customers keep the name
    }

    void pricing_data()
    {
        QTest::addColumn<QString>("level");
        // The enum can serve as a column type, and be read back by QFETCH, because of the
        // Q_DECLARE_METATYPE near the top.
        QTest::addColumn<PriceBasis>("basis");
        QTest::addColumn<QString>("price"); // of goods with 零售价 30 and 会员价 25
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("priceLevel");
        QTest::addColumn<QString>("priceText");
        const QString head = u"当前交易执行价格："_s;
        QTest::newRow("member price") << u"银卡"_s << PriceBasis::Member << u"25"_s << u"1"_s << u"会员价"_s
                                      << head + u"会员价"_s;
        // The unit price stays at the full 30 and the factor 0.85 is handed over separately. A
        // caller that multiplied inside unitPrice and again by the factor would discount twice.
        QTest::newRow("discount") << u"金卡"_s << PriceBasis::Discounted << u"30"_s << u"0.85"_s << u"折扣价"_s
                                  << head + u"0.85折"_s;
        // The basis follows the rule, not the factor: a factor of 1 changes no amount, yet the
        // level still reports the discount price and the text "1折".
        QTest::newRow("discount of 1 is still a discount level") << u"普通"_s << PriceBasis::Discounted << u"30"_s
                                                                 << u"1"_s << u"折扣价"_s << head + u"1折"_s;
        QTest::newRow("level named in another case, blanks") << u" 金卡 "_s << PriceBasis::Discounted << u"30"_s
                                                             << u"0.85"_s << u"折扣价"_s << head + u"0.85折"_s;
        QTest::newRow("无") << u"游客"_s << PriceBasis::Retail << u"30"_s << u"1"_s << u"零售价"_s
                           << head + u"零售价"_s;
        // This level is stored with a factor of 0.5, but 1 is expected: a stored factor counts
        // only under the rule "折扣".
        QTest::newRow("rule empty") << u"空"_s << PriceBasis::Retail << u"30"_s << u"1"_s << u"零售价"_s
                                    << head + u"零售价"_s;
        // A name without a matching level is no error; it is priced like a customer with no level.
        QTest::newRow("level not in the directory") << u"铂金"_s << PriceBasis::Retail << u"30"_s << u"1"_s
                                                    << u"零售价"_s << head + u"零售价"_s;
        QTest::newRow("no level") << QString() << PriceBasis::Retail << u"30"_s << u"1"_s << u"零售价"_s
                                  << head + u"零售价"_s;
    }

    void pricing()
    {
        QFETCH(QString, level);
        QFETCH(PriceBasis, basis);
        QFETCH(QString, price);
        QFETCH(QString, factor);
        QFETCH(QString, priceLevel);
        QFETCH(QString, priceText);
        TestAppDir dir;
        Db& db = dir.db();
        addLevel(db, u"银卡"_s, u"会员价"_s, money("1"));
        addLevel(db, u"金卡"_s, u"折扣"_s, money("0.85"));
        addLevel(db, u"普通"_s, u"折扣"_s, money("1"));
        addLevel(db, u"游客"_s, u"无"_s, money("1"));
        addLevel(db, u"空"_s, QString(), money("0.5"));
        const customers::MemberPricing p = customers::PricingForLevel(db, level);
        QCOMPARE(p.basis, basis);
        // The retail price comes first and the member price second. Swapping them would turn the
        // expected 30 and 25 around.
        QCOMPARE(p.unitPrice(money("30"), money("25")).toString(), price);
        QCOMPARE(p.discount.toString(), factor);
        QCOMPARE(p.priceLevel(), priceLevel);
        QCOMPARE(p.priceText(), priceText);
    }

    // The window's script, one stage a row so that one failure does not hide the rest. Each stage
    // starts from the levels the stages before it leave, put in directly.
    void window_data()
    {
        // The number selects the case in the switch of window(), so a new row needs its own case
        // there; anything above 3 lands in the delete stage.
        QTest::addColumn<int>("stage");
        QTest::addColumn<QStringList>("levelsBefore"); // name/rule/factor
        const QString gold = u"金卡/折扣/0.8"_s;
        const QString silver = u"银卡/无/1"_s;
        QTest::newRow("new: the factor waits for 折扣") << 0 << QStringList{};
        QTest::newRow("the factor follows the rule") << 1 << QStringList{gold};
        QTest::newRow("modify with a zero factor") << 2 << QStringList{gold, silver};
        // This is what stage 2 leaves, a factor of 0 included. Stage 3 needs that zero to see the
        // question come up before the rule is refused.
        QTest::newRow("a changed rule is checked") << 3 << QStringList{u"金卡/折扣/0"_s, silver};
        QTest::newRow("delete asks first") << 4 << QStringList{u"金卡/会员价/1"_s, silver};
    }

    void window()
    {
        QFETCH(int, stage);
        QFETCH(QStringList, levelsBefore);
        TestAppDir dir;
        for (const QString& level : levelsBefore) {
            const QStringList f = level.split(u'/');
            // The parts of "金卡/折扣/0.8" become name, rule and factor. The levels go in in list
            // order, and the stages count on the first one being grid row 0.
            addLevel(dir.db(), f[0], f[1], money(f[2].toLatin1().constData()));
        }
        ScriptedMsg msg;
        // The form is given no session of its own, so the current one has to be set before it is
        // built and used.
        SetCurrentSession({.rights = rights::DirectoryQuery | rights::DirectoryEdit});
        TForm_HYDJ w;
        QCOMPARE(w.windowTitle(), u"会员等级"_s);
        auto* name = Child<QLineEdit>(&w, "DBEdit1");
        auto* rule = Child<QComboBox>(&w, "DBComboBox1");
        auto* factor = Child<QLineEdit>(&w, "DBEdit2");
        auto* newButton = Child<QPushButton>(&w, "BitBtn1");
        auto* modifyButton = Child<QPushButton>(&w, "BitBtn2");
        auto* deleteButton = Child<QPushButton>(&w, "BitBtn3");
        // Imitates picking an entry from the list. Setting the text from code does not emit
        // activated(), which Qt keeps for user choices, so the signal is sent by hand. The text
        // has to be one of the entries, or findText() gives -1.
        const auto choose = [&](const QString& text) {
            rule->setCurrentText(text);
            Q_EMIT rule->activated(rule->findText(text));
        };
        QVERIFY(name->isReadOnly());
        QVERIFY(!rule->isEnabled());

        if (stage >= 3) // the stages before leave 金卡 chosen
            Child<QTableView>(&w, "DBGrid1")->setCurrentIndex(Child<QTableView>(&w, "DBGrid1")->model()->index(0, 0));

        switch (stage) {
        case 0:
            // New: the factor waits for the rule "折扣".
            newButton->click();
            // One button both starts and saves a new level, and its caption shows the mode. While
            // it reads "保存" the other two are disabled, so two edits cannot overlap.
            QCOMPARE(newButton->text(), u"保存[&S]"_s);
            QVERIFY(!modifyButton->isEnabled());
            QVERIFY(!deleteButton->isEnabled());
            QVERIFY(!name->isReadOnly());
            QVERIFY(factor->isReadOnly());
            name->setText(u" 金卡 "_s);
            choose(u"折扣"_s);
            QVERIFY(!factor->isReadOnly());
            factor->setText(u"0.8"_s);
            // The second click of the same button saves. The name typed with blanks around it
            // appears trimmed in the grid.
            newButton->click();
            QCOMPARE(newButton->text(), u"新建[&N]"_s);
            QVERIFY(factor->isReadOnly());
            QCOMPARE(gridRows(w), QStringList{u"金卡/折扣/0.8"_s});
            break;
        case 1:
            // The factor follows the rule: "会员价" by typing, "折扣" chosen, "无" with Enter.
            newButton->click();
            name->setText(u"银卡"_s);
            rule->setCurrentText(u"会员价"_s);
            // Changing the text is enough to lock the factor and set it to 1; no activated() is
            // sent here, unlike with choose().
            QVERIFY(factor->isReadOnly());
            QCOMPARE(factor->text(), u"1"_s);
            choose(u"折扣"_s);
            QVERIFY(!factor->isReadOnly());
            factor->setText(u"0.5"_s);
            rule->setCurrentText(u"无"_s);
            QTest::keyClick(rule->lineEdit(), Qt::Key_Return);
            QVERIFY(factor->isReadOnly());
            QCOMPARE(factor->text(), u"1"_s);
            // A failed check keeps the mode and the record.
            name->setText(u"金卡"_s);
            // "金卡" is already in the table from the row's starting levels, so this save is refused
            // as a duplicate. Since the mode stays on, correcting the name and clicking again is
            // all it takes to save.
            newButton->click();
            QCOMPARE(msg.infoTexts(), QStringList{u"会员等级重复，请重新输入！"_s});
            QCOMPARE(newButton->text(), u"保存[&S]"_s);
            name->setText(u"银卡"_s);
            newButton->click();
            QCOMPARE(gridRows(w), (QStringList{u"金卡/折扣/0.8"_s, u"银卡/无/1"_s}));
            QCOMPARE(name->text(), u"银卡"_s); // the saved level is shown
            break;
        case 2:
            // Modify with a zero factor: Cancel keeps the record unsaved, OK saves it.
            msg.clear();
            // Selecting a grid row loads that level into the edit fields; modify then works on the
            // selected level.
            Child<QTableView>(&w, "DBGrid1")->setCurrentIndex(Child<QTableView>(&w, "DBGrid1")->model()->index(0, 0));
            QCOMPARE(name->text(), u"金卡"_s);
            modifyButton->click();
            QVERIFY(!factor->isReadOnly()); // the rule is "折扣"
            QVERIFY(!newButton->isEnabled());
            factor->setText(u"0"_s);
            // The answer has to be queued before the click, because the question is raised and
            // answered while click() is still running. False stands for Cancel.
            msg.answer(false);
            modifyButton->click();
            // The count is compared first because the next lines index entry 0.
            QCOMPARE(msg.shown().size(), 1);
            QCOMPARE(msg.shown()[0].kind, u"okcancel"_s);
            QCOMPARE(msg.shown()[0].caption, u"Quorvel"_s);
            QCOMPARE(msg.shown()[0].text, u"折扣为0时,售出价格默认为0,确定输入?"_s);
            QCOMPARE(modifyButton->text(), u"保存[&S]"_s);
            QCOMPARE(factor->text(), u"0"_s);
            QVERIFY(!factor->isReadOnly());
            // Reads the database rather than the grid, to show that Cancel wrote nothing although
            // the field still holds 0.
            QCOMPARE(levels(dir.db()).first(), u"金卡/折扣/0.8"_s);
            msg.answer(true);
            // The earlier Cancel is not remembered: saving the same zero asks again, and this time
            // OK lets it through.
            modifyButton->click();
            QCOMPARE(modifyButton->text(), u"修改[&M]"_s);
            QCOMPARE(gridRows(w), (QStringList{u"金卡/折扣/0"_s, u"银卡/无/1"_s}));
            break;
        case 3:
            // A changed level's rule is checked, after its zero factor is confirmed; its own name passes.
            msg.clear();
            modifyButton->click();
            rule->setCurrentText(u"八折"_s);
            msg.answer(true);
            modifyButton->click();
            // The stored factor is 0, so the save asks about it first; only after OK does "八折"
            // reach the rule check. The window stays in save mode after the refusal.
            QCOMPARE(msg.texts(), (QStringList{customers::ZeroDiscountQuestion, u"该优惠措施不存在，请重新选择！"_s}));
            QCOMPARE(modifyButton->text(), u"保存[&S]"_s);
            // Choosing "会员价" replaces the zero factor with 1, so the next save raises no question
            // and needs no further answer.
            choose(u"会员价"_s);
            QCOMPARE(factor->text(), u"1"_s);
            modifyButton->click();
            QCOMPARE(gridRows(w), (QStringList{u"金卡/会员价/1"_s, u"银卡/无/1"_s}));
            break;
        default:
            // Delete asks first.
            msg.clear();
            // Two answers are queued for the two clicks below: the first declines and both levels
            // stay, the second confirms and "金卡" goes.
            msg.answer(false).answer(true);
            deleteButton->click();
            QCOMPARE(gridRows(w).size(), 2);
            deleteButton->click();
            QCOMPARE(gridRows(w), QStringList{u"银卡/无/1"_s});
            QCOMPARE(msg.shown().size(), 2);
            QCOMPARE(msg.shown()[0].caption, u"请确认"_s);
            QCOMPARE(msg.shown()[0].text, u"确定删除吗？"_s);
            // After the delete the fields show the remaining level instead of the deleted one.
            QCOMPARE(name->text(), u"银卡"_s);
            break;
        }
    }

    // A new level starts without a factor; the discount check (its zero question included) comes
    // before the rule check.
    void windowSaveChecks()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = AllRights});
        TForm_HYDJ w;
        auto* name = Child<QLineEdit>(&w, "DBEdit1");
        auto* rule = Child<QComboBox>(&w, "DBComboBox1");
        auto* factor = Child<QLineEdit>(&w, "DBEdit2");
        auto* newButton = Child<QPushButton>(&w, "BitBtn1");

        newButton->click();
        QCOMPARE(factor->text(), QString());
        name->setText(u"金卡"_s);
        newButton->click(); // no rule chosen, so no factor either
        // An empty rule would pass the rule check, so the refusal comes from the empty factor.
        QCOMPARE(msg.infoTexts(), QStringList{u"折扣应该为数字！"_s});
        QCOMPARE(newButton->text(), u"保存[&S]"_s);

        // A zero factor under a rule typed over "折扣": the question first, then the rule's refusal.
        msg.clear();
        rule->setCurrentText(u"折扣"_s);
        Q_EMIT rule->activated(rule->findText(u"折扣"_s));
        factor->setText(u"0"_s);
        // Only the text changes here, to something that is no rule. The 0 typed under "折扣" stays
        // in the field, which makes both checks apply to the same save.
        rule->setCurrentText(u"八折"_s);
        msg.answer(false);
        newButton->click();
        // Cancel ends the save at the question, so the unknown rule is not reported yet.
        QCOMPARE(msg.texts(), QStringList{customers::ZeroDiscountQuestion});
        msg.clear();
        msg.answer(true);
        newButton->click();
        QCOMPARE(msg.texts(), (QStringList{customers::ZeroDiscountQuestion, u"该优惠措施不存在，请重新选择！"_s}));
        QCOMPARE(newButton->text(), u"保存[&S]"_s);
        // None of the attempts above, neither the cancelled nor the refused ones, may have left a
        // row.
        QVERIFY(levels(dir.db()).isEmpty());
    }

    void windowEnterChainAndLeavingTheRule()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = AllRights});
        TForm_HYDJ w;
        w.show();
        w.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus comparisons below need the window shown and active first.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* rule = Child<QComboBox>(&w, "DBComboBox1");
        auto* factor = Child<QLineEdit>(&w, "DBEdit2");
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&w, "DBEdit1"));
        // Enter moves the focus from name to rule to factor to the save button, and the following
        // steps walk that chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), rule);

        // Leaving the rule with a text that is none: the message, and the focus back on the rule.
        rule->setCurrentText(u"八折"_s);
        // Moving the focus away triggers the rule check at once, without a save. The message
        // appears and the focus returns to the rule before setFocus() is followed by the next
        // line.
        factor->setFocus();
        QCOMPARE(msg.infoTexts(), QStringList{u"该优惠措施不存在，请重新选择！"_s});
        QCOMPARE(QApplication::focusWidget(), rule);

        msg.clear();
        rule->setCurrentText(u"折扣"_s);
        QTest::keyClick(rule, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), factor);
        QVERIFY(!factor->isReadOnly());
        QTest::keyClick(factor, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(&w, "BitBtn1"));
        // With a valid rule, walking to the save button shows no message, and Enter on the factor
        // only moves on.
        QCOMPARE(msg.infoTexts(), QStringList{});
    }

    void windowWithoutTheRight()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        addLevel(dir.db(), u"金卡"_s, u"折扣"_s, money("0.9"));
        // The query right is enough to open the window and see the levels; each of the three
        // buttons needs more.
        SetCurrentSession({.rights = rights::DirectoryQuery});
        TForm_HYDJ w;
        QCOMPARE(gridRows(w), QStringList{u"金卡/折扣/0.9"_s});
        for (const char* button : {"BitBtn1", "BitBtn2", "BitBtn3"})
            Child<QPushButton>(&w, button)->click();
        QCOMPARE(msg.infoTexts(), QStringList(3, u"您没有此项操作权限！"_s)); // no delete question
        // Unchanged captions show that the refused clicks did not switch the window into a new or
        // modify mode.
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"新建[&N]"_s);
        QCOMPARE(Child<QPushButton>(&w, "BitBtn2")->text(), u"修改[&M]"_s);
        QVERIFY(Child<QLineEdit>(&w, "DBEdit1")->isReadOnly());
        QCOMPARE(levels(dir.db()).size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included at
// the end, after the class; without it the meta-object code would be missing at link time.
QUORVEL_TEST(memberlevels, TestMemberLevels)
#include "tst_memberlevels.moc"
