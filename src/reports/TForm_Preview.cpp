/*
 * The preview window of a report, from preparing its pages to printing, exporting, saving, opening
 * and searching them. A zero-interval timer prepares pages in short steps while the window stays
 * usable, and the commands that need the finished report refuse until it is done. QRPreviewArea
 * holds page number, zoom and highlight, and PageView paints from them, keeping the drawn page as
 * a picture. Whatever changes the page, its size or its content must go through refresh, which
 * discards that picture. The report is held by reference throughout and must outlive the window.
 */
#include "reports/TForm_Preview.h"
#include "ui_TForm_Preview.h"

#include "common/DialogWidget.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/HelpUi.h"
#include "common/Msg.h"
#include "reports/engine/PreparedFile.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportRender.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PrinterFailed = u"默认打印机不存在或者出现其它未知故障！"_s;
constexpr int PageMargin = 12; // grey border around the page, pixels

// The page is drawn once into a picture kept for repaints (scrolling, a window passing over it, the
// highlight of a text found): drawing a page may take a good part of a second, a repaint must not.
// A page larger on screen than the picture may be (a large page at a high zoom) keeps the part in
// view and around it.
class PageView : public QWidget {
public:
    PageView(report::Report& report, QRPreviewArea* area)
        : QWidget(area)
        , m_report(report)
        , m_area(area)
    {
    }

    // The page, the zoom or the pages themselves changed.
    void forgetDrawn() { m_drawn = {}; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        // Page numbers count from 1 and the report's pages from 0. Before the first page is ready
        // the index is out of range and only the grey ground is painted.
        const int index = m_area->pageNumber() - 1;
        if (index < 0 || index >= m_report.pageCount())
            return;
        const QSize size = m_area->pageSizeOnScreen();
        const QRect page(PageMargin, PageMargin, size.width(), size.height());
        p.fillRect(page.translated(3, 3), QColor(0x40, 0x40, 0x40));
        const QRect wanted = event->rect() & page;
        if (wanted.isEmpty())
            return;
        // A zoom change shows up as another size, but a page that gained items while being
        // prepared looks the same here; that is why refresh calls forgetDrawn.
        if (m_drawn.page != index || m_drawn.size != size || !m_drawn.area.contains(wanted))
            draw(index, page, wanted);
        p.drawImage(m_drawn.area.topLeft(), m_drawn.image);
        // The highlight is kept in millimetres from the page's corner, so it stays on its text at
        // every zoom and is painted over the picture without drawing the page again.
        const double pixelsPerMm = size.width() / m_report.pages()[index].size.width();
        if (const QRectF found = m_area->highlight(); !found.isEmpty()) {
            p.translate(page.topLeft());
            p.setClipRect(QRect(QPoint(0, 0), size));
            p.setPen(QPen(QColor(0, 120, 215), 2));
            p.setBrush(QColor(0, 120, 215, 40));
            p.drawRect(QRectF(found.topLeft() * pixelsPerMm, found.size() * pixelsPerMm).adjusted(-2, -2, 2, 2));
        }
    }

private:
    // At most 16 million pixels (64 MB) are kept: an A4 page up to about 900 per cent, a page of
    // 1000 mm square at 100 per cent.
    static constexpr qint64 MaxDrawnPixels = 16'000'000;

    void draw(int index, const QRect& page, const QRect& wanted)
    {
        QRect area = page;
        // The product is taken in 64 bits: a page 1000 mm square at 2000 per cent and 96 dpi is
        // about 75,591 pixels a side, some 5.7 billion in all, more than an int holds.
        if (qint64(page.width()) * page.height() > MaxDrawnPixels) {
            // The part in view and half a view around it, within the bound.
            const QRect view = visibleRegion().boundingRect() | wanted;
            // Half a view is added on each side, so short scrolls need no new drawing. A view of
            // 1920 by 1000 gives at most 3840 by 2000, 7.68 million pixels, within the bound.
            area = view.adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2) & page;
            if (qint64(area.width()) * area.height() > MaxDrawnPixels)
                area = wanted;
        }
        // The old picture is released before the new one is made, so that two large ones are not
        // held at once.
        m_drawn = {};
        m_drawn.image = QImage(area.size(), QImage::Format_RGB32);
        m_drawn.image.fill(Qt::white);
        QPainter painter(&m_drawn.image);
        // Moves the page's corner to where it lies relative to the part kept: with the page at y
        // 12 and the part starting at y 5000, the page is drawn 4988 pixels up and its top falls
        // outside the picture.
        painter.translate(page.topLeft() - area.topLeft());
        const double pixelsPerMm = page.width() / m_report.pages()[index].size.width();
        report::RenderPage(m_report.pages()[index], painter, pixelsPerMm);
        painter.end();
        m_drawn.page = index;
        m_drawn.size = page.size();
        m_drawn.area = area;
    }

    report::Report& m_report;
    QRPreviewArea* m_area;
    struct Drawn {
        int page = -1;
        QSize size;
        QRect area; // in the widget
        QImage image;
    } m_drawn;
};

// The page layout for one prepared page. QPageLayout expects the size in portrait and turns it
// itself, so a page of 297 by 210 mm is passed as 210 by 297 with Landscape. The margins are zero
// because item positions count from the paper's edge.
QPageLayout LayoutFor(const report::PreparedPage& page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

QRPreviewArea::QRPreviewArea(report::Report& report, QWidget* parent)
    : QScrollArea(parent)
    , m_report(report)
{
    setObjectName(u"QRPreview1"_s);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setWidgetResizable(false);
    setWidget(new PageView(report, this));
    refresh();
}

// An inch is 25.4 mm, so a screen of 96 dpi gives about 3.78 pixels per millimetre.
double QRPreviewArea::pixelsPerMmAt100() const
{
    return logicalDpiX() / 25.4;
}

// Until the page shown is ready the template's paper size stands in, so that zooming and fitting
// already have a size to work with.
QSizeF QRPreviewArea::pageSizeMm() const
{
    const int index = m_page - 1;
    if (index >= 0 && index < m_report.pageCount())
        return m_report.pages()[index].size;
    return m_report.reportTemplate().page.paperSize();
}

// A4 at 100 per cent on 96 dpi comes to 794 by 1123 pixels. Each side is at least 1, so that a
// tiny page at a low zoom still has a size.
QSize QRPreviewArea::pageSizeOnScreen() const
{
    const QSizeF mm = pageSizeMm();
    const double scale = pixelsPerMmAt100() * m_zoom / 100.0;
    return QSize(std::max(1, int(std::lround(mm.width() * scale))), std::max(1, int(std::lround(mm.height() * scale))));
}

// A number outside the pages ready is ignored, which lets the first, previous, next and last
// buttons pass their target unchecked. Moving to another page drops the highlight, so a caller
// that wants one sets it after this call.
void QRPreviewArea::setPageNumber(int page)
{
    if (page < 1 || page > m_report.pageCount())
        return;
    if (page != m_page)
        m_highlight = {};
    m_page = page;
    refresh();
}

void QRPreviewArea::setHighlight(const QRectF& mm)
{
    m_highlight = mm;
    widget()->update();
}

void QRPreviewArea::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 2, 2000);
    refresh();
}

// Rounds down so that the page does not outgrow the room. With 96 dpi, a viewport 1000 wide and a
// scroll bar of 17, the room is 1000 - 24 - 17 = 959 pixels; an A4 page is 793.7 wide at 100 per
// cent, which gives 120.
int QRPreviewArea::fittingZoom(bool wholePage) const
{
    // Measured without scroll bars: a whole page needs none, a page fitted to the width only the
    // vertical one.
    const QSizeF mm = pageSizeMm();
    const double at100 = pixelsPerMmAt100();
    const QSize room = maximumViewportSize() - QSize(2 * PageMargin, 2 * PageMargin);
    if (!wholePage)
        return int(std::floor(
            100.0 * std::max(1, room.width() - verticalScrollBar()->sizeHint().width()) / (mm.width() * at100)));
    return int(std::floor(std::min(100.0 * std::max(1, room.width()) / (mm.width() * at100),
        100.0 * std::max(1, room.height()) / (mm.height() * at100))));
}

void QRPreviewArea::zoomToFitWidth()
{
    setZoom(fittingZoom(false));
}

void QRPreviewArea::zoomToFitPage()
{
    setZoom(fittingZoom(true));
}

// The scroll area does not resize its widget, so the page's size plus a margin on both sides is
// set here: 794 by 1123 becomes 818 by 1147.
void QRPreviewArea::refresh()
{
    static_cast<PageView*>(widget())->forgetDrawn();
    const QSize size = pageSizeOnScreen();
    widget()->resize(size.width() + 2 * PageMargin, size.height() + 2 * PageMargin);
    widget()->update();
}

TForm_Preview::TForm_Preview(report::Report& report, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_Preview)
    , m_report(report)
    , m_printer(std::make_unique<QPrinter>())
{
    ui->setupUi(this);
    // Full page puts the painter's origin at the paper's edge, from where the prepared pages
    // measure their items.
    m_printer->setFullPage(true);
    m_preview = new QRPreviewArea(report, this);
    ui->MainLayout->addWidget(m_preview, 1);
    m_status = new QStatusBar(this);
    m_status->setObjectName(u"StatusBar1"_s);
    m_status->setSizeGripEnabled(false);
    m_missing = new QLabel(m_status);
    m_missing->setObjectName(u"MissingLabel"_s);
    m_missing->setTextFormat(Qt::PlainText); // names from the template and its data sources
    m_status->addPermanentWidget(m_missing);
    ui->MainLayout->addWidget(m_status);

    // Every button handler runs inside guarded, so an error thrown by a command does not leave the
    // slot and enter Qt's event loop.
    const auto bind = [this](QToolButton* button, void (TForm_Preview::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    bind(ui->SpeedButton8, &TForm_Preview::SpeedButton8Click);
    bind(ui->SpeedButton9, &TForm_Preview::SpeedButton9Click);
    bind(ui->SpeedButton10, &TForm_Preview::SpeedButton10Click);
    bind(ui->SpeedButton1, &TForm_Preview::SpeedButton1Click);
    bind(ui->SpeedButton2, &TForm_Preview::SpeedButton2Click);
    bind(ui->SpeedButton3, &TForm_Preview::SpeedButton3Click);
    bind(ui->SpeedButton4, &TForm_Preview::SpeedButton4Click);
    bind(ui->SpeedButton5, &TForm_Preview::SpeedButton5Click);
    bind(ui->SpeedButton6, &TForm_Preview::SpeedButton6Click);
    bind(ui->SpeedButton7, &TForm_Preview::SpeedButton7Click);

    // Open, save, find and help sit before 退出.
    const int exitAt = ui->ToolBar1->indexOf(ui->SpeedButton7);
    // The position moves on with each button, which keeps the four in the order listed and 退出
    // after them.
    int at = exitAt;
    for (const auto& [text, name, handler] :
        { std::tuple { u"打开"_s, u"SpeedButtonOpen"_s, &TForm_Preview::openCommand },
            std::tuple { u"保存"_s, u"SpeedButtonSave"_s, &TForm_Preview::saveCommand },
            std::tuple { u"查找"_s, u"SpeedButtonFind"_s, &TForm_Preview::findCommand },
            std::tuple { u"帮助"_s, u"SpeedButtonHelp"_s, &TForm_Preview::helpCommand } }) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(text);
        button->setAutoRaise(true);
        ui->ToolBar1->insertWidget(at++, button);
        bind(button, handler);
    }

    auto* menu = new QMenu(ui->ExportButton);
    for (const report::ExportFormatInfo& info : report::ExportFormats()) {
        QAction* action = menu->addAction(info.caption);
        action->setObjectName(u"Export"_s + info.suffix.toUpper());
        // Copied out of the loop's reference, because the action's handler runs long after the
        // loop.
        const report::ExportFormat format = info.format;
        connect(action, &QAction::triggered, this, [this, format] { guarded([&] { exportAs(format); }); });
    }
    ui->ExportButton->setMenu(menu);
    ui->ExportButton->setPopupMode(QToolButton::InstantPopup);

    m_timer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing waiting, so clicks and repaints
    // come between the steps.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &TForm_Preview::prepareSome);
    // A report already prepared is shown as it is, and one under way is carried on rather than
    // started again.
    if (!m_report.isPrepared() && !m_report.isPreparing())
        m_report.startPrepare();
    if (m_report.isPreparing())
        m_timer->start();

    showNotes();
    refreshPageText();
}

TForm_Preview::~TForm_Preview()
{
    delete ui;
}

bool TForm_Preview::preparing() const
{
    return m_report.isPreparing();
}

// One turn of the timer: steps are repeated until the report is finished or 40 ms have passed, and
// at least one is made. The time is checked between steps, so the step under way ends first.
void TForm_Preview::prepareSome()
{
    const int before = m_report.pageCount();
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // Runs from the timer, outside any handler. A report that cannot be finished stops the timer before
    // its message shows, and the preview is left empty.
    const bool ran = guarded([&] {
        try {
            do {
                done = m_report.prepareStep(25);
            } while (!done && clock.elapsed() < 40);
        } catch (...) {
            m_timer->stop();
            m_preview->refresh();
            refreshPageText();
            throw;
        }
    });
    if (!ran)
        return;
    if (done) {
        m_timer->stop();
        showNotes();
    }
    // The page shown may still be growing, or may be the first one ready.
    if (done || m_preview->pageNumber() >= before)
        m_preview->refresh();
    refreshPageText();
}

// What the template lacked or could not print, beside the page text.
void TForm_Preview::showNotes()
{
    QStringList notes;
    if (!m_report.missingObjects().isEmpty())
        notes << u"模板中缺少对象：%1"_s.arg(m_report.missingObjects().join(u"、"_s));
    // Warnings are taken up only once preparing has ended, so prepareSome calls this again when it
    // is done.
    if (m_report.isPrepared())
        notes += m_report.warnings();
    m_missing->setText(notes.join(u"；"_s));
    m_missing->setVisible(!notes.isEmpty());
}

QString TForm_Preview::pageText() const
{
    return u"总%1页，第%2页"_s.arg(m_report.pageCount()).arg(m_preview->pageNumber());
}

void TForm_Preview::refreshPageText()
{
    m_status->showMessage(pageText());
}

void TForm_Preview::SpeedButton8Click()
{
    m_preview->setZoom(100);
}

void TForm_Preview::SpeedButton9Click()
{
    m_preview->zoomToFitWidth();
}

void TForm_Preview::SpeedButton10Click()
{
    m_preview->zoomToFitPage();
}

void TForm_Preview::SpeedButton1Click()
{
    m_preview->setPageNumber(1);
    refreshPageText();
}

void TForm_Preview::SpeedButton2Click()
{
    // On the first page this asks for page 0, which setPageNumber ignores.
    m_preview->setPageNumber(m_preview->pageNumber() - 1);
    refreshPageText();
}

void TForm_Preview::SpeedButton3Click()
{
    m_preview->setPageNumber(m_preview->pageNumber() + 1);
    refreshPageText();
}

void TForm_Preview::SpeedButton4Click()
{
    // While the report is being prepared this is the last page ready so far; the view does not
    // follow later ones.
    m_preview->setPageNumber(m_report.pageCount());
    refreshPageText();
}

void TForm_Preview::SpeedButton5Click()
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        Msg::info(PrinterFailed);
        return;
    }
    // The dialog works on the window's own printer, so the choices made here hold for the print
    // button afterwards.
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    ExecDialog(dialog);
}

void TForm_Preview::SpeedButton6Click()
{
    if (preparing()) {
        Msg::info(u"请稍后打印，预览进行中..."_s);
        return;
    }
    // Only native output needs an installed printer; a printer set to write a PDF file goes on
    // without one.
    if (m_printer->outputFormat() == QPrinter::NativeFormat && QPrinterInfo::availablePrinters().isEmpty()) {
        Msg::info(PrinterFailed);
        return;
    }
    if (!printTo(*m_printer))
        Msg::info(PrinterFailed);
}

void TForm_Preview::SpeedButton7Click()
{
    if (preparing()) {
        Msg::info(u"请稍后退出，预览进行中..."_s);
        return;
    }
    accept();
}

// Prints all prepared pages to the device, each with its own size and orientation. Returns false
// when the device cannot be started, refuses a new page or fails to finish; a report without pages
// counts as printed and leaves the device untouched.
bool TForm_Preview::printTo(QPagedPaintDevice& device)
{
    const QList<report::PreparedPage>& pages = m_report.pages();
    if (pages.isEmpty())
        return true;
    // The first page's layout has to be set before painting begins, as begin already opens that
    // page.
    device.setPageLayout(LayoutFor(pages.first()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Items are in millimetres, so the scale comes from the device: 600 dpi gives about 23.6 units
    // per millimetre.
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // A layout applies from the next page on, so it is set before newPage.
            device.setPageLayout(LayoutFor(pages[i]));
            if (!device.newPage())
                return false;
        }
        report::RenderPage(pages[i], painter, pixelsPerMm);
    }
    return painter.end();
}

void TForm_Preview::exportAs(report::ExportFormat format)
{
    if (preparing()) {
        Msg::info(u"请稍后导出，预览进行中..."_s);
        return;
    }
    const report::ExportFormatInfo& info = report::FormatInfo(format);
    QString path = Msg::saveFileName(u"导出"_s, AppDir, info.filter);
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the format's own; one that has any suffix is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + info.suffix;
    report::ExportPages(m_report.pages(), format, path, m_report.reportTemplate().title);
}

void TForm_Preview::openCommand()
{
    if (preparing()) {
        Msg::info(u"请稍后打开，预览进行中..."_s);
        return;
    }
    const QString path = Msg::openFileName(
        u"打开报表"_s, AppDir, u"报表文件 (*.%1)"_s.arg(QString::fromUtf16(report::PreparedSuffix)));
    if (path.isEmpty())
        return;
    report::PreparedReport saved = report::LoadPrepared(path); // throws before anything changes
    // The report's own pages are replaced, so printing, exporting, saving and searching from now
    // on work on the opened document.
    m_report.setPreparedPages(std::move(saved.pages), saved.title);
    // The place last found belongs to the former pages, so the next search starts afresh.
    m_foundPage = m_foundItem = -1;
    m_preview->setHighlight({});
    m_preview->setPageNumber(1);
    // setPageNumber does nothing for a document without pages, so the view is refreshed here in
    // any case.
    m_preview->refresh();
    showNotes();
    refreshPageText();
}

void TForm_Preview::saveCommand()
{
    if (preparing()) {
        Msg::info(u"请稍后保存，预览进行中..."_s);
        return;
    }
    const QString suffix = QString::fromUtf16(report::PreparedSuffix);
    QString path = Msg::saveFileName(u"保存报表"_s, AppDir, u"报表文件 (*.%1)"_s.arg(suffix));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + suffix;
    report::SavePrepared({ m_report.reportTemplate().title, m_report.pages() }, path);
}

void TForm_Preview::findCommand()
{
    const std::optional<QString> text = Msg::inputText(u"查找"_s, u"查找内容："_s, m_findText);
    if (!text || text->trimmed().isEmpty())
        return;
    if (!find(text->trimmed()))
        Msg::info(u"没有找到“%1”。"_s.arg(text->trimmed()));
}

// Shows the next text or bar code holding the words, whatever their case, and returns whether
// there was one. Asking for the same words again goes on after the last place found; other words
// start at the top of the page shown.
bool TForm_Preview::find(const QString& text)
{
    if (text.compare(m_findText, Qt::CaseInsensitive) != 0) {
        m_findText = text;
        m_foundPage = m_foundItem = -1;
    }
    const QList<report::PreparedPage>& pages = m_report.pages();
    if (pages.isEmpty())
        return false;
    // From just after the last text found, or from the top of the page shown.
    int page = m_foundPage >= 0 ? m_foundPage : m_preview->pageNumber() - 1;
    int item = m_foundPage >= 0 ? m_foundItem + 1 : 0;
    page = std::clamp(page, 0, int(pages.size()) - 1);
    // One step more than there are pages, so that the starting page is visited again from its top.
    // Starting on page 2 of 3 at item 5, the search takes page 2 from item 5, then 3, 1 and all of
    // 2, and so finds a sole match again.
    for (qsizetype steps = 0; steps <= pages.size(); ++steps) {
        const QList<report::PageItem>& items = pages[page].items;
        for (; item < items.size(); ++item) {
            const report::PageItem& it = items[item];
            if ((it.kind == report::PageItem::Kind::Text || it.kind == report::PageItem::Kind::Bars)
                && it.text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundItem = item;
                m_preview->setPageNumber(page + 1);
                // Set after the page, since moving to another page clears the highlight.
                m_preview->setHighlight(it.rect);
                refreshPageText();
                return true;
            }
        }
        page = (page + 1) % int(pages.size());
        item = 0;
    }
    m_preview->setHighlight({});
    return false;
}

void TForm_Preview::helpCommand()
{
    OpenHelp(this, u"index.html"_s);
}

// Holds the window open while pages are being prepared, unless the program has been asked to end;
// that must not wait for a report.
void TForm_Preview::closeEvent(QCloseEvent* event)
{
    if (preparing() && !EndRequested()) {
        Msg::info(u"请稍后退出，预览进行中..."_s);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here without a close event, so the same check is needed again.
void TForm_Preview::reject()
{
    if (preparing() && !EndRequested()) {
        Msg::info(u"请稍后退出，预览进行中..."_s);
        return;
    }
    QDialog::reject();
}

// The preview is a local object whose timer belongs to it, so no preparing step runs on the report
// once this returns.
void ShowPreview(report::Report& report, QWidget* owner)
{
    TForm_Preview preview(report, owner);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    ExecDialog(preview);
}
