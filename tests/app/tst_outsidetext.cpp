// Outside text is shown as text: message boxes, questions and the input dialog of the program's gateway,
// the labels that show names, file names and typed words, and tips. Each is given what Qt's HTML
// layout would act on (a picture read from /dev/zero or from a fifo, tables nested deeper than anyone
// lays out, a link to a local file) and must show it as it stands, with little memory and time.
//
// A label taken for HTML would read the picture the moment it is laid out (all of /dev/zero, or
// blocking on the fifo for good). So every label is checked before anything lays it out: a window's
// labels right after the window set them, a box's labels when the box is polished on its way to the
// screen. A label that would be taken for HTML is failed there and emptied, so that a wrong build
// fails quickly instead of hanging.

#include "HeapPeak.h"
#include "HostileText.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "admin/TForm_help.h"
#include "common/TextOnlyUi.h"
#include "common/WidgetMsg.h"
#include "customers/TForm_score.h"
#include "import/OldVersionMigration.h"
#include "import/TForm_upgrade.h"
#include "reports/TForm_Preview.h"
#include "reports/engine/Report.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using testsupport::AddHostileRows;
using testsupport::HeapPeak;
using testsupport::HostileFifo;
using testsupport::WorkTime;

namespace {

// Showing a line of text holds a few megabytes at most and takes milliseconds; the budgets only tell
// that from reading a picture or laying out a runaway document.
constexpr long long HeapBudget = 64ll << 20;
constexpr qint64 CpuBudgetMs = 10'000;

// Labels of windows that are being polished on their way to the screen, checked before anything lays
// them out: the labels that hold `value` must show it as text.
class PolishWatch final : public QObject {
public:
    explicit PolishWatch(const QString& value) : m_value(value) { qApp->installEventFilter(this); }
    ~PolishWatch() override { qApp->removeEventFilter(this); }

    const QStringList& wrong() const { return m_wrong; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish && window && window->isWindow())
            for (QLabel* label : window->findChildren<QLabel*>())
                if (label->text().contains(m_value) && label->textFormat() != Qt::PlainText) {
                    m_wrong << u"%1 in %2 (text format %3)"_s.arg(label->objectName(),
                                                                  QString::fromLatin1(window->metaObject()->className()))
                                   .arg(int(label->textFormat()));
                    label->clear(); // a wrong build fails here instead of reading the picture
                }
        return false;
    }

private:
    QString m_value;
    QStringList m_wrong;
};

// The texts of a window's labels that show `value`, each with whether it is plain.
QStringList PlainLabelTexts(QWidget* window, const QString& value)
{
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text().contains(value) && label->textFormat() == Qt::PlainText)
            texts << label->text();
    return texts;
}

} // namespace

class TestOutsideText : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    HostileFifo m_fifo;

    QString hostile(const QString& value) const { return m_fifo.resolve(value); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_fifo.isValid());
    }

    void cleanup() { ResetModalDriver(); }

    // Every box, question and input dialog of the gateway shows its text as it stands: the first line
    // of a message names a goods, a file or a customer's field.
    void gatewayShowsText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        for (const char* kind : {"info", "okcancel", "yesno", "input"})
            AddHostileRows(kind);
    }

    void gatewayShowsText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        value = hostile(value);
        const QString text = kind == u"input"_s ? value : value + u"还有库存或订货量，不能删除！"_s;

        WidgetMessageGateway gateway;
        Msg::InstallGateway(&gateway);
        const auto restore = qScopeGuard([] { Msg::InstallGateway(nullptr); });
        PolishWatch watch(value);
        QStringList shown;
        OnNextModal([&](QWidget* w) {
            QVERIFY(qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w));
            shown = PlainLabelTexts(w, value);
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->accept();
        });
        WorkTime clock;
        const long long heap = HeapPeak::of([&] {
            if (kind == u"info"_s)
                Msg::info(text);
            else if (kind == u"okcancel"_s)
                Msg::askOkCancel(text);
            else if (kind == u"yesno"_s)
                Msg::askYesNo(text);
            else
                Msg::inputText(u"查找"_s, text);
        });
        QVERIFY2(watch.wrong().isEmpty(), qPrintable(watch.wrong().join(u"; "_s)));
        QVERIFY(AllModalsHandled());
        QCOMPARE(shown, QStringList{text});
        QVERIFY_WITHIN(clock, CpuBudgetMs, u"showing the box"_s);
        QVERIFY2(heap < HeapBudget, qPrintable(u"%1 bytes held at once"_s.arg(heap)));
    }

    // The labels that show a name, a file name or a typed word: each window sets its label, which must
    // hold the value as plain text before it is ever laid out; then the window is drawn.
    void labelsShowText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        for (const char* path : {"help search word", "old data file", "customer of the points", "template objects"})
            AddHostileRows(path);
    }

    void labelsShowText()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        value = hostile(value);
        TestAppDir app;
        ScriptedMsg msg;
        report::Report report;
        std::unique_ptr<QWidget> window;
        QLabel* label = nullptr;
        QString expected;
        if (path == u"help search word"_s) {
            auto* help = new TForm_help;
            window.reset(help);
            help->search(value); // a word no page holds
            label = Child<QLabel>(help, "LabelList");
            expected = u"没有找到“%1”"_s.arg(value);
        } else if (path == u"old data file"_s) {
            const QString file = m_dir.filePath(value + u".mdb"_s);
            window = std::make_unique<TForm_upgrade>(import::OldInstallBeside(file), false);
            label = Child<QLabel>(window.get(), "BackupLabel");
            expected = u"旧版本的数据文件：%1"_s.arg(file);
        } else if (path == u"customer of the points"_s) {
            auto* score = new TForm_score;
            window.reset(score);
            score->NetName = value;
            score->FormShow();
            label = Child<QLabel>(score, "StatusPanel0");
            expected = u" 当前客户:"_s + value;
        } else {
            // A template lacks an object the program fills: the preview names it beside the page.
            report.setText(value, u"x"_s);
            window = std::make_unique<TForm_Preview>(report);
            label = Child<QLabel>(window.get(), "MissingLabel");
            expected = u"模板中缺少对象：%1"_s.arg(value);
        }
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), expected);

        WorkTime clock;
        const long long heap = HeapPeak::of([&] {
            window->show();
            window->grab(); // lays out and draws every label
        });
        QVERIFY_WITHIN(clock, CpuBudgetMs, u"drawing the window"_s);
        QVERIFY2(heap < HeapBudget, qPrintable(u"%1 bytes held at once"_s.arg(heap)));
    }

    // A tip shows its text as it stands: Qt reads a tip that looks like HTML as HTML, so the text is
    // handed over escaped; a tip that does not look like HTML stays as it is.
    void tipsShowText_data()
    {
        QTest::addColumn<QString>("value");
        AddHostileRows();
        QTest::newRow("plain words") << u"预约时间：2024-05-01 09:30"_s;
        QTest::newRow("a lone less-than sign") << u"a < b & c"_s;
    }

    void tipsShowText()
    {
        QFETCH(QString, value);
        value = hostile(value);
        const QString tip = TextTip(value);
        if (!Qt::mightBeRichText(value)) {
            QCOMPARE(tip, value);
            return;
        }
        // What Qt's tip would lay out: the text alone, nothing to load, nothing to follow.
        QTextDocument document;
        document.setHtml(tip);
        QCOMPARE(document.toPlainText(), value);
        for (QTextBlock b = document.begin(); b != document.end(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isImageFormat());
                QVERIFY(!it.fragment().charFormat().isAnchor());
            }
        QVERIFY(document.rootFrame()->childFrames().isEmpty()); // no table
    }
};

QUORVEL_TEST(outsidetext, TestOutsideText)
#include "tst_outsidetext.moc"
