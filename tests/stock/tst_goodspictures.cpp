// The catalogue's picture and HTML tabs: the pictures of the current item and their navigation,
// import, deletion and save-as (files that are gone or unreadable included), the picture's web
// address, and the description's preview, copy and working file.

#include "HeapPeak.h"
#include "ModalDriver.h"
#include "ShopFixture.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "html/HtmlText.h"
#include "stock/TForm_goodsList.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void AddGoods(Db& db, const QString& code, const QString& name, const QString& html = {})
{
    db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, HTML) VALUES (?, ?, ?)"_s, {code, name, html});
}

void AddPicture(Db& db, const QString& code, const QString& path)
{
    db.exec(u"INSERT INTO 图例 (编号, 路径) VALUES (?, ?)"_s, {code, path});
}

QStringList PicturesOf(Db& db, const QString& code)
{
    QStringList paths;
    QSqlQuery q = db.exec(u"SELECT 路径 FROM 图例 WHERE 编号 = ? ORDER BY id"_s, {code});
    while (q.next())
        paths << q.value(0).toString();
    return paths;
}

// A small picture file of one colour.
QString MakePicture(const QTemporaryDir& dir, const QString& name, Qt::GlobalColor colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

void click(QWidget& w, const char* button) { Child<QAbstractButton>(&w, button)->click(); }
QLabel* picture(QWidget& w) { return Child<QLabel>(&w, "Image1"); }
void selectRow(TForm_goodsList& w, int row)
{
    Child<QTableView>(&w, "DBGrid1")->setCurrentIndex(w.listModel()->index(row, 0));
}

} // namespace

class TestGoodsPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ResetModalDriver();
        SetCurrentSession({.rights = AllRights});
    }
    void cleanup()
    {
        SetCurrentSession({});
        SetShellHook({});
    }

    void picturesOfTheCurrentItem()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        QTemporaryDir files;
        const QList<Qt::GlobalColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        QStringList five;
        for (int i = 0; i < colours.size(); ++i)
            five << MakePicture(files, u"p%1.png"_s.arg(i + 1), colours[i]);
        const QString gone = files.filePath(u"moved-away.jpg"_s);
        AddGoods(dir.db(), u"A1"_s, u"茶盘"_s);
        AddGoods(dir.db(), u"B1"_s, u"茶杯"_s);
        AddGoods(dir.db(), u"C1"_s, u"茶壶"_s);
        for (const QString& path : std::as_const(five))
            AddPicture(dir.db(), u"A1"_s, path);
        AddPicture(dir.db(), u"C1"_s, gone);
        TForm_goodsList w;
        Child<QTabWidget>(&w, "PageControl1")->setCurrentIndex(2);
        w.resize(1100, 640);

        // The first picture of the first item, then the navigation stopping at both ends.
        QCOMPARE(w.pictureCount(), 5);
        QCOMPARE(w.CurrentPicturePath, five[0]);
        QCOMPARE(picture(w)->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
        const QList<std::pair<const char*, int>> moves{{"BitBtn9", 1}, {"BitBtn9", 2}, {"BitBtn10", 1}, {"BitBtn8", 4},
                                                      {"BitBtn9", 4}, {"BitBtn11", 0}, {"BitBtn10", 0}};
        for (const auto& [button, index] : moves) {
            click(w, button);
            QCOMPARE(w.pictureIndex(), index);
            QCOMPARE(w.CurrentPicturePath, five[index]);
        }
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/catalogue-pictures.png"_s);

        // Deleting the third of five removes exactly that row; the first is shown again.
        click(w, "BitBtn9");
        click(w, "BitBtn9");
        msg.answer(false).answer(true);
        click(w, "BitBtn6");
        QCOMPARE(PicturesOf(dir.db(), u"A1"_s).size(), 5);
        click(w, "BitBtn6");
        QCOMPARE(msg.shown().last().text, u"确定删除当前图片吗？"_s);
        QCOMPARE(msg.shown().last().caption, u"请确认"_s);
        QCOMPARE(PicturesOf(dir.db(), u"A1"_s), (QStringList{five[0], five[1], five[3], five[4]}));
        QCOMPARE(w.pictureIndex(), 0);
        QCOMPARE(w.CurrentPicturePath, five[0]);
        QVERIFY(QFile::exists(five[2])); // the file itself stays

        // An item without pictures, right after one with: nothing shown, nothing to save or enlarge.
        msg.clear();
        selectRow(w, 1);
        QCOMPARE(w.pictureCount(), 0);
        QVERIFY(w.CurrentPicturePath.isEmpty());
        QVERIFY(picture(w)->pixmap().isNull());
        QCOMPARE(picture(w)->text(), u"无图片"_s);
        click(w, "BitBtn7");
        w.enlargePicture();
        click(w, "BitBtn6");
        QCOMPARE(msg.texts(), QStringList{u"当前图片不存在！"_s});

        // An item whose only file was moved away: no picture and no error; its row can still go.
        msg.clear();
        selectRow(w, 2);
        QCOMPARE(w.CurrentPicturePath, gone);
        QCOMPARE(picture(w)->text(), u"无图片"_s);
        click(w, "BitBtn7");
        QVERIFY(msg.shown().isEmpty());
        msg.answer(true);
        click(w, "BitBtn6");
        QVERIFY(PicturesOf(dir.db(), u"C1"_s).isEmpty());

        // Import: Cancel adds nothing, the same file twice gives two rows, a metafile is refused.
        const QString wmf = files.filePath(u"old.wmf"_s);
        QFile metafile(wmf);
        QVERIFY(metafile.open(QIODevice::WriteOnly));
        metafile.write("\xD7\xCD\xC6\x9A not a picture Qt reads");
        metafile.close();
        msg.clear();
        msg.answerText(QString()).answerText(five[1]).answerText(five[1]).answerText(wmf);
        for (int i = 0; i < 4; ++i)
            click(w, "BitBtn5");
        QCOMPARE(PicturesOf(dir.db(), u"C1"_s), (QStringList{five[1], five[1]}));
        QCOMPARE(msg.infoTexts(), QStringList{u"无法读取图片文件：%1"_s.arg(wmf)});
        QCOMPARE(w.pictureIndex(), 1); // the new row is the current one
        QCOMPARE(picture(w)->pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));

        // Save-as: a copy, then Cancel before replacing it.
        const QString target = files.filePath(u"copy.png"_s);
        msg.clear();
        msg.answerText(target).answerText(target).answer(false);
        click(w, "BitBtn7");
        click(w, "BitBtn7");
        QCOMPARE(msg.infoTexts(), (QStringList{u"保存完毕！"_s, u"保存操作被取消！"_s}));
        QCOMPARE(msg.shown().at(3).text, u"目标目录存在同名文件，确定覆盖吗？"_s);
        QCOMPARE(QImage(target).pixelColor(0, 0), QColor(Qt::green));

        // While an item is being added, no picture can be imported under its unsaved code.
        click(w, "BitBtn1");
        QVERIFY(!Child<QWidget>(&w, "BitBtn5")->isEnabled());
        QVERIFY(!Child<QWidget>(&w, "SpeedButton3")->isEnabled());
        Child<QLineEdit>(&w, "DBEdit1")->setText(u" A1 "_s); // typing a code shows its pictures
        QCOMPARE(w.pictureCount(), 4);
        QVERIFY(AllModalsHandled());
    }

    void importNeedsAValidCode()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        TForm_goodsList w; // an empty catalogue: no code in the field
        click(w, "BitBtn5");
        QCOMPARE(msg.infoTexts(), (QStringList{u"编号不能为空！"_s, u"无效商品编号，不能导入相关图片！"_s}));
        QCOMPARE(dir.db().scalar(u"SELECT COUNT(*) FROM 图例"_s).toInt(), 0);
    }

    // The web address is written as soon as it is typed; without the right to change the catalogue
    // it cannot be typed.
    void pictureAddress()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"A1"_s, u"茶盘"_s);
        AddGoods(dir.db(), u"B1"_s, u"茶杯"_s);
        {
            TForm_goodsList w;
            auto* address = Child<QLineEdit>(&w, "suiDBEdit2");
            QVERIFY(!address->isReadOnly());
            address->setText(u"http://img.example/a1.jpg"_s);
            Q_EMIT address->editingFinished();
            selectRow(w, 1);
            QVERIFY(address->text().isEmpty());
            selectRow(w, 0);
            QCOMPARE(address->text(), u"http://img.example/a1.jpg"_s);
        }
        QCOMPARE(Joined(dir.db(), u"SELECT COALESCE(图片位置, '-') FROM 商品目录 ORDER BY id"_s, u"|"_s),
                 u"http://img.example/a1.jpg|-"_s);
        SetCurrentSession({.rights = rights::DirectoryQuery});
        TForm_goodsList w;
        QVERIFY(Child<QLineEdit>(&w, "suiDBEdit2")->isReadOnly());
    }

    // The description shown for the current row, copied as source, and written for the system browser
    // to a working file outside the app dir, in the HTML editor's safe form: no script runs there.
    void htmlDescription()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        const QString first = u"<p>甲：<b>红木</b>茶盘</p><script>document.write('x')</script>"_s;
        const QString second = u"<p>乙说明</p>"_s;
        AddGoods(dir.db(), u"A1"_s, u"茶盘"_s, first);
        AddGoods(dir.db(), u"B1"_s, u"茶杯"_s, second);
        QStringList opened;
        SetShellHook([&](const QString& what) { opened << what; });
        TForm_goodsList w;
        auto* browser = Child<QTextBrowser>(&w, "CppWebBrowser1");
        QCOMPARE(browser->toPlainText().trimmed(), u"甲：红木茶盘"_s);

        click(w, "SpeedButton5");
        QCOMPARE(QGuiApplication::clipboard()->text(), first);

        const auto previewed = [&] {
            click(w, "SpeedButton6");
            const QString url = opened.takeLast();
            QVERIFY(url.startsWith(u"open "_s));
            QFile file(QUrl(url.mid(5)).toLocalFile());
            QVERIFY(!file.fileName().startsWith(dir.path()));
            QCOMPARE(QFileInfo(file).fileName(), u"temp.htm"_s);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QCOMPARE(bytes, html::HtmlFileBytes(html::PreviewHtml(first)));
            QVERIFY(bytes.contains("script-src 'none'"));
        };
        previewed();
        selectRow(w, 1);
        QCOMPARE(browser->toPlainText().trimmed(), u"乙说明"_s);
        click(w, "SpeedButton6");
        QFile file(QUrl(opened.takeLast().mid(5)).toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), html::HtmlFileBytes(html::PreviewHtml(second)));
        QVERIFY(msg.shown().isEmpty());
    }

    // Descriptions made to hurt the tab's preview, shown as the list moves to their row: within a
    // processor-time budget and a few MB of heap, and nothing written. Tables the preview would take
    // minutes or GBs over are not given to it (it says so instead); a picture is read only from a
    // regular file in the template folder, up to a picture's size; pictures stated larger than any
    // screen are drawn at the bound.
    void hostileDescriptions_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("shown");   // false: the preview says it cannot show the description
        QTest::addColumn<QSize>("picture"); // the size of p.png as loaded; empty: not loaded
        const auto repeat = [](const QString& piece, int times) { return piece.repeated(times); };
        QTest::newRow("tables nested 20") << repeat(u"<table><tr><td>"_s, 20) + u"x"_s + repeat(u"</td></tr></table>"_s, 20)
                                          << false << QSize();
        QTest::newRow("tables nested 40") << repeat(u"<table><tr><td>"_s, 40) + u"x"_s + repeat(u"</td></tr></table>"_s, 40)
                                          << false << QSize();
        QTest::newRow("wide spans") << u"<table>"_s + repeat(u"<tr><td colspan=30000>x</td></tr>"_s, 1000) + u"</table>"_s
                                    << false << QSize();
        QTest::newRow("huge pictures") << u"<p>x"_s + repeat(u"<img width=100000 height=100000>"_s, 1000) + u"</p>"_s
                                       << true << QSize();
        QTest::newRow("device picture") << u"<p>x<img src=\"/dev/zero\"></p>"_s << true << QSize();
        QTest::newRow("pipe picture") << u"<p>x<img src=\"pipe.png\"></p>"_s << true << QSize();
        QTest::newRow("300 MB picture") << u"<p>x<img src=\"big.png\"></p>"_s << true << QSize();
        QTest::newRow("picture beside it") << u"<p>x<img src=\"p.png\"></p>"_s << true << QSize(120, 90);
        QTest::newRow("link out of the folder") << u"<p>x<img src=\"out.png\"></p>"_s << true << QSize();
        // A shop's description: tables six deep, two cells a row, its picture in the innermost.
        QString sixLevels = u"x<img src=\"p.png\">规格"_s;
        for (int level = 0; level < 6; ++level)
            sixLevels = u"<table width=\"100%\" border=1><tr><td>"_s + sixLevels + u"</td><td>说明"_s + QString::number(level)
                + u"</td></tr><tr><td colspan=2>"_s + repeat(u"本店新品上市，"_s, 40) + u"</td></tr></table>"_s;
        QTest::newRow("six-level table") << sixLevels << true << QSize(120, 90);
    }

    void hostileDescriptions()
    {
        QFETCH(QString, html);
        QFETCH(bool, shown);
        QFETCH(QSize, picture);
        TestAppDir dir;
        ScriptedMsg msg;
        QTemporaryDir elsewhere;
        const QString folder = dir.file(u"template"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/pipe.png"_s).constData(), 0600), 0);
        {
            QFile big(folder + u"/big.png"_s);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(300LL * 1024 * 1024)); // sparse
        }
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(folder + u"/p.png"_s) && image.save(elsewhere.filePath(u"out.png"_s)));
        QVERIFY(QFile::link(elsewhere.filePath(u"out.png"_s), folder + u"/out.png"_s));
        AddGoods(dir.db(), u"A1"_s, u"茶盘"_s, u"<p>甲</p>"_s);
        AddGoods(dir.db(), u"B1"_s, u"茶杯"_s, html);
        // The descriptions as stored, read the same way on both backends.
        const auto descriptions = [&dir] {
            QStringList all;
            for (QSqlQuery q = dir.db().exec(u"SELECT HTML FROM 商品目录 ORDER BY 商品编号"_s); q.next();)
                all << q.value(0).toString();
            return all;
        };
        const QStringList mainBefore = descriptions();
        const QStringList filesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        TForm_goodsList w;
        w.resize(1100, 640);
        Child<QTabWidget>(&w, "PageControl1")->setCurrentIndex(3);
        auto* browser = Child<QTextBrowser>(&w, "CppWebBrowser1");

        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] {
            selectRow(w, 1);
            browser->document()->size();
            browser->viewport()->grab();
        });
        qInfo("%s: %s, %lld bytes of heap at most", QTest::currentDataTag(), qPrintable(clock.describe()), heap);
        QVERIFY_WITHIN(clock, 10000, QString::fromLatin1(QTest::currentDataTag()));
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 32 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        if (shown)
            QVERIFY2(browser->toPlainText().trimmed().startsWith(u'x'), qPrintable(browser->toPlainText().left(80)));
        else
            QCOMPARE(browser->toPlainText(), u"描述太大或嵌套太深，不能在这里显示；请用“编辑”在源代码页中查看。"_s);
        // The picture of p.png as loaded: the file itself, or what stands for one not loaded.
        for (const QString& name : {u"p.png"_s, u"out.png"_s, u"big.png"_s, u"pipe.png"_s, u"/dev/zero"_s}) {
            if (!html.contains(u'"' + name + u'"'))
                continue;
            const QImage loaded = browser->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            QCOMPARE(loaded.size() == QSize(120, 90), picture.isValid());
        }
        QCOMPARE(descriptions(), mainBefore);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), filesBefore);
        QVERIFY(msg.shown().isEmpty());
    }
};

QUORVEL_TEST(goodspictures, TestGoodsPictures)
#include "tst_goodspictures.moc"
