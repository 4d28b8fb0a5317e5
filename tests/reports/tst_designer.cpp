// The template designer: every change undoable, templates saved and read back whole, foreign files
// refused without harm, the background form never printed, and the window driving the document.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "reports/TForm_reportDesigner.h"
#include "reports/TemplateDesign.h"
#include "reports/TemplateDesignWidget.h"
#include "reports/Waybill.h"
#include "reports/engine/Report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using design::DesignDocument;
using design::ObjectRef;
using report::BandKind;
using report::ObjectType;

namespace {

// The rectangle's size is taken as given, negative values included, so a line can run left or up
// from its start. Settings other than type, name and place keep their defaults.
report::ReportObject Object(ObjectType type, const QString& name, QRectF r)
{
    report::ReportObject o;
    o.type = type;
    o.name = name;
    o.x = r.x();
    o.y = r.y();
    o.w = r.width();
    o.h = r.height();
    return o;
}

// One even colour, 40 by 20 pixels. Tests compare that size after loading, and the colour is far
// enough from white that any of it on a rendered page would show.
QImage Checkerboard()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

// A template with every band kind and every object kind, each setting away from its default.
report::ReportTemplate EveryKind()
{
    report::ReportTemplate t;
    t.title = u"全部对象"_s;
    t.page.size = u"Custom"_s;
    t.page.width = 230;
    t.page.height = 127;
    t.page.landscape = true;
    t.page.margins = { 3, 4, 5, 6 };
    t.background = Checkerboard();
    // The order of this list fixes the indexes used further down: 1 is the title, 3 the master
    // data and 5 the detail data. A kind added in the middle would shift them.
    for (const BandKind kind : { BandKind::PageHeader, BandKind::Title, BandKind::ColumnHeader, BandKind::MasterData,
             BandKind::DetailHeader, BandKind::DetailData, BandKind::Footer, BandKind::Summary,
             BandKind::PageFooter }) {
        report::Band b;
        b.kind = kind;
        b.height = 8;
        t.bands.append(b);
    }
    // References into the band list are taken only after the last append, since growing the list
    // may move its elements.
    report::Band& master = t.bands[3];
    master.dataSource = u"frDBDataSet6"_s;
    master.keepTogether = true;
    master.labels = { 3, 8, 60, 2.5, 1.5 };
    report::Band& detail = t.bands[5];
    detail.dataSource = u"frDBDataSet7"_s;
    // The detail key and the master field have different names, so sampleDataForThePreview can
    // check that a detail row's 交易编号 takes its value from the master's 编号 and not from a field of
    // the same name.
    detail.keyField = u"交易编号"_s;
    detail.masterField = u"编号"_s;
    detail.printWhenEmpty = true;

    auto text = Object(ObjectType::Text, u"Memo_ID"_s, { 1, 2, 30, 6 });
    text.text = u"单号：[交易编号]"_s;
    text.font = { u"黑体"_s, 12, true, true, true };
    text.align = report::HAlign::Right;
    text.valign = report::VAlign::Bottom;
    text.wrap = false;
    text.stretch = true;
    text.frame = report::FrameLeft | report::FrameBottom;
    text.format = u"0.00"_s;
    text.color = QColor(10, 20, 30);
    text.fill = QColor(250, 240, 230);
    text.lineWidth = 0.5;
    text.lineStyle = report::LineStyle::Dash;
    // Negative width and height make the line end at 20, 3, up and to the left of its start at 40,
    // 6. The signs have to survive saving, or the line would change direction.
    auto line = Object(ObjectType::Line, u"Line1"_s, { 40, 6, -20, -3 });
    line.lineStyle = report::LineStyle::Dot;
    line.lineWidth = 0.4;
    auto rect = Object(ObjectType::Rect, u"Shape1"_s, { 5, 1, 20, 5 });
    rect.fill = QColor(Qt::yellow);
    auto picture = Object(ObjectType::Picture, u"Picture1"_s, { 50, 1, 10, 5 });
    picture.image = Checkerboard();
    picture.keepAspect = false;
    auto barcode = Object(ObjectType::Barcode, u"Barcode1"_s, { 70, 0, 40, 7 });
    barcode.text = u"6901234567892"_s;
    barcode.symbology = report::Symbology::Ean13;
    barcode.showText = false;
    // All five object kinds sit in the master data band; the title gets one object with default
    // settings for contrast.
    t.bands[3].objects = { text, line, rect, picture, barcode };
    t.bands[1].objects = { Object(ObjectType::Text, u"Memo_Date"_s, { 0, 0, 50, 6 }) };
    return t;
}

// Gives the index of the first master data band, or -1 when the template has none. Most callers
// use the result as an index straight away and so need a template with such a band;
// unknownNamesOfATemplate also loads waybills and falls back to band 0.
int MasterBand(const DesignDocument& doc)
{
    for (int b = 0; b < doc.templ().bands.size(); ++b)
        if (doc.templ().bands[b].kind == BandKind::MasterData)
            return b;
    return -1;
}

// Templates are compared through their serialised text, so two count as equal when TemplateToJson
// writes the same for both. A setting it left out would not be noticed by such a comparison.
QString Json(const report::ReportTemplate& t)
{
    return QString::fromUtf8(report::TemplateToJson(t));
}

} // namespace

// Qt Test runs init before and cleanup after every test function, and again for each data row, so
// each run has its own application directory, message script and administrator session. Slots
// ending in _data supply the rows for the slot of the same name. Tests that need fewer rights set
// another session themselves.
class TestDesigner : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        SetCurrentSession(Session { u"admin"_s, AllRights });
    }

    void cleanup()
    {
        // Checked before the reset, while the driver still knows whether a dialog it was told to
        // expect has failed to appear.
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        SetCurrentSession({});
        // Released in the reverse order of init: the message script first, then the directory.
        msg.reset();
        dir.reset();
    }

    // Walks one object through adding, moving and resizing, then back and forth through those
    // three steps. Each call on the document must make exactly one undo step for the counts below
    // to come out.
    void undoAndRedo()
    {
        DesignDocument doc;
        // A step of 2.5 mm gives the last checks a clear result: 11.4 / 2.5 is 4.56, which rounds
        // to 5 steps, or 12.5.
        doc.setGridMm(2.5);
        auto o = Object(ObjectType::Text, u"Memo"_s, { 10, 5, 40, 6 });
        // The reference is a band index and a position in that band, so it stays good through
        // moves and resizes, which do not alter the order of the objects.
        const ObjectRef ref = doc.addObject(0, o);
        QCOMPARE(doc.object(ref).name, u"Memo"_s); // free names are kept
        doc.moveObjects({ ref }, 5, 0);
        QCOMPARE(doc.object(ref).rect(), QRectF(15, 5, 40, 6));
        doc.setGeometry(ref, { 15, 5, 60, 12.5 });
        QCOMPARE(doc.object(ref).rect(), QRectF(15, 5, 60, 12.5));
        QVERIFY(doc.isModified());

        // The first undo takes back the resize and the second the move, giving 10, 5, 40, 6 again.
        // The redo repeats only the move, so the next two undos take back the move and then the
        // addition, which leaves the band empty and nothing more to undo.
        doc.undo();
        doc.undo();
        QCOMPARE(doc.object(ref).rect(), QRectF(10, 5, 40, 6));
        doc.redo();
        QCOMPARE(doc.object(ref).rect(), QRectF(15, 5, 40, 6));
        doc.undo();
        doc.undo();
        QVERIFY(doc.templ().bands[0].objects.isEmpty());
        QVERIFY(!doc.canUndo());
        // A new change after undoing drops what could have been redone.
        doc.addObject(0, o);
        QVERIFY(!doc.canRedo());

        // The grid rounds to its steps only while it is on.
        QCOMPARE(doc.snapped(11.4), 12.5);
        doc.setSnapToGrid(false);
        QCOMPARE(doc.snapped(11.4), 11.4);
    }

    void editsKeepNamesAndOrder()
    {
        DesignDocument doc;
        const ObjectRef a = doc.addObject(0, Object(ObjectType::Text, u"Memo_nzw"_s, { 0, 0, 10, 5 }));
        // The name is already taken by an object of another type, so names are unique across
        // types. An addition settles the clash by adding a number instead of failing.
        const ObjectRef b = doc.addObject(0, Object(ObjectType::Rect, u"Memo_nzw"_s, { 0, 0, 10, 5 }));
        QCOMPARE(doc.object(b).name, u"Memo_nzw1"_s);
        auto renamed = doc.object(b);
        // Differs from the first object's name only in case, and is still refused: names are
        // compared without regard to case. Unlike an addition, a rename is never adjusted but
        // throws.
        renamed.name = u"memo_NZW"_s;
        QVERIFY_THROWS_EXCEPTION(AppError, doc.changeObject(b, renamed));

        // Copies land a grid step away, under new names; front and back change the paint order.
        const QList<ObjectRef> pasted = doc.paste(0, { doc.object(a) });
        QCOMPARE(doc.object(pasted.first()).name, u"Memo_nzw2"_s);
        QCOMPARE(doc.object(pasted.first()).x, doc.gridMm());
        // The band holds Memo_nzw, Memo_nzw1, Memo_nzw2. Sending the copy back gives Memo_nzw2,
        // Memo_nzw, Memo_nzw1, and bringing index 0 to the front restores the first order. Both
        // calls return the new reference, because the old one now points at another object.
        QCOMPARE(doc.sendToBack(pasted.first()), (ObjectRef { 0, 0 }));
        QCOMPARE(doc.templ().bands[0].objects.first().name, u"Memo_nzw2"_s);
        QCOMPARE(doc.bringToFront({ 0, 0 }), (ObjectRef { 0, 2 }));
        // Both references count from the list as it is before the call. If the first removal
        // shifted the second index, Memo_nzw1 would remain in place of Memo_nzw2.
        doc.removeObjects({ { 0, 0 }, { 0, 1 } });
        QCOMPARE(doc.templ().bands[0].objects.size(), 1);
        QCOMPARE(doc.templ().bands[0].objects.first().name, u"Memo_nzw2"_s);

        // Bands go in page order, one of each kind.
        QCOMPARE(doc.addBand(BandKind::Summary), 1);
        QCOMPARE(doc.addBand(BandKind::Title), 0);
        QCOMPARE(doc.addBand(BandKind::Title), -1);
        // The summary went in at 1, after the band a new document starts with. The title then took
        // 0 and pushed it to 2, and the refused second title moved nothing.
        QCOMPARE(doc.templ().bands[2].kind, BandKind::Summary);
    }

    void saveAndLoadRoundTrip()
    {
        DesignDocument doc;
        doc.reset(EveryKind());
        const QString path = AppPath(u"report/every.frf"_s);
        doc.saveAs(CurrentSession(), path);
        QVERIFY(!doc.isModified());
        // Reading into a second document makes sure that the comparison sees what the file holds
        // and not what the first document still has in memory.
        DesignDocument back;
        back.load(path);
        QCOMPARE(Json(back.templ()), Json(doc.templ()));
        QCOMPARE(back.templ().bands.size(), 9);
        // The pointer leads into the template held by back, so it is good only while that template
        // is unchanged. The image sizes are checked directly, as proof that the pictures were
        // decoded again and not merely that the texts agree.
        const report::ReportObject* picture = back.templ().findObject(u"Picture1"_s);
        QVERIFY(picture && picture->image.size() == QSize(40, 20));
        QCOMPARE(back.templ().background.size(), QSize(40, 20));
        // Saving leaves no temporary file beside the template.
        QCOMPARE(QDir(AppPath(u"report"_s)).entryList({ u"every*"_s }, QDir::Files), QStringList { u"every.frf"_s });
    }

    // The designer takes a template no further than a template file may go: the page stays within
    // 1 000 mm a side and the objects within 2 000; a refused change leaves nothing to undo.
    void designerKeepsTheLimits()
    {
        DesignDocument doc;
        report::PageSetup page = doc.templ().page;
        page.size = u"Custom"_s;
        page.width = 10000;
        // Written out as try and catch because the message is checked too. QFAIL leaves the test
        // at once, so a change that was wrongly accepted cannot slip past the handler.
        try {
            doc.setPage(page);
            QFAIL("a page of 10 000 mm was taken");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"纸张每边最多1000毫米。"_s);
        }
        // The limit itself is allowed: exactly 1 000 mm on both sides is taken.
        page.width = 1000;
        page.height = 1000;
        doc.setPage(page);
        QCOMPARE(doc.templ().page.paperSize(), QSizeF(1000, 1000));

        report::ReportTemplate full = DesignDocument::BlankTemplate();
        // 1 999 objects plus the one added next make exactly 2 000, which also shows that the
        // blank template brings no objects of its own.
        for (int i = 0; i < 1999; ++i)
            full.bands[0].objects.append(Object(ObjectType::Rect, u"Shape%1"_s.arg(i), { 0, 0, 1, 1 }));
        doc.reset(full);
        doc.addObject(0, Object(ObjectType::Text, u"Memo"_s, { 0, 0, 5, 5 }));
        QCOMPARE(doc.objectCount(), 2000);
        const QString before = Json(doc.templ());
        // Adding and pasting are separate ways in, so each has to hold the limit.
        for (const bool paste : { false, true }) {
            try {
                if (paste)
                    doc.paste(0, { doc.object({ 0, 0 }) });
                else
                    doc.addObject(0, Object(ObjectType::Text, u"Memo"_s, { 0, 0, 5, 5 }));
                QFAIL("object 2 001 was added");
            } catch (const AppError& e) {
                QCOMPARE(e.message(), u"一个模板最多2000个对象。"_s);
            }
        }
        QCOMPARE(Json(doc.templ()), before);
        // A single undo takes back object 2 000 and leaves 1 999. Had a refused addition recorded
        // a step, this undo would have been spent on it and the count would still be 2 000.
        doc.undo();
        QCOMPARE(doc.objectCount(), 1999);

        // Pictures count by their pixels, the scanned form under the layout included.
        doc.reset(DesignDocument::BlankTemplate());
        // 6 000 by 5 000 is 30 million pixels. At one bit a pixel that needs under 4 MB, so the
        // limit can be reached without much memory.
        QImage scan(6000, 5000, QImage::Format_Mono);
        scan.fill(0);
        auto picture = Object(ObjectType::Picture, u"Picture"_s, { 0, 0, 30, 25 });
        picture.image = scan;
        doc.addObject(0, picture);
        // The picture's 30 million and the background's 16 million make 46 million, within the
        // limit of 50. The second background passes only because the one it replaces is no longer
        // counted; otherwise the sum would be 62 million.
        doc.setBackground(QImage(4000, 4000, QImage::Format_Mono));
        doc.setBackground(QImage(4000, 4000, QImage::Format_Mono)); // replaces the first
        try {
            doc.setBackground(scan);
            QFAIL("60 million pixels were taken");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"模板中的图片合计最多5000万像素。"_s);
        }
        // The refused scan would have made 30 + 30 = 60 million, and the former background is
        // still in place.
        QCOMPARE(doc.templ().background.size(), QSize(4000, 4000));
    }

    // Saving a template needs the right to edit templates, in the document and in the window of the
    // report centre; without it the file stays as it was.
    void savingNeedsTheTemplateRight()
    {
        // The clerk has every right but this one, so a refusal can come from nothing else.
        const Session clerk { u"店员"_s, AllRights & ~rights::EditTemplates };
        const QString path = AppPath(u"report/waybill_general.frf"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();

        DesignDocument doc;
        doc.load(path);
        doc.addObject(0, Object(ObjectType::Line, u"Line"_s, { 0, 0, 10, 0 }));
        QVERIFY_THROWS_EXCEPTION(RightDenied, doc.save(clerk));
        // Saving under another name is refused as well, and the document keeps its old path and
        // its unsaved change.
        QVERIFY_THROWS_EXCEPTION(RightDenied, doc.saveAs(clerk, AppPath(u"report/billout1.frf"_s)));
        QVERIFY(doc.isModified());
        QCOMPARE(doc.path(), path);

        // The document takes the session as an argument, while the window goes by the current one,
        // so it has to be set before the action is triggered.
        SetCurrentSession(clerk);
        TForm_reportDesigner w;
        QVERIFY(w.openFile(path));
        w.document().addObject(0, Object(ObjectType::Line, u"Line"_s, { 0, 0, 10, 0 }));
        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        // The window turns the refusal into a message and lets no exception out of the action. The
        // document stays modified, so the work can still be saved later.
        QCOMPARE(msg->infoTexts(), QStringList { u"您没有此项操作权限！"_s });
        QVERIFY(w.document().isModified());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        f.close();
        QCOMPARE(QDir(AppPath(u"report"_s)).entryList({ u"waybill_general*"_s }, QDir::Files),
            QStringList { u"waybill_general.frf"_s });

        // This right alone is enough to save. The same window is used again, so the line added
        // before the refusal is what now reaches the file.
        SetCurrentSession(Session { u"美工"_s, rights::EditTemplates });
        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        QVERIFY(!w.document().isModified());
        QVERIFY(report::LoadTemplate(path).findObject(u"Line"_s));
    }

    // Three stages of refusal: bytes that are not JSON, JSON that does not name the format, and a
    // file that names the format but has an unknown band kind.
    void foreignFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("old binary template") << QByteArray::fromHex("170000465232207265706f7274fffe");
        QTest::newRow("other json") << QByteArray(R"({"bands": []})");
        QTest::newRow("damaged") << QByteArray(R"({"format": "quorvel-report", "page": {}, "bands": [{"kind": "nope"}]})");
    }

    void foreignFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        const QString path = AppPath(u"report/foreign.frf"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        // The window first opens a good template and changes it, so that there is content, a path
        // and an undo history that a failed opening could damage.
        TForm_reportDesigner w;
        QVERIFY(w.openFile(AppPath(u"report/notes.frf"_s)));
        w.document().addObject(0, Object(ObjectType::Line, u"Line"_s, { 0, 0, 10, 0 }));
        const QString before = Json(w.document().templ());
        QVERIFY(!w.openFile(path));
        // One message, and it names the file in the platform's own path style. The checks after it
        // compare content, path and history in turn, as a loader that filled the document while
        // still parsing would spoil at least one of them.
        QCOMPARE(msg->infoTexts().size(), 1);
        QVERIFY(msg->infoTexts().first().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(Json(w.document().templ()), before);
        QCOMPARE(w.document().path(), AppPath(u"report/notes.frf"_s));
        QVERIFY(w.document().canUndo());
        QCOMPARE(f.size(), bytes.size()); // the foreign file is left as it was
        w.document().reset(w.document().templ());
    }

    // Checks the printout at two levels: first that the prepared page has no picture item, then
    // that the rendered pixels show nothing of the background colour.
    void backgroundIsNeverPrinted()
    {
        report::ReportTemplate t = waybill::BlankWaybillTemplate();
        t.background = Checkerboard();
        report::Report r;
        r.setTemplate(t);
        r.prepare();
        QCOMPARE(r.pageCount(), 1);
        for (const report::PageItem& item : r.pages().first().items)
            QVERIFY(item.kind != report::PageItem::Kind::Picture);
        // At one pixel a millimetre the image covers 230 by 127 mm, so the pixel positions checked
        // below can be read as millimetres on the form.
        QImage page(230, 127, QImage::Format_RGB32);
        page.setDotsPerMeterX(1000); // one pixel a millimetre
        page.setDotsPerMeterY(1000);
        page.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read, as an image should not
            // be read while a painter is still active on it.
            QPainter p(&page);
            r.render(0, &p);
        }
        // Where no field prints (below the last row of fields), the page stays white.
        QCOMPARE(page.pixelColor(5, 120), QColor(Qt::white));
        QCOMPARE(page.pixelColor(225, 5), QColor(Qt::white));
    }

    void sampleDataForThePreview()
    {
        const auto sources = design::SampleSources(EveryKind());
        QCOMPARE(sources.value(u"frDBDataSet6"_s).rowCount(), 3);
        // A sample value is the field's name followed by the row number counted from 1, so row 0
        // gives 交易编号1.
        QCOMPARE(sources.value(u"frDBDataSet6"_s).value(0, u"交易编号"_s).toString(), u"交易编号1"_s);
        // Detail rows carry their master's key, so every master row has its lines.
        QCOMPARE(sources.value(u"frDBDataSet7"_s).value(1, u"交易编号"_s),
            sources.value(u"frDBDataSet6"_s).value(1, u"编号"_s));
    }

    // A template reading a field or source its printer does not give asks before it is written, with
    // 否 as the default; 否 leaves the file as it was, 是 writes it.
    void unknownNamesAskBeforeSaving()
    {
        const QString path = AppPath(u"report/billout1.frf"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        TForm_reportDesigner w;
        QVERIFY(w.openFile(path));
        design::DesignDocument& doc = w.document();
        const int master = MasterBand(doc);
        auto typo = Object(ObjectType::Text, u"Typo"_s, { 0, 0, 20, 5 });
        // Holds two mistakes in different forms: a bare field, looked up in the band's own source,
        // and a field inside a sum that names its source. The question has to list both.
        typo.text = u"[名字]，[SUM([frDBDataSet3.\"金额\"])]"_s;
        doc.addObject(master, typo);
        report::Band band = doc.templ().bands[master];
        band.dataSource = u"frDBDataSet2"_s; // the stock-out bill's source, not the trade's
        doc.changeBand(master, band);
        w.refresh();

        // The answer is queued before the action is triggered, because the question is asked and
        // answered within trigger().
        msg->answer(false);
        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        QCOMPARE(msg->shown().size(), 1);
        const ScriptedMsg::Shown asked = msg->shown().first();
        QCOMPARE(asked.kind, u"yesno"_s);
        QVERIFY(asked.noByDefault);
        for (const QString& name : { u"数据源 frDBDataSet2"_s, u"字段 名字"_s, u"字段 frDBDataSet3.金额"_s })
            QVERIFY2(asked.text.contains(name), qPrintable(asked.text));
        QVERIFY(!asked.text.contains(u"字段 名称"_s)); // the fields of the sheet are still read
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QVERIFY(doc.isModified());

        // The refused save left the change in the document, so the same action can be tried again,
        // this time with yes.
        msg->answer(true);
        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        QVERIFY(!doc.isModified());
        QCOMPARE(Json(report::LoadTemplate(path)), Json(doc.templ()));
    }

    // What each kind of template reads is checked against what its printer gives: the shipped
    // templates read nothing else; the names a template gets wrong are each named once.
    void unknownNamesOfATemplate_data()
    {
        // An empty dataSource or text column means that the template is left as loaded in that
        // respect, so the shipped files are checked just as they are.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("unknown");
        const QStringList shipped { u"billin1.frf"_s, u"billout.frf"_s, u"billout1.frf"_s, u"sellbill.frf"_s,
            u"order.frf"_s, u"SndGood1.frf"_s, u"notes.frf"_s, u"barcode.frf"_s, u"_barcode.frf"_s,
            u"waybill_general.frf"_s, u"waybill_blank.frf"_s };
        for (const QString& f : shipped)
            QTest::newRow(qPrintable(f)) << f << QString() << QString() << QStringList {};
        QTest::newRow("field of the source") << u"billout1.frf"_s << QString() << u"[合计] [LINE#] [PAGE#]"_s
                                             << QStringList {};
        QTest::newRow("named source") << u"SndGood1.frf"_s << QString() << u"[frDBDataSet7.\"单价\"]"_s
                                      << QStringList {};
        QTest::newRow("typo twice") << u"billout1.frf"_s << QString() << u"[合记][合记]"_s
                                    << QStringList { u"字段 合记"_s };
        QTest::newRow("sum of a typo") << u"order.frf"_s << QString() << u"[SUM([总金])]"_s
                                       << QStringList { u"字段 总金"_s };
        // Only the source is expected in the list. The fields the band's texts read from it are
        // not reported one by one as well.
        QTest::newRow("source of another bill") << u"order.frf"_s << u"frDBDataSet1"_s << QString()
                                                << QStringList { u"数据源 frDBDataSet1"_s };
        // The waybill row expects even a plain field to be unknown.
        QTest::newRow("field on a waybill") << u"waybill_general.frf"_s << QString() << u"[收货人]"_s
                                            << QStringList { u"字段 收货人"_s };
    }

    void unknownNamesOfATemplate()
    {
        QFETCH(QString, file);
        QFETCH(QString, dataSource);
        QFETCH(QString, text);
        QFETCH(QStringList, unknown);
        DesignDocument doc;
        doc.load(AppPath(u"report/"_s + file));
        // A template without a master data band, such as a waybill may be, gets the probe in its
        // first band.
        const int band = MasterBand(doc) >= 0 ? MasterBand(doc) : 0;
        if (!text.isEmpty()) {
            auto o = Object(ObjectType::Text, u"Probe"_s, { 0, 0, 20, 5 });
            o.text = text;
            doc.addObject(band, o);
        }
        if (!dataSource.isEmpty()) {
            report::Band b = doc.templ().bands[band];
            b.dataSource = dataSource;
            doc.changeBand(band, b);
        }
        QCOMPARE(doc.unknownNames(), unknown);
    }

    // The field list offers the sources and fields the printer gives; a double click puts a text
    // reading the field into the chosen band, named by its source when the band reads another one.
    // The band's source is chosen from the same names.
    void fieldListPlacesFields()
    {
        TForm_reportDesigner w;
        QVERIFY(w.openFile(AppPath(u"report/SndGood1.frf"_s)));
        design::DesignDocument& doc = w.document();
        auto* tree = Child<QTreeWidget>(&w, "FieldTree");
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), u"frDBDataSet6"_s);
        QCOMPARE(tree->topLevelItem(1)->text(0), u"frDBDataSet7"_s);
        QCOMPARE(tree->topLevelItem(2)->text(0), u"打印时填写的对象"_s);
        // Looks a field up by its caption under one source and gives null when it is not offered,
        // so the same helper serves the checks for present and for absent fields.
        const auto fieldItem = [&](int source, const QString& name) -> QTreeWidgetItem* {
            for (int i = 0; i < tree->topLevelItem(source)->childCount(); ++i)
                if (tree->topLevelItem(source)->child(i)->text(0) == name)
                    return tree->topLevelItem(source)->child(i);
            return nullptr;
        };
        QVERIFY(fieldItem(0, u"收货人"_s) == nullptr); // the sheet's rows do not carry it
        QVERIFY(fieldItem(0, u"电话号码"_s));
        QVERIFY(fieldItem(1, u"单价"_s));

        const int master = MasterBand(doc);
        // Selecting an object of the master data band makes that band the one a double click
        // places its text in.
        w.select({ { master, 0 } });
        const qsizetype count = doc.templ().bands[master].objects.size();
        for (auto [source, field] : { std::pair { 0, u"电话号码"_s }, std::pair { 1, u"单价"_s } }) {
            QTreeWidgetItem* item = fieldItem(source, field);
            // The signal is emitted directly, so the test depends neither on the tree being shown
            // nor on the item's position.
            Q_EMIT tree->itemDoubleClicked(item, 0);
        }
        // Taken only after both additions, since a reference from before could be left dangling
        // when the document changes. The new texts are the last two: the band's own field is
        // written bare, the other with its source in front.
        const QList<report::ReportObject>& objects = doc.templ().bands[master].objects;
        QCOMPARE(objects.size(), count + 2);
        QCOMPARE(objects[count].text, u"[电话号码]"_s);
        QCOMPARE(objects[count + 1].text, u"[frDBDataSet7.\"单价\"]"_s);
        QVERIFY(doc.unknownNames().isEmpty());

        auto* sources = Child<QComboBox>(&w, "ComboDataSource");
        QCOMPARE(sources->count(), 2);
        // The chooser starts on the source the band already reads. It can also be typed into, so a
        // name outside the list remains possible.
        QCOMPARE(sources->currentText(), u"frDBDataSet6"_s);
        QVERIFY(sources->isEditable());
    }

    // Each bill's field list offers the Memo_… objects its printer fills, in the order it fills them;
    // those the template carries show as placed, and a double click puts a missing one back.
    void billMemosOffered_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("memos");
        // Both stock-out templates share this list. The order counts, because the test compares
        // the whole list and not just its members.
        const QStringList stockOut { u"Memo_ID"_s, u"Memo_Man"_s, u"Memo_Cause"_s, u"Memo_Date"_s,
            u"Memo_pri_date"_s, u"Memo_sum"_s };
        QTest::newRow("stock-in bill") << u"billin1.frf"_s
                                       << QStringList { u"Memo_ID"_s, u"Memo_Man"_s, u"Memo_Cause"_s, u"Memo_Date"_s,
                                              u"Memo_pri_date"_s, u"Memo_Provider"_s, u"Memo_sum"_s };
        QTest::newRow("stock-out bill") << u"billout.frf"_s << stockOut;
        QTest::newRow("stock-out bill of a trade") << u"billout1.frf"_s << stockOut;
        QTest::newRow("direct-sale bill") << u"sellbill.frf"_s
                                          << QStringList { u"Memo_OperationNo"_s, u"Memo_Date"_s, u"Memo_WM"_s,
                                                 u"Memo_XM"_s, u"Memo_SKFS"_s, u"Memo_HJYS"_s, u"Memo_SS"_s };
        QTest::newRow("purchase order") << u"order.frf"_s
                                        << QStringList { u"Memo_ID"_s, u"Memo_Operator"_s, u"Memo_Date"_s,
                                               u"Memo_pridate"_s, u"Memo_sum"_s };
        QTest::newRow("send-goods sheet") << u"SndGood1.frf"_s << QStringList { u"Memo_Date"_s };
        QTest::newRow("note") << u"notes.frf"_s << QStringList { u"Memo_author"_s, u"Memo_date"_s };
    }

    void billMemosOffered()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, memos);
        TForm_reportDesigner w;
        QVERIFY(w.openFile(AppPath(u"report/"_s + file)));
        auto* tree = Child<QTreeWidget>(&w, "FieldTree");
        // The group is found by its caption and not by its position, as the sources listed before
        // it may differ in number from one template to another.
        QTreeWidgetItem* group = nullptr;
        for (int t = 0; t < tree->topLevelItemCount(); ++t)
            if (tree->topLevelItem(t)->text(0) == u"打印时填写的对象"_s)
                group = tree->topLevelItem(t);
        QVERIFY(group);
        QStringList offered;
        for (int i = 0; i < group->childCount(); ++i) {
            offered << group->child(i)->text(0);
            QCOMPARE(group->child(i)->toolTip(0), u"模板中已有此对象"_s);
        }
        QCOMPARE(offered, memos);

        // One taken off the page is offered to be placed again.
        design::DesignDocument& doc = w.document();
        const QString last = memos.last();
        // A default reference is not valid, so the check after the loops fails when the object was
        // not found in any band.
        ObjectRef ref;
        for (int b = 0; b < doc.templ().bands.size(); ++b)
            for (int i = 0; i < doc.templ().bands[b].objects.size(); ++i)
                if (doc.templ().bands[b].objects[i].name == last)
                    ref = ObjectRef { b, i };
        QVERIFY(ref.valid());
        w.select({ ref });
        w.deleteCommand();
        QVERIFY(!doc.templ().findObject(last));
        // The offered names were just shown to equal memos in order, so the last child belongs to
        // the object that was deleted.
        QTreeWidgetItem* item = group->child(int(group->childCount()) - 1);
        QCOMPARE(item->toolTip(0), u"双击放到当前区域"_s);
        Q_EMIT tree->itemDoubleClicked(item, 0);
        QVERIFY(doc.templ().findObject(last));
        // Read through the same item pointer as before the double click, so the tree has to update
        // its items in place; rebuilding them would leave the pointer dangling.
        QCOMPARE(item->toolTip(0), u"模板中已有此对象"_s);
    }

    // The inspector's number format reaches the printout: a money field set to 0.00 prints 12.50;
    // underline, stretch and the band's switches are kept in the file.
    void inspectorSettingsReachThePrintout()
    {
        TForm_reportDesigner w;
        const QString path = AppPath(u"report/billout1.frf"_s);
        QVERIFY(w.openFile(path));
        design::DesignDocument& doc = w.document();
        const int master = MasterBand(doc);
        auto money = Object(ObjectType::Text, u"Money"_s, { 0, 0, 30, 5 });
        money.text = u"[合计]"_s;
        const ObjectRef ref = doc.addObject(master, money);
        // The inspector edits the selected object, and its band switches act on that object's
        // band, so the selection has to come first.
        w.select({ ref });
        auto* format = Child<QComboBox>(&w, "ComboFormat");
        format->setCurrentText(u"0.00"_s);
        // Setting the text from code does not make the line edit report that editing is finished,
        // so the signal is sent by hand, as Enter or a change of focus would do.
        Q_EMIT format->lineEdit()->editingFinished();
        Child<QCheckBox>(&w, "CheckUnderline")->setChecked(true);
        Child<QCheckBox>(&w, "CheckStretch")->setChecked(true);
        Child<QCheckBox>(&w, "CheckPrintWhenEmpty")->setChecked(true);
        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        // 合计 is a field the printer gives, so the save goes through without a question.
        QVERIFY(msg->shown().isEmpty());

        const report::ReportTemplate saved = report::LoadTemplate(path);
        const report::ReportObject* o = saved.findObject(u"Money"_s);
        QVERIFY(o);
        QCOMPARE(o->format, u"0.00"_s);
        QVERIFY(o->font.underline);
        QVERIFY(o->stretch);
        QVERIFY(saved.bands[master].printWhenEmpty);

        report::Report r;
        r.load(path);
        // One row with 12.5 is bound under the name that the template's data band reads. It must
        // print once, with the object's format applied: 0.00 turns it into 12.50.
        report::DataSource lines({ u"合计"_s });
        lines.addRow({ QVariant::fromValue(*Money::parse(u"12.5"_s)) });
        r.bind(u"frDBDataSet3"_s, lines);
        r.prepare();
        const auto printed = r.pages().first().itemsNamed(u"Money"_s);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first()->text, u"12.50"_s);
    }

    // A chosen tool places its object where the operator clicks, in the band under the click; the
    // band chooser and a drag across a band's edge move an object into another band. The saved
    // template holds each change.
    void placeByClickAndMoveBetweenBands()
    {
        // The window is really shown here, since mouse positions have to be mapped through a view
        // that has been laid out. One rectangle is then carried from the title band to the data
        // band and back, and its name is used to recognise it each time.
        TForm_reportDesigner w;
        const QString path = AppPath(u"report/billout1.frf"_s);
        QVERIFY(w.openFile(path));
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        design::DesignDocument& doc = w.document();
        doc.setGridMm(1);
        const int master = MasterBand(doc);
        const int title = 0;
        auto* view = Child<QGraphicsView>(&w, "DesignView");
        // Objects are placed relative to their band, while the scene uses paper coordinates. The
        // left edge of the page body and the top of the band convert one into the other.
        const double left = doc.templ().page.body().left();
        const double top = doc.bandTops().at(title);

        const qsizetype titleCount = doc.templ().bands[title].objects.size();
        w.findChild<QAction*>(u"ActionRect"_s)->trigger();
        QCOMPARE(doc.templ().bands[title].objects.size(), titleCount); // nothing yet: the click places it
        const QPoint click = view->mapFromScene(QPointF(left + 60, top + 20));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click);
        QCOMPARE(doc.templ().bands[title].objects.size(), titleCount + 1);
        const report::ReportObject placed = doc.templ().bands[title].objects.last();
        QCOMPARE(placed.type, ObjectType::Rect);
        // The click is rounded to whole pixels and the place to the 1 mm grid, so up to a
        // millimetre of difference is accepted.
        QVERIFY2(std::abs(placed.x - 60) <= 1 && std::abs(placed.y - 20) <= 1,
            qPrintable(u"%1, %2"_s.arg(placed.x).arg(placed.y)));

        // The band chooser: into the data band, where it lies on the paper (clamped to its top).
        const ObjectRef chosen = w.selection().first();
        QCOMPARE(chosen.band, title);
        auto* bands = Child<QComboBox>(&w, "ComboObjectBand");
        bands->setCurrentIndex(master);
        // Changing the index from code does not emit activated, which Qt keeps for a choice made
        // by the user, so the test emits it.
        Q_EMIT bands->activated(master);
        QCOMPARE(doc.templ().bands[title].objects.size(), titleCount);
        QCOMPARE(doc.templ().bands[master].objects.last().name, placed.name);
        // An object that changes band goes to the end of its new band, and the selection has to
        // follow it there; the old reference would point at nothing or at a neighbour.
        const ObjectRef expected { master, int(doc.templ().bands[master].objects.size() - 1) };
        QCOMPARE(w.selection(), QList<ObjectRef> { expected });

        // A drag across the edge back into the title band.
        const ObjectRef inMaster = w.selection().first();
        // The distance from the object's present top on the paper to a point 5 mm below the top of
        // the title band. Moving up by that much should leave it at y = 5 within the title band.
        const double up = doc.paperRect(inMaster).top() - (top + 5);
        w.scene()->finishMove(inMaster, QPointF(0, -up));
        // Waits for the result and lets events run, so the test also holds when the move is
        // carried out only after finishMove has returned.
        QTRY_COMPARE(doc.templ().bands[title].objects.size(), titleCount + 1);
        QCOMPARE(doc.templ().bands[title].objects.last().name, placed.name);
        QVERIFY(std::abs(doc.templ().bands[title].objects.last().y - 5) <= 1);

        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        const report::ReportTemplate saved = report::LoadTemplate(path);
        QCOMPARE(saved.bands[title].objects.last().name, placed.name);
        QCOMPARE(saved.bands[title].objects.last().type, ObjectType::Rect);
        QCOMPARE(saved.bands[master].objects.size(), doc.templ().bands[master].objects.size());
    }

    // The designer's preview fills only what the printer gives: a field it does not give prints as
    // written, as it would on paper, not with made-up sample text.
    void previewSamplesOnlyWhatThePrinterGives()
    {
        DesignDocument doc;
        doc.load(AppPath(u"report/billout1.frf"_s));
        const int master = MasterBand(doc);
        auto probe = Object(ObjectType::Text, u"Probe"_s, { 0, 0, 40, 5 });
        probe.text = u"[名称]/[名字]"_s;
        doc.addObject(master, probe);
        report::Report r;
        r.setTemplate(doc.templ());
        // Passing the document's kind limits the samples to the names its printer gives. Of the
        // probe's two fields 名称 is among them and becomes 名称1, while 名字 is not and stays as
        // written.
        design::BindSampleData(r, &doc.kind());
        r.prepare();
        const auto printed = r.pages().first().itemsNamed(u"Probe"_s);
        QVERIFY(!printed.isEmpty());
        QCOMPARE(printed.first()->text, u"名称1/[名字]"_s);
    }

    // Follows one template through selection, keyboard, inspector, mouse and saving, checking
    // after each step that the document holds what the window was told.
    void windowDrivesTheDocument()
    {
        TForm_reportDesigner w;
        QVERIFY(w.openFile(AppPath(u"report/waybill_general.frf"_s)));
        w.resize(1200, 760);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        design::DesignDocument& doc = w.document();
        // Finds an object's band and position by name. With no match it returns a default
        // reference, which the validity check below catches.
        const auto found = [&](const QString& name) {
            for (int b = 0; b < doc.templ().bands.size(); ++b)
                for (int i = 0; i < doc.templ().bands[b].objects.size(); ++i)
                    if (doc.templ().bands[b].objects[i].name == name)
                        return ObjectRef { b, i };
            return ObjectRef {};
        };
        const ObjectRef zip = found(u"Memo_Rcv_zip1"_s);
        QVERIFY(zip.valid());
        w.select({ zip });
        // The selection has to reach both the scene and the inspector; if they disagreed, a key
        // press and an edited value would act on different objects.
        QCOMPARE(w.scene()->selectedRefs(), QList<ObjectRef> { zip });
        QCOMPARE(Child<QLineEdit>(&w, "EditName")->text(), u"Memo_Rcv_zip1"_s);

        // Arrow keys move by the grid; the inspector edits the size; undo takes both back.
        const QRectF before = doc.object(zip).rect();
        auto* view = Child<QGraphicsView>(&w, "DesignView");
        // Key presses go to the view, so it takes the focus first. It does so again before Delete,
        // as the keys must not end up in an inspector field.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(doc.object(zip).rect(), before.translated(doc.gridMm(), 0));
        Child<QDoubleSpinBox>(&w, "SpinW")->setValue(9);
        QCOMPARE(doc.object(zip).w, 9.0);
        // Two undos, because the key press and the new width are separate steps: the first
        // restores the width, the second the position.
        w.findChild<QAction*>(u"ActionUndo"_s)->trigger();
        w.findChild<QAction*>(u"ActionUndo"_s)->trigger();
        QCOMPARE(doc.object(zip).rect(), before);

        // A new text goes where the band is clicked and is chosen; Delete removes it.
        const qsizetype count = doc.templ().bands[0].objects.size();
        w.findChild<QAction*>(u"ActionText"_s)->trigger();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
            view->mapFromScene(QPointF(doc.templ().page.body().left() + 5, doc.bandTops().at(0) + 2)));
        QCOMPARE(doc.templ().bands[0].objects.size(), count + 1);
        QCOMPARE(w.selection().size(), 1);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(doc.templ().bands[0].objects.size(), count);

        // Save: written in place, read back the same.
        w.findChild<QAction*>(u"ActionSave"_s)->trigger();
        QVERIFY(!doc.isModified());
        QCOMPARE(Json(report::LoadTemplate(doc.path())), Json(doc.templ()));

        // Runs only when the variable names a folder. It draws a sample screen and saves a picture
        // of the window there; an ordinary run skips it.
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty()) {
            // The blank waybill over a drawn courier form, one field chosen.
            report::ReportTemplate t = waybill::BlankWaybillTemplate();
            // Four pixels a millimetre: 920 by 508 pixels cover a form of 230 by 127 mm, so every
            // measure drawn below is four times its millimetres.
            QImage form(920, 508, QImage::Format_RGB32);
            form.fill(QColor(255, 250, 235));
            {
                QPainter p(&form);
                p.setPen(QPen(QColor(200, 60, 60), 3));
                p.drawRect(40, 52, 400, 192);
                p.drawRect(488, 52, 400, 192);
                p.drawRect(40, 264, 848, 80);
                // Six postcode boxes for each side. For the sender they run from x = 240 to 428,
                // inside the frame that ends at 440.
                for (int side : { 40, 488 })
                    for (int i = 0; i < 6; ++i)
                        p.drawRect(side + 200 + i * 32, 208, 28, 28);
                p.setFont(QFont(u"WenQuanYi Micro Hei"_s, 18));
                p.drawText(QRect(0, 4, 920, 40), Qt::AlignCenter, u"某某快递 详情单"_s);
                p.drawText(48, 84, u"寄件人"_s);
                p.drawText(496, 84, u"收件人"_s);
            }
            t.background = form;
            // Two boxes not laid out yet: the field list offers them, the placed ones show grey.
            for (report::Band& b : t.bands)
                b.objects.removeIf([](const report::ReportObject& o) {
                    return o.name == u"Memo_nzw"_s || o.name == u"Memo_price"_s;
                });
            // The objects are removed before the template is handed over, so the field list is
            // built with the two names still open.
            w.startNew(t, AppPath(u"report/shot.frf"_s));
            w.select({ { 0, 3 } });
            w.zoomToFitPage();
            Child<QTabWidget>(&w, "Inspector")->setCurrentIndex(0); // the field list
            QVERIFY(w.grab().save(folder + u"/designer-fields.png"_s));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the generated .moc has to be included after it;
// without that the meta-object code would be missing at link time.
QUORVEL_TEST(designer, TestDesigner)
#include "tst_designer.moc"
