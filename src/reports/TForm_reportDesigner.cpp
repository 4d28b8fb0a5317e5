/*
 * Edits a report template on a page drawn in millimetres, with a tool bar, a field list and an
 * inspector. m_doc holds the template, and the scene and inspector show it: a command that edits
 * changes m_doc first, then calls refresh or select, which redraw both. m_selection names objects
 * by band and index, and m_band the current band, so both must be put right when an edit shifts
 * the order. m_filling is set while code fills the widgets, so that the apply methods ignore the
 * signals this causes. Failures travel as exceptions to the guarded calls around the commands.
 */
#include "reports/TForm_reportDesigner.h"
#include "ui_TForm_reportDesigner.h"

#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/DbError.h"
#include "reports/TForm_Preview.h"
#include "reports/TemplateDesignWidget.h"
#include "reports/Waybill.h"
#include "reports/engine/Report.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QFormLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QDropEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using design::ObjectRef;
using report::BandKind;
using report::ObjectType;

namespace {

constexpr BandKind AddableBands[] = { BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader,
    BandKind::MasterData, BandKind::DetailHeader, BandKind::DetailData, BandKind::Footer, BandKind::Summary,
    BandKind::PageFooter };

// fillInspector and applyPage use the position in this list as the index in ComboPaper, so the
// combo's items must stand in the same order. Custom has to stay last, because a size not found
// here is shown as the last entry.
const QStringList PaperNames { u"A4"_s, u"A5"_s, u"B5"_s, u"Letter"_s, u"Custom"_s };

// Scene units are millimetres: about 3.78 pixels each shows the paper at its real size.
constexpr double PixelsPerMm = 3.78;

// Number formats offered for a text; the box takes any other the engine reads ("0.000").
const QStringList NumberFormats { QString(), u"0"_s, u"0.0"_s, u"0.00"_s };

// The roles of the field list's items.
constexpr int SourceRole = Qt::UserRole;
// A field carries its source and its name, a memo only MemoRole, and a source heading only
// SourceRole. The double click and the drop test MemoRole and FieldRole, so headings and the
// placeholder line place nothing.
constexpr int FieldRole = Qt::UserRole + 1;
constexpr int MemoRole = Qt::UserRole + 2;

// A file the designer writes must stay in the report folder, under a name the folder can take.
QString ConfinedReportPath(const QString& chosen)
{
    if (chosen.isEmpty())
        return {};
    QFileInfo info(chosen);
    QString name = info.fileName();
    // The suffix goes on before the name is checked, so the test sees the name that is written:
    // "slip" becomes "slip.frf".
    if (info.suffix().isEmpty())
        name += u".frf"_s;
    const QString folder = QDir(AppPath(u"report"_s)).canonicalPath();
    // Canonical paths have links and ".." resolved, so two spellings of the report folder compare
    // equal and a path that leads out of it does not. The folders must match exactly: a subfolder
    // is refused too.
    if (!waybill::IsSafeName(name) || QDir(info.absolutePath()).canonicalPath() != folder)
        throw AppError(u"模板只能保存在模板库（%1）中，文件名不能含有路径或 \\ / : * ? \" < > |。"_s.arg(
            QDir::toNativeSeparators(AppPath(u"report"_s))));
    return QDir(folder).filePath(name);
}

} // namespace

TForm_reportDesigner::TForm_reportDesigner(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_reportDesigner)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_scene = new DesignScene(m_doc, this);
    ui->DesignView->setScene(m_scene);
    ui->DesignView->setDragMode(QGraphicsView::RubberBandDrag);
    ui->DesignView->setRenderHint(QPainter::Antialiasing);
    // A brush set on the view would be painted instead of the scene's own background.
    ui->DesignView->setBackgroundBrush(Qt::NoBrush);
    ui->DesignView->scale(PixelsPerMm, PixelsPerMm);
    // Keys arrive at the view but mouse and drag events at its viewport, so eventFilter has to
    // watch both; it tells them apart by the watched object.
    ui->DesignView->installEventFilter(this);
    ui->DesignView->viewport()->installEventFilter(this);
    ui->Splitter->setStretchFactor(0, 4);
    ui->Splitter->setStretchFactor(1, 1);
    buildToolBar();
    // Must run before the connections below, which use m_masterField, m_printWhenEmpty and
    // m_keepTogether created there; refresh at the end likewise needs the undo and redo actions
    // that buildToolBar makes.
    buildInspectorExtras();

    connect(m_scene, &DesignScene::documentChanged, this, [this] {
        // The scene has already changed m_doc here. Its selection is read first, because refresh
        // rebuilds the scene from m_selection and would otherwise bring back the old choice.
        m_selection = m_scene->selectedRefs();
        refresh();
    });
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // The rebuild in refresh can change the scene's selection; taking that over would replace
        // m_selection in the middle of the redraw.
        if (m_filling)
            return;
        m_selection = m_scene->selectedRefs();
        if (!m_selection.isEmpty())
            m_band = m_selection.first().band;
        // With nothing selected m_band stays, so the band page keeps showing the last band. Only
        // the inspector is filled again: a full refresh would rebuild the scene inside its own
        // selection signal.
        fillInspector();
    });

    // The inspector applies what is typed when the operator leaves the field (one undo step each).
    for (QLineEdit* e : { ui->EditName })
        connect(e, &QLineEdit::editingFinished, this, [this] { guarded([this] { applyObject(); }); });
    for (QDoubleSpinBox* s : { ui->SpinX, ui->SpinY, ui->SpinW, ui->SpinH, ui->SpinFontSize, ui->SpinLineWidth })
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { guarded([this] { applyObject(); }); });
    for (QCheckBox* c : { ui->CheckBold, ui->CheckItalic, ui->CheckFrameLeft, ui->CheckFrameTop, ui->CheckFrameRight,
             ui->CheckFrameBottom, ui->CheckShowText })
        connect(c, &QCheckBox::toggled, this, [this] { guarded([this] { applyObject(); }); });
    for (QComboBox* c : { ui->ComboAlign, ui->ComboVAlign, ui->ComboSymbology })
        connect(c, &QComboBox::activated, this, [this] { guarded([this] { applyObject(); }); });
    // A typed font name is applied when it is left, not letter by letter.
    connect(ui->ComboFont, &QComboBox::activated, this, [this] { guarded([this] { applyObject(); }); });
    connect(ui->ComboFont->lineEdit(), &QLineEdit::editingFinished, this, [this] { guarded([this] { applyObject(); }); });
    // Qt's multi-line editors have no editingFinished signal, so eventFilter applies the text when
    // the box loses the focus.
    ui->EditText->installEventFilter(this);
    connect(ui->ButtonColor, &QPushButton::clicked, this, [this] { guarded([this] { pickColour(false); }); });
    connect(ui->ButtonFill, &QPushButton::clicked, this, [this] { guarded([this] { pickColour(true); }); });

    connect(ui->ComboBand, &QComboBox::activated, this, [this](int i) {
        m_band = i;
        fillInspector();
    });
    for (QLineEdit* e : { ui->ComboDataSource->lineEdit(), ui->EditKeyField, m_masterField })
        connect(e, &QLineEdit::editingFinished, this, [this] { guarded([this] { applyBand(); }); });
    connect(ui->ComboDataSource, &QComboBox::activated, this, [this] { guarded([this] { applyBand(); }); });
    for (QCheckBox* c : { m_printWhenEmpty, m_keepTogether })
        connect(c, &QCheckBox::toggled, this, [this] { guarded([this] { applyBand(); }); });
    for (QDoubleSpinBox* s : { ui->SpinBandHeight, ui->SpinLabelWidth, ui->SpinColumnGap, ui->SpinRowGap })
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { guarded([this] { applyBand(); }); });
    for (QSpinBox* s : { ui->SpinLabelColumns, ui->SpinLabelRows })
        connect(s, &QSpinBox::valueChanged, this, [this] { guarded([this] { applyBand(); }); });

    connect(ui->EditTitle, &QLineEdit::editingFinished, this, [this] { guarded([this] { applyPage(); }); });
    for (QDoubleSpinBox* s : { ui->SpinPageWidth, ui->SpinPageHeight, ui->SpinMarginLeft, ui->SpinMarginTop,
             ui->SpinMarginRight, ui->SpinMarginBottom })
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { guarded([this] { applyPage(); }); });
    for (QComboBox* c : { ui->ComboPaper, ui->ComboOrientation })
        connect(c, &QComboBox::activated, this, [this] { guarded([this] { applyPage(); }); });
    connect(ui->SpinGrid, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        m_doc.setGridMm(mm);
        m_scene->update();
    });
    connect(ui->CheckSnap, &QCheckBox::toggled, this, [this](bool on) {
        m_doc.setSnapToGrid(on);
        m_scene->update();
    });
    refresh();
}

TForm_reportDesigner::~TForm_reportDesigner()
{
    // The scene goes after this object; what it says while it is taken down is no longer ours.
    m_scene->disconnect(this);
    delete ui;
}

void TForm_reportDesigner::buildToolBar()
{
    m_toolBar = new QToolBar(ui->ToolBarHost);
    auto* layout = new QVBoxLayout(ui->ToolBarHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    auto add = [this](const QString& text, const QString& name, const QKeySequence& keys, auto work) {
        QAction* a = m_toolBar->addAction(text);
        a->setObjectName(name);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, [work] { guarded(work); });
        return a;
    };
    add(u"打开"_s, u"ActionOpen"_s, QKeySequence::Open, [this] { openCommand(); });
    add(u"保存"_s, u"ActionSave"_s, QKeySequence::Save, [this] { saveCommand(); });
    add(u"另存为"_s, u"ActionSaveAs"_s, {}, [this] { saveAsCommand(); });
    m_toolBar->addSeparator();
    m_undo = add(u"撤销"_s, u"ActionUndo"_s, QKeySequence::Undo, [this] { undoCommand(); });
    m_redo = add(u"重做"_s, u"ActionRedo"_s, QKeySequence::Redo, [this] { redoCommand(); });
    m_toolBar->addSeparator();
    // A tool stays chosen until the operator clicks where its object goes.
    for (const auto& [text, name, type] : { std::tuple { u"文本"_s, u"ActionText"_s, ObjectType::Text },
             std::tuple { u"线条"_s, u"ActionLine"_s, ObjectType::Line },
             std::tuple { u"矩形"_s, u"ActionRect"_s, ObjectType::Rect },
             std::tuple { u"图片"_s, u"ActionPicture"_s, ObjectType::Picture },
             std::tuple { u"条码"_s, u"ActionBarcode"_s, ObjectType::Barcode } }) {
        // A structured binding cannot be captured by a lambda before C++20, so the type is copied
        // into an ordinary variable.
        const ObjectType t = type;
        QAction* a = add(text, name, {}, [this, t] { chooseTool(t); });
        a->setCheckable(true);
        a->setToolTip(u"选择后在区域中单击放置%1"_s.arg(text));
        // chooseTool finds an action by the numeric value of its ObjectType, so the list above
        // must keep the order of the enum.
        m_toolActions.append(a);
    }
    m_toolBar->addSeparator();
    add(u"复制"_s, u"ActionCopy"_s, QKeySequence::Copy, [this] { copyCommand(); });
    add(u"粘贴"_s, u"ActionPaste"_s, QKeySequence::Paste, [this] { pasteCommand(); });
    // No shortcut here: the Delete key is handled in eventFilter, only while the page has the
    // focus. A window-wide shortcut could take the key from the inspector's text boxes and remove
    // objects instead of characters.
    add(u"删除"_s, u"ActionDelete"_s, {}, [this] { deleteCommand(); });
    add(u"置前"_s, u"ActionFront"_s, {}, [this] { frontCommand(); });
    add(u"置后"_s, u"ActionBack"_s, {}, [this] { backCommand(); });
    m_toolBar->addSeparator();
    auto* bands = new QMenu(this);
    for (const BandKind kind : AddableBands)
        bands->addAction(design::BandCaption(kind), this, [this, kind] { guarded([&] { addBandCommand(kind); }); });
    auto* addBand = new QToolButton(m_toolBar);
    addBand->setObjectName(u"ButtonAddBand"_s);
    addBand->setText(u"添加区域"_s);
    addBand->setMenu(bands);
    addBand->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(addBand);
    add(u"删除区域"_s, u"ActionRemoveBand"_s, {}, [this] { removeBandCommand(); });
    m_toolBar->addSeparator();
    add(u"底图"_s, u"ActionBackground"_s, {}, [this] { backgroundCommand(); });
    add(u"清除底图"_s, u"ActionClearBackground"_s, {}, [this] { clearBackgroundCommand(); });
    add(u"预览"_s, u"ActionPreview"_s, {}, [this] { previewCommand(); });
    m_toolBar->addSeparator();
    add(u"适合页面"_s, u"ActionZoomFit"_s, {}, [this] { zoomToFitPage(); });
    add(u"100%"_s, u"ActionZoom100"_s, {}, [this] { setZoom(100); });
    add(u"200%"_s, u"ActionZoom200"_s, {}, [this] { setZoom(200); });
}

void TForm_reportDesigner::buildInspectorExtras()
{
    // What the printer gives this kind of template, to pick from.
    m_fields = new QTreeWidget(ui->Inspector);
    m_fields->setObjectName(u"FieldTree"_s);
    m_fields->setHeaderLabels({ u"数据源 / 字段（双击放到当前区域）"_s });
    m_fields->header()->setStretchLastSection(true);
    // A field can also be dragged onto the page; the drop takes the item being dragged.
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    ui->DesignView->setAcceptDrops(true);
    ui->DesignView->viewport()->setAcceptDrops(true);
    ui->Inspector->insertTab(0, m_fields, u"字段"_s);
    ui->Inspector->setCurrentIndex(0);
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        guarded([&] {
            if (!item->data(0, MemoRole).toString().isEmpty())
                addMemoCommand(item->data(0, MemoRole).toString());
            else if (!item->data(0, FieldRole).toString().isEmpty())
                addFieldCommand(item->data(0, SourceRole).toString(), item->data(0, FieldRole).toString());
        });
    });

    m_format = new QComboBox(ui->TabObject);
    m_format->setObjectName(u"ComboFormat"_s);
    m_format->setEditable(true);
    m_format->setInsertPolicy(QComboBox::NoInsert);
    m_format->addItems(NumberFormats);
    m_format->setToolTip(u"数字的格式：0.00 打印两位小数（12.50），空白按原样打印"_s);
    ui->ObjectForm->addRow(u"数字格式："_s, m_format);
    auto* textRow = new QHBoxLayout;
    m_underline = new QCheckBox(u"下划线"_s, ui->TabObject);
    m_underline->setObjectName(u"CheckUnderline"_s);
    m_wrap = new QCheckBox(u"自动换行"_s, ui->TabObject);
    m_wrap->setObjectName(u"CheckWrap"_s);
    m_stretch = new QCheckBox(u"随内容伸展"_s, ui->TabObject);
    m_stretch->setObjectName(u"CheckStretch"_s);
    for (QCheckBox* c : { m_underline, m_wrap, m_stretch })
        textRow->addWidget(c);
    ui->ObjectForm->addRow(u"文字："_s, textRow);
    m_lineStyle = new QComboBox(ui->TabObject);
    m_lineStyle->setObjectName(u"ComboLineStyle"_s);
    // applyObject casts the index to LineStyle and fillInspector does the reverse, so these
    // entries must keep the order of the enum.
    m_lineStyle->addItems({ u"实线"_s, u"虚线"_s, u"点线"_s });
    ui->ObjectForm->addRow(u"线型："_s, m_lineStyle);
    m_objectBand = new QComboBox(ui->TabObject);
    m_objectBand->setObjectName(u"ComboObjectBand"_s);
    ui->ObjectForm->addRow(u"所在区域："_s, m_objectBand);

    connect(m_format, &QComboBox::activated, this, [this] { guarded([this] { applyObject(); }); });
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this, [this] { guarded([this] { applyObject(); }); });
    for (QCheckBox* c : { m_underline, m_wrap, m_stretch })
        connect(c, &QCheckBox::toggled, this, [this] { guarded([this] { applyObject(); }); });
    connect(m_lineStyle, &QComboBox::activated, this, [this] { guarded([this] { applyObject(); }); });
    // This command does not test m_filling. It need not, because activated comes only from the
    // operator's choice: it stays silent when fillInspector refills the combo, so showing an
    // object does not move it.
    connect(m_objectBand, &QComboBox::activated, this, [this](int band) { guarded([&] { moveToBandCommand(band); }); });

    m_masterField = new QLineEdit(ui->TabBand);
    m_masterField->setObjectName(u"EditMasterField"_s);
    m_masterField->setPlaceholderText(u"空白：与关联字段同名"_s);
    m_printWhenEmpty = new QCheckBox(u"没有数据时也打印一次"_s, ui->TabBand);
    m_printWhenEmpty->setObjectName(u"CheckPrintWhenEmpty"_s);
    m_keepTogether = new QCheckBox(u"一组数据不跨页"_s, ui->TabBand);
    m_keepTogether->setObjectName(u"CheckKeepTogether"_s);
    ui->BandForm->insertRow(4, u"主表字段："_s, m_masterField);
    ui->BandForm->insertRow(5, QString(), m_printWhenEmpty);
    ui->BandForm->insertRow(6, QString(), m_keepTogether);
}

// Runs on every refresh, because fillFieldTree leaves the items as they are while the kind stays
// the same, and an edit, an undo or a deletion can change which memos the template holds.
void TForm_reportDesigner::markPlacedMemos()
{
    // A memo the template already carries shows grey: a double click only chooses it.
    for (int t = 0; t < m_fields->topLevelItemCount(); ++t)
        for (int i = 0; i < m_fields->topLevelItem(t)->childCount(); ++i) {
            QTreeWidgetItem* item = m_fields->topLevelItem(t)->child(i);
            const QString memo = item->data(0, MemoRole).toString();
            if (memo.isEmpty())
                continue;
            const bool placed = m_doc.templ().findObject(memo) != nullptr;
            item->setForeground(0, placed ? m_fields->palette().brush(QPalette::Disabled, QPalette::Text)
                                          : m_fields->palette().brush(QPalette::Text));
            item->setToolTip(0, placed ? u"模板中已有此对象"_s : u"双击放到当前区域"_s);
        }
}

void TForm_reportDesigner::fillFieldTree()
{
    const templates::TemplateKind& kind = m_doc.kind();
    // The tree is kept while the template stays of the same kind, so branches the operator has
    // folded survive an edit. The count makes sure that an empty tree is filled whatever
    // m_fieldKind holds.
    if (m_fieldKind == kind.caption && m_fields->topLevelItemCount() > 0)
        return;
    m_fieldKind = kind.caption;
    m_fields->clear();
    for (const templates::SourceFields& source : kind.sources) {
        auto* top = new QTreeWidgetItem(m_fields, { source.name });
        top->setData(0, SourceRole, source.name);
        for (const QString& field : source.fields) {
            auto* item = new QTreeWidgetItem(top, { field });
            item->setData(0, SourceRole, source.name);
            item->setData(0, FieldRole, field);
        }
    }
    if (!kind.memos.isEmpty()) {
        auto* top = new QTreeWidgetItem(m_fields, { u"打印时填写的对象"_s });
        for (const QString& memo : kind.memos) {
            auto* item = new QTreeWidgetItem(top, { memo });
            item->setData(0, MemoRole, memo);
        }
    }
    m_fields->expandAll();
    // The placeholder has none of the roles, so it cannot be placed. It also keeps the tree from
    // being empty, which lets the test at the top recognise a kind without sources as already
    // shown.
    if (m_fields->topLevelItemCount() == 0)
        new QTreeWidgetItem(m_fields, { u"（%1没有数据源）"_s.arg(kind.caption) });
}

bool TForm_reportDesigner::openFile(const QString& path)
{
    // If load throws, the lines after it do not run: the selection and band stay, and the false
    // result tells DesignTemplate not to show the window. After a load the old references must go,
    // because they name objects of the previous template.
    return guarded([&] {
        m_doc.load(path);
        m_selection.clear();
        m_band = 0;
        refresh();
    });
}

void TForm_reportDesigner::startNew(const report::ReportTemplate& t, const QString& path)
{
    m_doc.reset(t, path);
    m_selection.clear();
    m_band = 0;
    refresh();
}

void TForm_reportDesigner::updateTitle()
{
    const QString file = m_doc.path().isEmpty() ? u"未命名"_s : QFileInfo(m_doc.path()).fileName();
    setWindowTitle(u"模板设计器 - %1%2"_s.arg(file, m_doc.isModified() ? u" *"_s : QString()));
}

void TForm_reportDesigner::refresh()
{
    // References past the end (after an undo that removed objects) are dropped.
    QList<ObjectRef> kept;
    for (const ObjectRef& r : std::as_const(m_selection))
        if (r.band < m_doc.templ().bands.size() && r.index < m_doc.templ().bands[r.band].objects.size())
            kept.append(r);
    m_selection = kept;
    // With three bands a current band of 5 becomes 2. Without bands the max keeps the upper bound
    // at 0, since clamp must not get a reversed range; currentBand then answers -1.
    m_band = std::clamp(m_band, 0, std::max(0, int(m_doc.templ().bands.size()) - 1));
    m_filling = true;
    m_scene->rebuild(m_selection);
    m_filling = false;
    fillFieldTree();
    markPlacedMemos();
    m_undo->setEnabled(m_doc.canUndo());
    m_redo->setEnabled(m_doc.canRedo());
    updateTitle();
    fillInspector();
}

void TForm_reportDesigner::select(const QList<ObjectRef>& refs)
{
    // Expects references that are valid after the edit, such as those addObject or bringToFront
    // return, so callers change the document first. The first reference also decides the current
    // band.
    m_selection = refs;
    if (!refs.isEmpty())
        m_band = refs.first().band;
    refresh();
}

int TForm_reportDesigner::currentBand() const
{
    // m_band stays 0 when the template has no bands, so code that needs a band must ask here and
    // not use m_band directly.
    return m_doc.templ().bands.isEmpty() ? -1 : m_band;
}

void TForm_reportDesigner::fillInspector()
{
    // The setters below can emit change signals. Without the flag the first one would run
    // applyObject while the other boxes still show the previous object, and write those values
    // into the new one.
    m_filling = true;
    const report::ReportTemplate& t = m_doc.templ();
    const bool one = m_selection.size() == 1;
    ui->TabObject->setEnabled(one);
    if (one) {
        const report::ReportObject& o = m_doc.object(m_selection.first());
        ui->EditName->setText(o.name);
        ui->SpinX->setValue(o.x);
        ui->SpinY->setValue(o.y);
        ui->SpinW->setValue(o.w);
        ui->SpinH->setValue(o.h);
        ui->EditText->setPlainText(o.text);
        ui->ComboFont->setCurrentText(o.font.family);
        ui->SpinFontSize->setValue(o.font.size);
        ui->CheckBold->setChecked(o.font.bold);
        ui->CheckItalic->setChecked(o.font.italic);
        // The enum value is the index in the combo and applyObject casts it back, so the items of
        // both alignment combos must stand in the order of their enums.
        ui->ComboAlign->setCurrentIndex(int(o.align));
        ui->ComboVAlign->setCurrentIndex(int(o.valign));
        ui->CheckFrameLeft->setChecked(o.frame & report::FrameLeft);
        ui->CheckFrameTop->setChecked(o.frame & report::FrameTop);
        ui->CheckFrameRight->setChecked(o.frame & report::FrameRight);
        ui->CheckFrameBottom->setChecked(o.frame & report::FrameBottom);
        ui->SpinLineWidth->setValue(o.lineWidth);
        ui->ComboSymbology->setCurrentIndex(o.symbology == report::Symbology::Ean13 ? 1 : 0);
        ui->CheckShowText->setChecked(o.showText);
        m_format->setCurrentText(o.format);
        m_underline->setChecked(o.font.underline);
        m_wrap->setChecked(o.wrap);
        m_stretch->setChecked(o.stretch);
        m_lineStyle->setCurrentIndex(int(o.lineStyle));
        m_objectBand->clear();
        for (const report::Band& b : t.bands)
            m_objectBand->addItem(design::BandCaption(b.kind));
        m_objectBand->setCurrentIndex(m_selection.first().band);
        // These tests by type have a counterpart in applyObject, which writes such a box back only
        // for the types that can use it. A new property that depends on the type has to be added
        // in both places.
        for (QWidget* w : std::initializer_list<QWidget*> { m_format, m_underline, m_wrap, m_stretch })
            w->setEnabled(o.type == ObjectType::Text);
        m_lineStyle->setEnabled(o.type != ObjectType::Picture && o.type != ObjectType::Barcode);
        const bool text = o.type == ObjectType::Text || o.type == ObjectType::Barcode;
        for (QWidget* w : std::initializer_list<QWidget*> { ui->EditText, ui->ComboFont, ui->SpinFontSize,
                 ui->CheckBold, ui->CheckItalic, ui->ComboAlign, ui->ComboVAlign })
            w->setEnabled(text);
        for (QWidget* w : std::initializer_list<QWidget*> { ui->CheckFrameLeft, ui->CheckFrameTop,
                 ui->CheckFrameRight, ui->CheckFrameBottom })
            w->setEnabled(o.type == ObjectType::Text);
        ui->ComboSymbology->setEnabled(o.type == ObjectType::Barcode);
        ui->CheckShowText->setEnabled(o.type == ObjectType::Barcode);
        ui->ButtonFill->setEnabled(o.type == ObjectType::Text || o.type == ObjectType::Rect);
    }

    ui->ComboBand->clear();
    for (const report::Band& b : t.bands)
        ui->ComboBand->addItem(design::BandCaption(b.kind));
    ui->TabBand->setEnabled(!t.bands.isEmpty());
    if (const int band = currentBand(); band >= 0) {
        const report::Band& b = t.bands[band];
        ui->ComboBand->setCurrentIndex(band);
        ui->SpinBandHeight->setValue(b.height);
        ui->ComboDataSource->clear();
        for (const templates::SourceFields& source : m_doc.kind().sources)
            ui->ComboDataSource->addItem(source.name);
        // The combo is editable, so a name missing from the list still appears as written instead
        // of falling back to the first source.
        ui->ComboDataSource->setCurrentText(b.dataSource);
        // A source the printer does not bind shows red: the band would print nothing.
        ui->ComboDataSource->setStyleSheet(b.dataSource.isEmpty() || m_doc.kind().source(b.dataSource)
                ? QString()
                : u"QComboBox { color: red; }"_s);
        ui->EditKeyField->setText(b.keyField);
        ui->EditKeyField->setEnabled(b.kind == BandKind::DetailData);
        m_masterField->setText(b.masterField);
        m_masterField->setEnabled(b.kind == BandKind::DetailData);
        m_printWhenEmpty->setChecked(b.printWhenEmpty);
        m_printWhenEmpty->setEnabled(b.kind == BandKind::MasterData || b.kind == BandKind::DetailData);
        m_keepTogether->setChecked(b.keepTogether);
        m_keepTogether->setEnabled(b.kind == BandKind::MasterData);
        const bool rows = b.kind == BandKind::MasterData || b.kind == BandKind::DetailData;
        ui->ComboDataSource->setEnabled(rows);
        for (QWidget* w : std::initializer_list<QWidget*> { ui->SpinLabelColumns, ui->SpinLabelRows,
                 ui->SpinLabelWidth, ui->SpinColumnGap, ui->SpinRowGap })
            w->setEnabled(b.kind == BandKind::MasterData);
        ui->SpinLabelColumns->setValue(b.labels.columns);
        ui->SpinLabelRows->setValue(b.labels.rows);
        ui->SpinLabelWidth->setValue(b.labels.width);
        ui->SpinColumnGap->setValue(b.labels.columnGap);
        ui->SpinRowGap->setValue(b.labels.rowGap);
    }

    ui->EditTitle->setText(t.title);
    const qsizetype paper = PaperNames.indexOf(t.page.size);
    ui->ComboPaper->setCurrentIndex(paper < 0 ? int(PaperNames.size() - 1) : int(paper));
    ui->SpinPageWidth->setValue(t.page.width);
    ui->SpinPageHeight->setValue(t.page.height);
    const bool custom = t.page.size == u"Custom"_s;
    ui->SpinPageWidth->setEnabled(custom);
    ui->SpinPageHeight->setEnabled(custom);
    ui->ComboOrientation->setCurrentIndex(t.page.landscape ? 1 : 0);
    ui->SpinMarginLeft->setValue(t.page.margins.left);
    ui->SpinMarginTop->setValue(t.page.margins.top);
    ui->SpinMarginRight->setValue(t.page.margins.right);
    ui->SpinMarginBottom->setValue(t.page.margins.bottom);
    ui->SpinGrid->setValue(m_doc.gridMm());
    ui->CheckSnap->setChecked(m_doc.snapToGrid());

    QString status = u"对象：%1"_s.arg(m_selection.size() == 1 ? m_doc.object(m_selection.first()).name
                                                             : u"选中 %1 个"_s.arg(m_selection.size()));
    if (!t.background.isNull())
        status += u"    底图只在设计时显示，不会打印。"_s;
    if (const QStringList unknown = m_doc.unknownNames(); !unknown.isEmpty())
        status += u"    打印时没有数据（红色）：%1"_s.arg(unknown.join(u"、"_s));
    ui->StatusLine->setText(status);
    m_filling = false;
}

void TForm_reportDesigner::applyObject()
{
    if (m_filling || m_selection.size() != 1)
        return;
    const ObjectRef ref = m_selection.first();
    // Starts from a copy, so properties without a box in the inspector, such as a picture's image,
    // are kept.
    report::ReportObject o = m_doc.object(ref);
    o.name = ui->EditName->text().trimmed();
    o.x = ui->SpinX->value();
    o.y = ui->SpinY->value();
    o.w = ui->SpinW->value();
    o.h = ui->SpinH->value();
    if (o.type == ObjectType::Text || o.type == ObjectType::Barcode) {
        o.text = ui->EditText->toPlainText();
        // An emptied font box keeps the family the object had, so the object does not end up with
        // a blank font name.
        o.font.family = ui->ComboFont->currentText().trimmed().isEmpty() ? o.font.family
                                                                          : ui->ComboFont->currentText().trimmed();
        o.font.size = ui->SpinFontSize->value();
        o.font.bold = ui->CheckBold->isChecked();
        o.font.italic = ui->CheckItalic->isChecked();
        o.align = report::HAlign(ui->ComboAlign->currentIndex());
        o.valign = report::VAlign(ui->ComboVAlign->currentIndex());
    }
    if (o.type == ObjectType::Text) {
        o.format = m_format->currentText().trimmed();
        o.font.underline = m_underline->isChecked();
        o.wrap = m_wrap->isChecked();
        o.stretch = m_stretch->isChecked();
    }
    if (o.type != ObjectType::Picture && o.type != ObjectType::Barcode)
        o.lineStyle = report::LineStyle(m_lineStyle->currentIndex());
    if (o.type == ObjectType::Text)
        o.frame = (ui->CheckFrameLeft->isChecked() ? report::FrameLeft : 0u)
            | (ui->CheckFrameTop->isChecked() ? report::FrameTop : 0u)
            | (ui->CheckFrameRight->isChecked() ? report::FrameRight : 0u)
            | (ui->CheckFrameBottom->isChecked() ? report::FrameBottom : 0u);
    o.lineWidth = ui->SpinLineWidth->value();
    if (o.type == ObjectType::Barcode) {
        o.symbology = ui->ComboSymbology->currentIndex() == 1 ? report::Symbology::Ean13 : report::Symbology::Code128;
        o.showText = ui->CheckShowText->isChecked();
    }
    const report::ReportObject& old = m_doc.object(ref);
    // Leaving a box emits editingFinished even when nothing was typed; without this test, merely
    // tabbing through the inspector would send changes to the document that change nothing.
    if (o == old)
        return;
    try {
        m_doc.changeObject(ref, o);
    } catch (...) {
        fillInspector(); // back to what the object holds
        throw;
    }
    refresh();
}

void TForm_reportDesigner::pickColour(bool fill)
{
    if (m_selection.size() != 1)
        return;
    const ObjectRef ref = m_selection.first();
    report::ReportObject o = m_doc.object(ref);
    // An object without a fill holds an invalid QColor, so the chooser starts from white for it.
    const QColor initial = fill ? (o.fill.isValid() ? o.fill : QColor(Qt::white)) : o.color;
    const auto chosen = Msg::colour(fill ? u"填充色"_s : u"颜色"_s, initial.rgba());
    if (!chosen)
        return;
    (fill ? o.fill : o.color) = QColor::fromRgba(*chosen);
    m_doc.changeObject(ref, o);
    refresh();
}

void TForm_reportDesigner::applyBand()
{
    const int band = currentBand();
    if (m_filling || band < 0)
        return;
    report::Band b = m_doc.templ().bands[band];
    b.height = ui->SpinBandHeight->value();
    b.dataSource = ui->ComboDataSource->currentText().trimmed();
    b.keyField = ui->EditKeyField->text().trimmed();
    b.masterField = m_masterField->text().trimmed();
    b.printWhenEmpty = m_printWhenEmpty->isChecked();
    b.keepTogether = m_keepTogether->isChecked();
    b.labels.columns = ui->SpinLabelColumns->value();
    b.labels.rows = ui->SpinLabelRows->value();
    b.labels.width = ui->SpinLabelWidth->value();
    b.labels.columnGap = ui->SpinColumnGap->value();
    b.labels.rowGap = ui->SpinRowGap->value();
    const report::Band& old = m_doc.templ().bands[band];
    // The comparison lists each field this method sets. A field added above must be added here as
    // well, or a change to it alone would be taken for no change and dropped.
    if (b.height == old.height && b.dataSource == old.dataSource && b.keyField == old.keyField
        && b.masterField == old.masterField && b.printWhenEmpty == old.printWhenEmpty
        && b.keepTogether == old.keepTogether && b.labels.columns == old.labels.columns && b.labels.rows == old.labels.rows
        && b.labels.width == old.labels.width && b.labels.columnGap == old.labels.columnGap
        && b.labels.rowGap == old.labels.rowGap)
        return;
    try {
        m_doc.changeBand(band, b);
    } catch (...) {
        fillInspector();
        throw;
    }
    refresh();
}

void TForm_reportDesigner::applyPage()
{
    if (m_filling)
        return;
    // The title is its own change in the document, separate from the page setup. After it, refresh
    // has filled the other boxes from the document again, so nothing is left to apply.
    if (ui->EditTitle->text() != m_doc.templ().title) {
        m_doc.setTitle(ui->EditTitle->text());
        refresh();
        return;
    }
    report::PageSetup p = m_doc.templ().page;
    const QString size = PaperNames.value(ui->ComboPaper->currentIndex());
    // When another size has just been chosen, the width and height boxes still show the old paper,
    // so they are not read. A name setSizeName does not accept makes the page Custom, and the
    // boxes count from the next change on.
    if (size != p.size) {
        if (!p.setSizeName(size))
            p.size = u"Custom"_s;
    } else if (size == u"Custom"_s) {
        p.width = ui->SpinPageWidth->value();
        p.height = ui->SpinPageHeight->value();
    }
    p.landscape = ui->ComboOrientation->currentIndex() == 1;
    p.margins = { ui->SpinMarginLeft->value(), ui->SpinMarginTop->value(), ui->SpinMarginRight->value(),
        ui->SpinMarginBottom->value() };
    const report::PageSetup& old = m_doc.templ().page;
    if (p.size == old.size && p.width == old.width && p.height == old.height && p.landscape == old.landscape
        && p.margins == old.margins)
        return;
    try {
        m_doc.setPage(p);
    } catch (...) {
        fillInspector();
        throw;
    }
    refresh();
}

// True means the designer may go on and drop the document. Answering no to the question gives true
// and loses the changes; answering yes gives true only after a save, so a failed or cancelled one
// keeps the template open.
bool TForm_reportDesigner::confirmLeave()
{
    if (!m_doc.isModified())
        return true;
    if (!Msg::askYesNo(u"模板已经修改，要保存吗？"_s, u"提示"_s))
        return true;
    bool saved = false;
    guarded([&] { saved = saveCommand(); });
    return saved;
}

void TForm_reportDesigner::openCommand()
{
    if (!confirmLeave())
        return;
    const QString path = Msg::openFileName(u"打开模板"_s, AppPath(u"report"_s), u"报表模板 (*.frf)"_s);
    if (!path.isEmpty())
        openFile(path);
}

// Returns false when the operator gives up the save, which confirmLeave relies on. A template
// without a path goes through saveAsCommand, and its answer is passed on.
bool TForm_reportDesigner::saveCommand()
{
    if (m_doc.path().isEmpty())
        return saveAsCommand();
    if (!confirmUnknownNames(m_doc.path()))
        return false;
    m_doc.save(CurrentSession());
    updateTitle();
    return true;
}

bool TForm_reportDesigner::saveAsCommand()
{
    const QString chosen = Msg::saveFileName(u"模板另存为"_s, AppPath(u"report"_s), u"报表模板 (*.frf)"_s);
    const QString path = ConfinedReportPath(chosen);
    if (path.isEmpty() || !confirmUnknownNames(path))
        return false;
    m_doc.saveAs(CurrentSession(), path);
    updateTitle();
    return true;
}

bool TForm_reportDesigner::confirmUnknownNames(const QString& path)
{
    // The kind comes from the name of the file about to be written, not from m_doc.kind(): saving
    // under another name can make the template one of another kind, with other sources and memos,
    // and names known until now would then print blank.
    const QStringList unknown
        = templates::UnknownNames(m_doc.templ(), templates::KindOfTemplateFile(QFileInfo(path).fileName()));
    if (unknown.isEmpty())
        return true;
    // 否 by default: the printer would print these places blank.
    return Msg::confirmDestructiveYesNo(
        u"模板中的以下名称在打印%1时没有数据，打印出来会是空白：\n%2\n\n仍然保存吗？"_s.arg(
            templates::KindOfTemplateFile(QFileInfo(path).fileName()).caption, unknown.join(u"\n"_s)));
}

void TForm_reportDesigner::undoCommand()
{
    m_doc.undo();
    refresh();
}

void TForm_reportDesigner::redoCommand()
{
    m_doc.redo();
    refresh();
}

namespace {

// A new object of a kind, at the band's origin; a picture asks for its file (nothing when none is
// chosen).
std::optional<report::ReportObject> NewObject(ObjectType type)
{
    // Sizes are in millimetres. Callers set x and y before the object goes into the document. Only
    // the picture case can return nothing, which is why the callers that ask for a text
    // dereference the result without a test.
    report::ReportObject o;
    o.type = type;
    switch (type) {
    case ObjectType::Text:
        o.name = u"Memo"_s;
        o.w = 40;
        o.h = 6;
        o.text = u"文本"_s;
        break;
    case ObjectType::Line:
        o.name = u"Line"_s;
        o.w = 40;
        o.h = 0;
        break;
    case ObjectType::Rect:
        o.name = u"Shape"_s;
        o.w = 30;
        o.h = 15;
        break;
    case ObjectType::Picture: {
        const QString file = Msg::openFileName(u"选择图片"_s, AppPath(u"report"_s), u"图片 (*.png *.jpg *.jpeg *.bmp)"_s);
        if (file.isEmpty())
            return std::nullopt;
        QImageReader reader(file);
        o.image = reader.read();
        if (o.image.isNull())
            throw AppError(u"无法读取图片：%1"_s.arg(QDir::toNativeSeparators(file)));
        o.name = u"Picture"_s;
        o.w = 30;
        // The height follows the picture's proportions: 640 by 480 pixels give 30.0 * 480 / 640 =
        // 22.5 mm. The 30.0 makes it a floating-point division; with whole numbers the result
        // would be cut to 22.
        o.h = o.image.width() > 0 ? 30.0 * o.image.height() / o.image.width() : 30;
        break;
    }
    case ObjectType::Barcode:
        o.name = u"Barcode"_s;
        o.w = 50;
        o.h = 15;
        o.text = u"[条码]"_s;
        break;
    }
    return o;
}

} // namespace

void TForm_reportDesigner::addObjectCommand(ObjectType type)
{
    if (currentBand() < 0)
        m_band = m_doc.addBand(BandKind::MasterData);
    std::optional<report::ReportObject> o = NewObject(type);
    if (!o)
        return;
    o->x = m_doc.snapped(5);
    o->y = m_doc.snapped(2);
    select({ m_doc.addObject(currentBand(), *o) });
}

void TForm_reportDesigner::chooseTool(ObjectType type)
{
    m_tool = type;
    for (QAction* a : std::as_const(m_toolActions))
        a->setChecked(a == m_toolActions.value(int(type)));
    ui->StatusLine->setText(u"在区域中单击要放置对象的位置（Esc 取消）"_s);
}

// Returns whether the click is used up, not whether an object was added. Outside the bands it
// returns false and the tool stays chosen; a cancelled picture dialog returns true, so the tool is
// put away.
bool TForm_reportDesigner::placeObjectAt(ObjectType type, QPointF paperMm)
{
    const int band = m_doc.bandAt(paperMm.y());
    if (band < 0)
        return false;
    std::optional<report::ReportObject> o = NewObject(type);
    if (!o)
        return true;
    // Object positions count from the left edge of the page body and the top of the band. With a
    // left margin of 10 and a band starting at 40, a click at (35, 46) gives (25, 6) before
    // snapping. A click in the left margin would be negative and is set to 0.
    o->x = std::max(0.0, m_doc.snapped(paperMm.x() - m_doc.templ().page.body().left()));
    o->y = std::max(0.0, m_doc.snapped(paperMm.y() - m_doc.bandTops().at(band)));
    m_band = band;
    select({ m_doc.addObject(band, *o) });
    return true;
}

// Finds the band and the place in it for something new from the field list. A drop point on a band
// is converted as in placeObjectAt; a double click, or a drop beside the bands, uses the current
// band near its corner.
std::pair<int, QPointF> TForm_reportDesigner::placeFor(std::optional<QPointF> paperMm)
{
    if (paperMm) {
        if (const int band = m_doc.bandAt(paperMm->y()); band >= 0)
            return { band,
                QPointF(std::max(0.0, m_doc.snapped(paperMm->x() - m_doc.templ().page.body().left())),
                    std::max(0.0, m_doc.snapped(paperMm->y() - m_doc.bandTops().at(band)))) };
    }
    if (currentBand() < 0)
        m_band = m_doc.addBand(BandKind::MasterData);
    return { currentBand(), QPointF(m_doc.snapped(5), m_doc.snapped(2)) };
}

void TForm_reportDesigner::addFieldCommand(const QString& source, const QString& field, std::optional<QPointF> at)
{
    const auto [band, place] = placeFor(at);
    // b refers into the document, so its source is read before addObject changes the template. In
    // a band bound to Orders the field No of Orders becomes [No], while No of Items becomes
    // [Items."No"]; a band without a source takes the second form too.
    const report::Band& b = m_doc.templ().bands[band];
    report::ReportObject o = *NewObject(ObjectType::Text);
    // The band's own source needs no name; another source is named, so the engine reads it as named.
    o.text = b.dataSource.compare(source, Qt::CaseInsensitive) == 0 ? u"[%1]"_s.arg(field)
                                                                     : u"[%1.\"%2\"]"_s.arg(source, field);
    o.w = 30;
    o.x = place.x();
    o.y = place.y();
    m_band = band;
    select({ m_doc.addObject(band, o) });
}

void TForm_reportDesigner::addMemoCommand(const QString& memo, std::optional<QPointF> at)
{
    // The printer fills one object of that name: an existing one is chosen, not doubled.
    const report::ReportTemplate& t = m_doc.templ();
    for (int b = 0; b < t.bands.size(); ++b)
        for (int i = 0; i < t.bands[b].objects.size(); ++i)
            if (t.bands[b].objects[i].name.compare(memo, Qt::CaseInsensitive) == 0) {
                select({ { b, i } });
                return;
            }
    const auto [band, place] = placeFor(at);
    report::ReportObject o = *NewObject(ObjectType::Text);
    o.name = memo;
    o.text = memo;
    o.x = place.x();
    o.y = place.y();
    m_band = band;
    select({ m_doc.addObject(band, o) });
}

void TForm_reportDesigner::moveToBandCommand(int band)
{
    if (m_selection.size() != 1 || band < 0 || band >= m_doc.templ().bands.size())
        return;
    m_band = band;
    select({ m_doc.moveToBand(m_selection.first(), band) });
}

void TForm_reportDesigner::setZoom(double percent)
{
    m_zoom = std::clamp(percent, 10.0, 800.0);
    // At 200 percent a millimetre takes 3.78 * 200 / 100 = 7.56 pixels, so paper 210 mm wide spans
    // about 1588. setTransform replaces the old matrix; scale would multiply onto it, and each
    // zoom would build on the last.
    ui->DesignView->setTransform(QTransform::fromScale(PixelsPerMm * m_zoom / 100, PixelsPerMm * m_zoom / 100));
}

void TForm_reportDesigner::zoomToFitPage()
{
    // A few millimetres of grey round the paper, so that no scroll bar is needed for its edge.
    ui->DesignView->fitInView(
        QRectF(QPointF(0, 0), m_doc.templ().page.paperSize()).adjusted(-4, -4, 4, 4), Qt::KeepAspectRatio);
    // fitInView picks the scale itself, so the percentage is read back from the matrix: 1.89
    // pixels per millimetre is 50 percent. This value is not held to the 10 to 800 of setZoom.
    m_zoom = ui->DesignView->transform().m11() / PixelsPerMm * 100;
}

void TForm_reportDesigner::deleteCommand()
{
    m_doc.removeObjects(m_selection);
    // The references must go with the objects: the indices could now name objects that moved up
    // into the gaps, and a second Delete would remove those.
    m_selection.clear();
    refresh();
}

void TForm_reportDesigner::copyCommand()
{
    // The designer's own clipboard, not the system's. openFile leaves it alone, so objects copied
    // in one template can be pasted into the next one opened in this window. Copying with nothing
    // selected empties it.
    m_clipboard.clear();
    for (const ObjectRef& r : std::as_const(m_selection))
        m_clipboard.append(m_doc.object(r));
}

void TForm_reportDesigner::pasteCommand()
{
    if (m_clipboard.isEmpty() || currentBand() < 0)
        return;
    select(m_doc.paste(currentBand(), m_clipboard));
}

void TForm_reportDesigner::frontCommand()
{
    // bringToFront returns the object's reference after the move, since its index in the band can
    // change with its place in the order; keeping the old one could select a neighbour.
    if (m_selection.size() == 1)
        select({ m_doc.bringToFront(m_selection.first()) });
}

void TForm_reportDesigner::backCommand()
{
    if (m_selection.size() == 1)
        select({ m_doc.sendToBack(m_selection.first()) });
}

void TForm_reportDesigner::addBandCommand(BandKind kind)
{
    const int band = m_doc.addBand(kind);
    if (band < 0) {
        Msg::info(u"模板中已经有“%1”区域。"_s.arg(design::BandCaption(kind)));
        return;
    }
    m_band = band;
    m_selection.clear();
    refresh();
}

void TForm_reportDesigner::removeBandCommand()
{
    const int band = currentBand();
    if (band < 0)
        return;
    const report::Band& b = m_doc.templ().bands[band];
    // An empty band goes without a question. b refers into the document and is not to be used
    // after removeBand.
    if (!b.objects.isEmpty()
        && !Msg::confirmDestructive(u"删除“%1”区域和其中的 %2 个对象吗？"_s.arg(design::BandCaption(b.kind)).arg(b.objects.size())))
        return;
    m_doc.removeBand(band);
    m_selection.clear();
    refresh();
}

void TForm_reportDesigner::backgroundCommand()
{
    const QString file
        = Msg::openFileName(u"选择底图（快递单扫描图）"_s, AppPath(u"report"_s), u"图片 (*.png *.jpg *.jpeg *.bmp)"_s);
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError(u"无法读取图片：%1"_s.arg(QDir::toNativeSeparators(file)));
    m_doc.setBackground(image);
    refresh();
}

void TForm_reportDesigner::clearBackgroundCommand()
{
    m_doc.clearBackground();
    refresh();
}

void TForm_reportDesigner::previewCommand()
{
    report::Report r;
    r.setTemplate(m_doc.templ());
    design::BindSampleData(r, &m_doc.kind());
    ShowPreview(r, this);
}

void TForm_reportDesigner::nudge(int dx, int dy)
{
    // One key press moves by one grid step, or by 1 mm when snapping is off. dx and dy are only
    // directions: with a grid of 2.5, the left arrow moves by -2.5 and 0.
    const double step = m_doc.snapToGrid() ? m_doc.gridMm() : 1.0;
    m_doc.moveObjects(m_selection, dx * step, dy * step);
    refresh();
}

bool TForm_reportDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DesignView->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag-enter and drag-move events are derived from QDropEvent, so the one cast serves all
        // three. A drag from elsewhere has another source, gives no item and is left to the view.
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* item = drop->source() == m_fields ? m_fields->currentItem() : nullptr;
        const bool placeable = item
            && (!item->data(0, MemoRole).toString().isEmpty() || !item->data(0, FieldRole).toString().isEmpty());
        if (!placeable)
            return false;
        // Needed on enter and move as well as on the drop: Qt delivers no drop to a widget that
        // has not accepted the drag.
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            // The position is in viewport pixels. Since the scene counts millimetres from the
            // paper's corner, the mapped point is already the paper position that placeFor
            // expects.
            const QPointF at = ui->DesignView->mapToScene(drop->position().toPoint());
            guarded([&] {
                if (!item->data(0, MemoRole).toString().isEmpty())
                    addMemoCommand(item->data(0, MemoRole).toString(), at);
                else
                    addFieldCommand(item->data(0, SourceRole).toString(), item->data(0, FieldRole).toString(), at);
            });
        }
        return true;
    }
    if (watched == ui->DesignView->viewport() && event->type() == QEvent::MouseButtonPress && m_tool) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const ObjectType type = *m_tool;
            const QPointF at = ui->DesignView->mapToScene(mouse->position().toPoint());
            bool placed = false;
            // placed stays false when a picture cannot be read, as the exception skips the
            // assignment; the tool is then still chosen and the operator can click again.
            guarded([&] { placed = placeObjectAt(type, at); });
            if (placed) {
                m_tool.reset();
                for (QAction* a : std::as_const(m_toolActions))
                    a->setChecked(false);
            }
            // The press is swallowed even when no band was hit; otherwise the view would start a
            // rubber band or change the selection while a tool is chosen.
            return true;
        }
    }
    if (watched == ui->DesignView && event->type() == QEvent::KeyPress && m_tool
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_tool.reset();
        for (QAction* a : std::as_const(m_toolActions))
            a->setChecked(false);
        // Puts the normal status text back over the hint chooseTool wrote. The key must stop here:
        // passed on, Esc would reach QDialog, which closes the designer through reject.
        fillInspector();
        return true;
    }
    // There is no return after it: the editor still has to handle the loss of focus itself.
    if (watched == ui->EditText && event->type() == QEvent::FocusOut)
        guarded([this] { applyObject(); });
    if (watched == ui->DesignView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int dx = 0, dy = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        case Qt::Key_Delete:
            guarded([this] { deleteCommand(); });
            return true;
        default:
            return QDialog::eventFilter(watched, event);
        }
        if (!m_selection.isEmpty())
            guarded([&] { nudge(dx, dy); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_reportDesigner::keyPressEvent(QKeyEvent* event)
{
    // Enter in a field of the inspector applies it; it must not close the designer.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void TForm_reportDesigner::closeEvent(QCloseEvent* event)
{
    // QDialog's own closeEvent is not called, because it goes through reject and would ask about
    // the same changes a second time.
    if (confirmLeave())
        event->accept();
    else
        event->ignore();
}

void TForm_reportDesigner::reject()
{
    if (confirmLeave())
        QDialog::reject();
}

void DesignTemplate(const QString& path, QWidget* owner)
{
    TForm_reportDesigner d(owner);
    // A template that cannot be loaded shows no designer at all, so the operator does not end up
    // editing an empty page in its place.
    if (!d.openFile(path))
        return;
    d.setWindowState(d.windowState() | Qt::WindowMaximized);
    ExecDialog(d);
}
