// The manual behind 帮助 > 主题: every menu of the menu bar has its page naming each of its items, the
// pages link only to each other, a search finds words, and the help window follows its links.

#include "ScriptedMsg.h"
#include "TestRegistry.h"

#include "admin/HelpManual.h"
#include "admin/TForm_help.h"
#include "app/FunctionTableUi.h"
#include "common/ShellWidget.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::Literals::StringLiterals;

class TestManual : public QObject {
    Q_OBJECT

    static QStringList files()
    {
        QStringList all;
        for (const help::Page& page : help::Pages())
            all << page.file;
        return all;
    }

private Q_SLOTS:
    void cleanup()
    {
        delete TForm_help::Current();
        SetShellHook({});
    }

    void everyMenuHasItsPage()
    {
        QStringList menus;
        for (const MainFunction& f : MainFunctions())
            if (!f.menu.isEmpty() && !menus.contains(f.menu))
                menus << f.menu;
        QCOMPARE(menus.size(), 12);
        for (const QString& menu : menus) {
            const QString file = help::PageForMenu(menu);
            QVERIFY2(!file.isEmpty(), qPrintable(menu));
            const QString text = help::PageText(file);
            for (const MainFunction& f : MainFunctions())
                if (f.menu == menu)
                    QVERIFY2(text.contains(f.item.section(u"[&"_s, 0, 0)), qPrintable(menu + u" › "_s + f.item));
        }
        // The manual speaks of the four steps of a trade, each on a page of its own.
        for (int step = 1; step <= 4; ++step)
            QVERIFY(QFile::exists(help::PagePath(u"trade-step%1.html"_s.arg(step))));
    }

    void everyLinkResolvesAndEveryPageIsReached()
    {
        const QStringList all = files();
        QVERIFY(all.size() >= 17);
        QCOMPARE(all.first(), u"index.html"_s);
        QSet<QString> reached{u"index.html"_s};
        for (const QString& file : all) {
            QVERIFY2(!help::Pages()[all.indexOf(file)].title.isEmpty(), qPrintable(file));
            const QStringList links = help::PageLinks(file);
            QVERIFY2(links.contains(u"index.html"_s) || file == u"index.html"_s, qPrintable(file));
            for (const QString& link : links) {
                const QUrl url(link);
                QVERIFY2(url.scheme().isEmpty() && !link.startsWith(u'/'), qPrintable(file + u": "_s + link));
                const QString target = url.path();
                QVERIFY2(all.contains(target), qPrintable(file + u": "_s + link));
                reached.insert(target);
            }
        }
        QCOMPARE(reached.size(), all.size());
    }

    void searchFindsWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("found"); // a page among the hits; empty: no hit at all
        QTest::newRow("one word") << u"邮票"_s << u"menu-tools.html"_s;
        QTest::newRow("every word must be there") << u"  毛利   出库单 "_s << u"trade-step3.html"_s;
        QTest::newRow("letter case ignored") << u"EXCEL"_s << u"menu-system.html"_s;
        QTest::newRow("nowhere") << u"邮票 毛利"_s << QString();
        QTest::newRow("blank") << u"   "_s << QString();
    }

    void searchFindsWords()
    {
        QFETCH(QString, query);
        QFETCH(QString, found);
        QStringList hits;
        for (const help::Hit& hit : help::Search(query)) {
            hits << hit.file;
            QVERIFY(!hit.excerpt.isEmpty());
        }
        if (found.isEmpty())
            QVERIFY2(hits.isEmpty(), qPrintable(hits.join(u',')));
        else
            QVERIFY2(hits.contains(found), qPrintable(hits.join(u',')));
    }

    void helpWindowFollowsLinksAndSearches()
    {
        ScriptedMsg msg;
        QStringList opened;
        SetShellHook([&](const QString& call) { opened << call; });
        TForm_help* w = TForm_help::Open(nullptr, u"index.html"_s);
        QVERIFY(w->isVisible());
        QCOMPARE(w->currentPage(), u"index.html"_s);
        auto* list = w->findChild<QListWidget*>(u"ListContents"_s);
        QCOMPARE(list->count(), help::Pages().size());

        auto* browser = w->findChild<QTextBrowser*>(u"Browser"_s);
        Q_EMIT browser->anchorClicked(QUrl(u"trade-step2.html"_s));
        QCOMPARE(w->currentPage(), u"trade-step2.html"_s);
        QVERIFY(browser->toPlainText().contains(u"成交通知"_s));
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w->resize(1000, 700);
            QVERIFY(w->grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/help.png"_s));
        }
        Q_EMIT browser->anchorClicked(QUrl(u"https://example.cn/x"_s));
        Q_EMIT browser->anchorClicked(QUrl(u"file:///etc/passwd"_s));
        QCOMPARE(opened, QStringList{u"open https://example.cn/x"_s});
        QCOMPARE(w->currentPage(), u"trade-step2.html"_s);

        w->findChild<QLineEdit*>(u"EditSearch"_s)->setText(u"邮票贴法"_s);
        w->findChild<QPushButton*>(u"BtnSearch"_s)->click();
        QVERIFY(list->count() >= 1 && list->count() < help::Pages().size());
        QCOMPARE(w->currentPage(), list->item(0)->data(Qt::UserRole).toString());
        QVERIFY(browser->textCursor().selectedText() == u"邮票贴法"_s); // the word is picked out

        // Asked again for another page, the one window turns to it.
        QCOMPARE(TForm_help::Open(nullptr, u"html.html"_s), w);
        QCOMPARE(w->currentPage(), u"html.html"_s);
        w->findChild<QPushButton*>(u"BtnHome"_s)->click();
        QCOMPARE(w->currentPage(), u"index.html"_s);
        QCOMPARE(list->count(), help::Pages().size());
    }
};

QUORVEL_TEST(manual, TestManual)
#include "tst_manual.moc"
