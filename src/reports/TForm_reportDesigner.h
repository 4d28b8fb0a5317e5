#pragma once
// The template designer: the page of a template with its bands and objects, drawn over the scanned
// form it is laid out on, an inspector for the chosen object, band and page, and undo, redo, open,
// save and a preview with sample rows. Every change goes through the design document.

#include "reports/TemplateDesign.h"

#include <QDialog>
#include <QList>
#include <QPointF>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGraphicsScene;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TForm_reportDesigner;
}

class DesignScene;

class TForm_reportDesigner : public QDialog {
    Q_OBJECT

public:
    explicit TForm_reportDesigner(QWidget* parent = nullptr);
    ~TForm_reportDesigner() override;

    design::DesignDocument& document() { return m_doc; }
    DesignScene* scene() const { return m_scene; }

    // Opens a file; a file that is not one of our templates is named in a message and nothing changes.
    bool openFile(const QString& path);
    // Starts on a template not saved yet; `path` is where 保存 writes it.
    void startNew(const report::ReportTemplate& t, const QString& path);

    // The commands of the tool bar.
    void openCommand();
    bool saveCommand();
    bool saveAsCommand();
    void undoCommand();
    void redoCommand();
    void addObjectCommand(report::ObjectType type);
    // Chooses the tool for a new object: the next click on a band places it there (Esc drops it).
    void chooseTool(report::ObjectType type);
    std::optional<report::ObjectType> tool() const { return m_tool; }
    // Places a new object with its top-left corner at a point of the paper (mm), in the band under
    // it; false when no band is there.
    bool placeObjectAt(report::ObjectType type, QPointF paperMm);
    // From the field list: a text reading the field (or a Memo_ object of the printer) in the
    // current band, or dropped at a point of the paper (mm) into the band there.
    void addFieldCommand(const QString& source, const QString& field, std::optional<QPointF> at = std::nullopt);
    void addMemoCommand(const QString& memo, std::optional<QPointF> at = std::nullopt);
    // Moves the chosen object into another band, where it lies on the paper.
    void moveToBandCommand(int band);
    // Zoom of the design view, per cent; fitPage fits the whole paper into the view.
    void setZoom(double percent);
    void zoomToFitPage();
    double zoom() const { return m_zoom; }
    QTreeWidget* fieldTree() const { return m_fields; }
    void deleteCommand();
    void copyCommand();
    void pasteCommand();
    void frontCommand();
    void backCommand();
    void addBandCommand(report::BandKind kind);
    void removeBandCommand();
    void backgroundCommand();
    void clearBackgroundCommand();
    void previewCommand();
    // Moves the chosen objects by whole grid steps (one millimetre when the grid is off).
    void nudge(int dx, int dy);

    QList<design::ObjectRef> selection() const { return m_selection; }
    void select(const QList<design::ObjectRef>& refs);
    // After a change of the document: redraws and refills the inspector.
    void refresh();
    // Leaving asks whether to save a changed template.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void fillInspector();
    void applyObject();
    void applyBand();
    void applyPage();
    void pickColour(bool fill);
    int currentBand() const;
    bool confirmLeave();
    void updateTitle();
    void buildInspectorExtras();
    void fillFieldTree();
    void markPlacedMemos();
    // Where a new object from the field list goes: its band (added when there is none) and place.
    std::pair<int, QPointF> placeFor(std::optional<QPointF> paperMm);
    // Asks before a template that reads names the printer does not give is written to `path`.
    bool confirmUnknownNames(const QString& path);

    Ui::TForm_reportDesigner* ui;
    design::DesignDocument m_doc;
    DesignScene* m_scene = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QList<design::ObjectRef> m_selection;
    QList<report::ReportObject> m_clipboard;
    int m_band = 0;
    bool m_filling = false;
    std::optional<report::ObjectType> m_tool;
    double m_zoom = 100;
    QTreeWidget* m_fields = nullptr;
    QString m_fieldKind; // the kind the field list shows
    QComboBox* m_format = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_wrap = nullptr;
    QCheckBox* m_stretch = nullptr;
    QComboBox* m_lineStyle = nullptr;
    QComboBox* m_objectBand = nullptr;
    QLineEdit* m_masterField = nullptr;
    QCheckBox* m_printWhenEmpty = nullptr;
    QCheckBox* m_keepTogether = nullptr;
    QList<QAction*> m_toolActions;
};

// Opens the designer on a template file, modally; returns when the operator has left it. A file that
// is not one of ours is named in a message and the designer does not open.
void DesignTemplate(const QString& path, QWidget* owner);
