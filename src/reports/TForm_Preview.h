#pragma once
// The one preview window of every printout: zoom, page movement, printer setup, printing, exports and
// exit. It shows a report of the engine and prepares its pages in steps while it is open, so that a
// long report can be looked at before its last page is ready; printing and leaving wait for the end.

#include "reports/engine/ReportExport.h"

#include <QDialog>
#include <QScrollArea>
#include <memory>

class QLabel;
class QPagedPaintDevice;
class QPrinter;
class QStatusBar;
class QTimer;

namespace Ui {
class TForm_Preview;
}

namespace report {
class Report;
}

// The page area: one page at a time, centred, at the zoom in per cent.
class QRPreviewArea : public QScrollArea {
    Q_OBJECT

public:
    explicit QRPreviewArea(report::Report& report, QWidget* parent = nullptr);

    int pageNumber() const { return m_page; }
    // A page outside 1 to the page count is ignored.
    void setPageNumber(int page);
    int zoom() const { return m_zoom; }
    // Kept between 2 and 2000 per cent.
    void setZoom(int percent);
    void zoomToFitWidth();
    void zoomToFitPage();
    // The size of the current page on screen, in pixels.
    QSize pageSizeOnScreen() const;
    void refresh();
    // A box on the current page (mm) drawn around a text found; an empty box draws none.
    void setHighlight(const QRectF& mm);
    QRectF highlight() const { return m_highlight; }

private:
    double pixelsPerMmAt100() const;
    QSizeF pageSizeMm() const;
    int fittingZoom(bool wholePage) const;

    report::Report& m_report;
    int m_page = 1;
    int m_zoom = 100;
    QRectF m_highlight;
};

class TForm_Preview : public QDialog {
    Q_OBJECT

public:
    // The report's pages are prepared here unless they are ready.
    explicit TForm_Preview(report::Report& report, QWidget* parent = nullptr);
    ~TForm_Preview() override;

    QRPreviewArea* preview() const { return m_preview; }
    // "总N页，第M页"
    QString pageText() const;

    // The tool bar's commands.
    void SpeedButton8Click(); // 原始大小
    void SpeedButton9Click(); // 适合宽度
    void SpeedButton10Click(); // 适合页面
    void SpeedButton1Click(); // 最前一页
    void SpeedButton2Click(); // 前一页
    void SpeedButton3Click(); // 后一页
    void SpeedButton4Click(); // 最后一页
    void SpeedButton5Click(); // 打印设置
    void SpeedButton6Click(); // 开始打印
    void SpeedButton7Click(); // 退出
    void exportAs(report::ExportFormat format);
    void openCommand(); // 打开: a report saved earlier takes the place of the one shown
    void saveCommand(); // 保存: the pages as a report file that 打开 reads again
    void findCommand(); // 查找
    void helpCommand(); // 帮助
    // Goes to the next text holding `text` (letter case ignored) after the last one found, from the
    // current page on and round again from the first; false when no text holds it.
    bool find(const QString& text);

    // Paints every page onto the device, page by page; false when the device cannot be painted on.
    bool printTo(QPagedPaintDevice& device);
    // The pages are still being laid out (closing waits for them).
    bool preparing() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void prepareSome();
    void refreshPageText();
    void showNotes();

    Ui::TForm_Preview* ui;
    report::Report& m_report;
    QRPreviewArea* m_preview = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_missing = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QString m_findText;
    int m_foundPage = -1; // where the last text was found: page index and item index
    int m_foundItem = -1;
};

// Prepares the report and shows it in the preview window, modally and maximised; returns when the
// operator has left it.
void ShowPreview(report::Report& report, QWidget* owner);
