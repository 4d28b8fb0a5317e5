// The message gateway: captions, and nothing shown once the end of the program is requested.

#include "ScriptedMsg.h"
#include "TestRegistry.h"

#include "common/EndRequest.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "data/DbError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestMsg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ResetEndRequest(); }

    void captions()
    {
        ScriptedMsg msg;
        Msg::SetTitle(u"Quorvel(标准版) 1.7"_s);
        msg.answer(true).answer(false);
        Msg::info(u"信息"_s);
        QVERIFY(Msg::askOkCancel(u"确定退出吗？"_s));
        QVERIFY(!Msg::askYesNo(u"继续吗？"_s, u"提示"_s));
        QCOMPARE(msg.shown().size(), 3);
        QCOMPARE(msg.shown()[0].caption, u"Quorvel(标准版) 1.7"_s);
        QCOMPARE(msg.shown()[1].caption, u"请确认"_s);
        QCOMPARE(msg.shown()[1].kind, u"okcancel"_s);
        QCOMPARE(msg.shown()[2].caption, u"提示"_s);
        QCOMPARE(msg.shown()[2].kind, u"yesno"_s);
    }

    void nothingShownAfterEndRequest()
    {
        ScriptedMsg msg;
        msg.answer(true).answerText(u"/tmp/x"_s);
        RequestEnd();
        Msg::info(u"不会显示"_s);
        QVERIFY(!Msg::askOkCancel(u"问题"_s));
        QCOMPARE(Msg::openFileName(u"打开"_s), QString());
        QVERIFY(!Msg::inputText(u"输入"_s, u"名称"_s).has_value());
        QVERIFY(msg.shown().isEmpty());
        QVERIFY(EndRequested());
    }

    void guardShowsTheErrorAndCarriesOn()
    {
        ScriptedMsg msg;
        QVERIFY(!guarded([] { throw DbError(u"数据库操作失败。"_s, u"no such table"_s); }));
        QVERIFY(guarded([] {}));
        QCOMPARE(msg.infoTexts(), QStringList{u"数据库操作失败。\nno such table"_s});
    }
};

QUORVEL_TEST(msg, TestMsg)
#include "tst_msg.moc"
