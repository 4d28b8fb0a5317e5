/*
 * Runs the goods catalogue: a filtered list, a class tree, and an editor with pictures and an HTML
 * preview for the current row. Each move in the list leads to showCurrentRow(), which reads the
 * item afresh by its key; filling the code field then loads the pictures. RecordMode switches
 * between browsing, adding and changing and calls the hooks set in the constructor. saveRecord()
 * leaves the saved key in m_savedId, and afterModeChange() picks it up to reload the list.
 * m_filter remembers what the list shows, so that labels and the stock sync cover the same goods.
 */
#include "stock/TForm_goodsList.h"
#include "ui_TForm_goodsList.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/MenuWidget.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "common/TForm_Importprocess.h"
#include "data/Db.h"
#include "html/BoundedDocument.h"
#include "html/HtmlDescriptionUi.h"
#include "html/HtmlTemplates.h"
#include "reports/ListExportUi.h"
#include "reports/TForm_PackageBill.h"
#include "common/ShellWidget.h"
#include "stock/GoodsDirectories.h"
#include "stock/GoodsHtml.h"
#include "stock/GoodsLabels.h"
#include "stock/PictureUi.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTreeWidgetItem>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using stock::GoodsField;

namespace {

// Only a caption. The code tells this root node from a class by its lack of a parent, so a class
// may bear the same name.
const QString AllClassesNode = u"全部"_s;
const QString DescriptionNotShownText = u"描述太大或嵌套太深，不能在这里显示；请用“编辑”在源代码页中查看。"_s;

// Decides whether an approval given for one class name still covers the typed one: "Toys" and "
// toys " match, "Toys" and "Tools" do not.
bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A combo box's items replaced, its typed text kept.
void replaceItems(QComboBox* box, const QStringList& items)
{
    // The text is taken before clear() wipes it, and put back last because filling an empty box
    // can select its first item. Otherwise a reload of the directories could change the class or
    // unit being shown.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

} // namespace

TForm_goodsList::TForm_goodsList(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_goodsList), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    // The list takes the width the editor does not need.
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);
    // The starting widths are shared in the proportion 2 to 1. Later changes in the window's width
    // go to the list, by the stretch factors above.
    ui->Splitter1->setSizes({720, 360});

    // The list.
    m_model->setColumns(stock::CatalogueColumns(CurrentSession()));
    // The model has to be set before the connection to selectionModel() below, because setModel()
    // gives the view a new selection model and a connection to the old one would stay silent.
    ui->DBGrid1->setModel(m_model);
    EndKeyReachesTheLastRow(ui->DBGrid1, m_model);
    for (int i = 0; i < m_model->columns().size(); ++i)
        ui->DBGrid1->setColumnWidth(i, m_model->columns()[i].width);
    FitColumnsToTitles(ui->DBGrid1);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm_goodsList::sortByTitle);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        showCurrentRow();
        updateStatus();
    });

    // Search bar and class tree.
    ui->ComboBox1->addItems(stock::SearchModes());
    ui->ComboBox1->setCurrentIndex(-1); // shows "模糊查询" until a mode is chosen
    // activated is emitted for the user's choice alone, and also when the item already shown is
    // chosen again. Picking "show all" twice therefore reloads the list twice, while
    // setCurrentIndex() above triggers nothing.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm_goodsList::suitempComboBox1Change);
    connect(ui->Edit_Find, &QLineEdit::returnPressed, this, &TForm_goodsList::SpeedButton1Click);
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &TForm_goodsList::SpeedButton1Click);
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, &TForm_goodsList::TreeView1Click);
    m_addClass = new QAction(u"增加分类"_s, this);
    m_addClass->setObjectName(u"AddClassAction"_s);
    m_deleteClass = new QAction(u"删除分类"_s, this);
    m_deleteClass->setObjectName(u"DeleteClassAction"_s);
    connect(m_addClass, &QAction::triggered, this, &TForm_goodsList::addClassFromTree);
    connect(m_deleteClass, &QAction::triggered, this, &TForm_goodsList::deleteClassFromTree);
    // The menu acts on the current node, which is also the one deleteClassFromTree() reads; pos
    // only places the menu. A scroll area reports this position in viewport coordinates, so it is
    // mapped from the viewport.
    connect(ui->TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QTreeWidgetItem* node = ui->TreeView1->currentItem();
        m_deleteClass->setEnabled(node && node->parent());
        QMenu menu(this);
        menu.addAction(m_addClass);
        menu.addAction(m_deleteClass);
        ExecMenu(menu, ui->TreeView1->viewport()->mapToGlobal(pos));
    });
    connect(ui->SpeedButton9, &QAbstractButton::clicked, this, &TForm_goodsList::SpeedButton9Click);

    // Labels, exports, pictures and the HTML description: one handler each.
    connect(ui->SpeedButton7, &QAbstractButton::clicked, this, &TForm_goodsList::printListLabels);
    connect(ui->SpeedButton8, &QAbstractButton::clicked, this, &TForm_goodsList::printItemLabels);
    connect(ui->SpeedButton2, &QAbstractButton::clicked, this, &TForm_goodsList::exportExcel);
    connect(ui->SpeedButton4, &QAbstractButton::clicked, this, &TForm_goodsList::exportHtml);
    connect(ui->BitBtn5, &QAbstractButton::clicked, this, &TForm_goodsList::importPicture);
    connect(ui->BitBtn6, &QAbstractButton::clicked, this, &TForm_goodsList::deletePicture);
    connect(ui->BitBtn7, &QAbstractButton::clicked, this, &TForm_goodsList::savePictureAs);
    connect(ui->BitBtn11, &QAbstractButton::clicked, this, [this] { movePicture(PictureStep::First); });
    connect(ui->BitBtn10, &QAbstractButton::clicked, this, [this] { movePicture(PictureStep::Previous); });
    connect(ui->BitBtn9, &QAbstractButton::clicked, this, [this] { movePicture(PictureStep::Next); });
    connect(ui->BitBtn8, &QAbstractButton::clicked, this, [this] { movePicture(PictureStep::Last); });
    // A label has no signal for a double click, so eventFilter() catches it and opens the enlarged
    // picture.
    ui->Image1->installEventFilter(this);
    // The picture is stretched to its area and never asks the layout for its own size.
    ui->Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ui->Image1->setScaledContents(true);
    // Pictures are kept by goods code, so they follow this field whether it is filled from a row,
    // cleared or typed in. Since clearEditors() empties it before a row is shown, a reload of the
    // same row still changes the text and fetches the pictures again.
    connect(ui->DBEdit1, &QLineEdit::textChanged, this, &TForm_goodsList::showFirstPicture);
    ui->suiDBEdit2->setReadOnly(!HasRight(CurrentSession(), rights::DirectoryEdit));
    // editingFinished comes with Enter and again when the focus leaves, so the handler compares
    // the text with m_pictureAddress and writes a change once.
    connect(ui->suiDBEdit2, &QLineEdit::editingFinished, this, &TForm_goodsList::pictureAddressEdited);
    // The preview shows the description as text and pictures of local files only: no script runs, no
    // address is fetched, a click on a link goes nowhere.
    ui->CppWebBrowser1->setOpenLinks(false);
    ui->CppWebBrowser1->setOpenExternalLinks(false);
    // Its pictures come from the template folder, where the description's working copy lives, and are
    // read within bounds (as is the description itself).
    html::UseBoundedDocument(ui->CppWebBrowser1, {html::TemplateFolder()});
    connect(ui->SpeedButton6, &QAbstractButton::clicked, this, &TForm_goodsList::previewHtml);
    connect(ui->SpeedButton3, &QAbstractButton::clicked, this, &TForm_goodsList::editHtml);
    connect(ui->SpeedButton5, &QAbstractButton::clicked, this, &TForm_goodsList::copyHtmlSource);

    // The editor: numbers only in the number fields; the purchase price only for who may see it.
    auto* whole = new QRegularExpressionValidator(QRegularExpression(u"[-+]?[0-9]*"_s), this);
    auto* decimal = new QRegularExpressionValidator(QRegularExpression(u"[-+]?[0-9]*\\.?[0-9]*"_s), this);
    ui->DBEdit4->setValidator(whole);
    for (QLineEdit* e : {ui->DBEdit5, ui->DBEdit6, ui->DBEdit7, ui->DBEdit8})
        e->setValidator(decimal);
    // The same right is asked for in three more places that must agree with this one: the Enter
    // chain below skips the hidden field, showCurrentRow() fills it only if the item carries a
    // price, and saveRecord() does not read it.
    if (!stock::MayViewPurchasePrice(CurrentSession())) {
        ui->DBEdit6->hide();
        ui->Label8->hide();
    }

    m_mode = new RecordMode(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, this);
    m_mode->setRight(rights::DirectoryEdit);
    m_mode->setEditors({ui->DBEdit1, ui->DBEdit2, ui->DBComboBox1, ui->DBEdit3, ui->DBComboBox2, ui->DBEdit4,
                        ui->DBEdit5, ui->DBEdit6, ui->DBEdit7, ui->DBEdit8, ui->DBEdit9, ui->DBMemo1});
    // Nothing may move the list or act on its rows while a record is unsaved.
    m_mode->setLockedWhileEditing({ui->DBGrid1, ui->ComboBox1, ui->Edit_Find, ui->SpeedButton1, ui->TreeView1,
                                   ui->SpeedButton7, ui->SpeedButton2, ui->SpeedButton4, ui->SpeedButton9,
                                   ui->SpeedButton8,
                                   // a picture or description of an unsaved code would belong to no row
                                   ui->BitBtn5, ui->SpeedButton3});
    m_mode->onAdd = [this] { startAdding(); };
    m_mode->onChange = [this] { startChanging(); };
    m_mode->onSave = [this](RecordMode::Mode mode) { saveRecord(mode); };
    m_mode->onDelete = [this] { deleteRecord(); };
    // Abandoning reads the row again from the database, which discards what was typed. It depends
    // on editing() being false by then, since showCurrentRow() returns at once otherwise.
    m_mode->onAbandon = [this] { showCurrentRow(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_goodsList::afterModeChange);

    // Enter moves along the editor, checking the fields that have a rule.
    const auto next = [this](QWidget* from, QWidget* to) {
        // returnPressed belongs to the line edit, so for a combo box its inner one is used. The
        // box must be editable, because lineEdit() is null otherwise.
        auto* edit = qobject_cast<QLineEdit*>(from);
        if (auto* box = qobject_cast<QComboBox*>(from))
            edit = box->lineEdit();
        connect(edit, &QLineEdit::returnPressed, this, [this, to] {
            if (m_mode->editing())
                to->setFocus();
        });
    };
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, &TForm_goodsList::codeEntered);
    connect(ui->DBEdit2, &QLineEdit::returnPressed, this, &TForm_goodsList::nameEntered);
    connect(ui->DBComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TForm_goodsList::classEntered);
    next(ui->DBEdit3, ui->DBComboBox2);
    next(ui->DBComboBox2, ui->DBEdit4);
    next(ui->DBEdit4, ui->DBEdit5);
    // Without the right to see the purchase price, Enter goes from the retail price straight to
    // the member price.
    next(ui->DBEdit5, stock::MayViewPurchasePrice(CurrentSession()) ? static_cast<QWidget*>(ui->DBEdit6) : ui->DBEdit7);
    next(ui->DBEdit6, ui->DBEdit7);
    next(ui->DBEdit7, ui->DBEdit8);
    // The bar code field is not reached by Enter from another field; Enter in it joins the chain
    // at the wholesale price, whose own Enter leads on to the description.
    next(ui->DBEdit9, ui->DBEdit8);
    connect(ui->DBEdit8, &QLineEdit::returnPressed, this, [this] {
        if (!m_mode->editing())
            return;
        // The page is brought forward first, so that the memo is visible when it takes the focus.
        ui->PageControl1->setCurrentWidget(ui->TabSheet2);
        ui->DBMemo1->setFocus();
    });

    // Loading comes last, when the editors, m_mode and the connections exist. If it fails,
    // guarded() reports a failure and the window is still built.
    guarded([this] { FormShow(); });
}

TForm_goodsList::~TForm_goodsList() { delete ui; }

void TForm_goodsList::FormShow()
{
    // The tree is filled first and starts at its root, which agrees with the list of all goods
    // opened next.
    loadDirectories();
    openList(stock::AllGoods());
}

// ---- the list -------------------------------------------------------------------------------------

qint64 TForm_goodsList::currentId() const
{
    // 0 stands for "no current row", and callers test for it before they use the result as a key.
    const QModelIndex index = ui->DBGrid1->currentIndex();
    return index.isValid() ? m_model->key(index.row()).toLongLong() : 0;
}

// Replaces the list's query and puts it back into catalogue order, so the sort arrow is hidden. A
// selectId that is 0 or not among the rows leads to row 0; in an empty list selectRow() then just
// clears the editors. The filter must be stored here, together with the query, because the label
// printing and the stock sync read it later.
void TForm_goodsList::openList(const stock::CatalogueFilter& filter, qint64 selectId)
{
    m_filter = filter;
    m_model->setQuery(filter.fromWhere, filter.params, QString::fromUtf16(stock::CatalogueKey),
                      QString::fromUtf16(stock::CatalogueOrder));
    ui->DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
    selectRow(selectId ? std::max(m_model->rowOfKey(selectId), 0) : 0);
}

// Reads the list again and decides where the cursor goes. With a selectId the item's own row is
// used, wherever it now stands. Without one, as after a deletion, fallbackRow is used, limited to
// the end: deleting row 9 of rows 0 to 9 leaves nine rows, and min(9, 8) selects row 8. An emptied
// list gives -1, which selects nothing.
void TForm_goodsList::reloadList(qint64 selectId, int fallbackRow)
{
    m_model->reload();
    int row = selectId ? m_model->rowOfKey(selectId) : -1;
    if (row < 0 && selectId) {
        // A new item outside the current search or class: show it among all goods.
        openList(stock::AllGoods(), selectId);
        return;
    }
    if (row < 0)
        row = std::min(fallbackRow, m_model->rowCount() - 1);
    selectRow(row);
}

// The editors and the status are refreshed here directly, because currentRowChanged stays silent
// when the row was already current or when there is no row to go to.
void TForm_goodsList::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        ShowRow(ui->DBGrid1, row);
    showCurrentRow();
    updateStatus();
}

void TForm_goodsList::sortByTitle(int column)
{
    guarded([&] {
        // Sorting moves the rows, so the item is remembered by key and looked up again afterwards.
        // Its old row number would point to some other item.
        const qint64 id = currentId();
        m_model->sortByColumn(column);
        ui->DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
        // The direction is read back from the model's sort text, so the arrow shows the order
        // really in use: a text ending in "DESC" gives the descending arrow, anything else the
        // ascending one.
        ui->DBGrid1->horizontalHeader()->setSortIndicator(
            column, m_model->sortText().endsWith(u"DESC"_s) ? Qt::DescendingOrder : Qt::AscendingOrder);
        PlaceAfterSort(ui->DBGrid1, m_model, id ? QVariant(id) : QVariant(), [this](int row) { selectRow(row); });
    });
}

void TForm_goodsList::updateStatus()
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    ShowRecordCount(ui->StatusPanel0, m_model);
    // Rows count from 0 but are shown from 1, so the first row reads as 1 and 0 means that no row
    // is current.
    ui->StatusPanel1->setText(CurrentRowText(index.isValid() ? index.row() + 1 : 0));
}

void TForm_goodsList::clearEditors()
{
    // Emptying DBEdit1 also empties the picture area, through its textChanged connection.
    for (QLineEdit* e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7,
                         ui->DBEdit8, ui->DBEdit9, ui->suiDBEdit2})
        e->clear();
    ui->DBComboBox1->setEditText(QString());
    ui->DBComboBox2->setEditText(QString());
    ui->DBMemo1->clear();
}

void TForm_goodsList::showCurrentRow()
{
    // m_mode is tested as well because the list is connected earlier in the constructor than
    // m_mode is created.
    if (m_mode && m_mode->editing())
        return; // the editors hold the record being entered
    guarded([this] {
        const qint64 id = currentId();
        // No item comes back when there is no current row or when the record can no longer be
        // read. The editors are cleared before that is tested, so the values of the previous row
        // do not stay on show.
        const std::optional<stock::GoodsItem> item
            = id ? stock::ReadGoodsItem(MainDb(), CurrentSession(), id) : std::nullopt;
        clearEditors();
        m_pictureAddress.clear();
        // The closing slash makes the folder itself the base for relative names. With a base of
        // /a/tpl the name p.jpg would resolve to /a/p.jpg; with /a/tpl/ it resolves to
        // /a/tpl/p.jpg.
        html::SetBoundedHtml(ui->CppWebBrowser1, item ? stock::GoodsHtml(MainDb(), id) : QString(),
                             QUrl::fromLocalFile(html::TemplateFolder() + u'/'), DescriptionNotShownText);
        if (!item)
            return;
        ui->DBEdit1->setText(item->code);
        ui->DBEdit2->setText(item->name);
        ui->DBComboBox1->setEditText(item->goodsClass);
        ui->DBEdit3->setText(item->size);
        ui->DBComboBox2->setEditText(item->unit);
        ui->DBEdit4->setText(QString::number(item->warnStock));
        ui->DBEdit5->setText(item->retailPrice.toString());
        if (item->purchasePrice)
            ui->DBEdit6->setText(item->purchasePrice->toString());
        ui->DBEdit7->setText(item->memberPrice.toString());
        ui->DBEdit8->setText(item->wholesalePrice.toString());
        ui->DBEdit9->setText(item->barcode);
        ui->DBMemo1->setPlainText(item->description);
        ui->suiDBEdit2->setText(item->pictureAddress);
        // Kept as the stored value, against which pictureAddressEdited() detects a change and to
        // which it returns after a refusal.
        m_pictureAddress = item->pictureAddress;
    });
}

void TForm_goodsList::loadDirectories()
{
    // The selected class is remembered by its text, because clear() deletes the nodes and leaves
    // this pointer unusable.
    const QTreeWidgetItem* current = ui->TreeView1->currentItem();
    const QString currentClass = current && current->parent() ? current->text(0) : QString();
    ui->TreeView1->clear();
    auto* root = new QTreeWidgetItem(ui->TreeView1, {AllClassesNode});
    // The root is chosen unless the earlier class turns up again, as after its deletion. Setting
    // the current node does not open a class: that happens on a click, so the list keeps its
    // filter.
    QTreeWidgetItem* select = root;
    QStringList classes;
    for (const DirectoryEntry& e : DirectoryEntries(MainDb(), GoodsClassDirectory())) {
        auto* node = new QTreeWidgetItem(root, {e.name});
        // The key is kept on the node for deleteClassFromTree(), which deletes by key and not by
        // name.
        node->setData(0, Qt::UserRole, e.id);
        classes.append(e.name);
        if (e.name == currentClass)
            select = node;
    }
    ui->TreeView1->expandAll();
    ui->TreeView1->setCurrentItem(select);
    replaceItems(ui->DBComboBox1, classes);
    replaceItems(ui->DBComboBox2, stock::OfferedUnits(MainDb()));
}

// ---- search, class tree, 库存同步 ----------------------------------------------------------------------

void TForm_goodsList::SpeedButton1Click()
{
    guarded([this] {
        // An index below 0 means that no mode was chosen yet, and the search then runs as the
        // fuzzy one.
        const QString mode = ui->ComboBox1->currentIndex() < 0 ? QString::fromUtf16(stock::FuzzySearchCaption)
                                                               : ui->ComboBox1->currentText();
        stock::CatalogueFilter filter;
        // Only the search text is judged inside this try. A refused text is cleared for a new
        // entry, while a failure of the query in openList() leaves it in place. The rethrow lets
        // guarded() handle the error.
        try {
            filter = stock::SearchGoods(mode, ui->Edit_Find->text());
        } catch (const AppError&) {
            ui->Edit_Find->clear();
            ui->Edit_Find->setFocus();
            throw;
        }
        openList(filter);
        ui->Edit_Find->setFocus();
        if (m_model->totalCount() == 0)
            Msg::info(u"无此记录，请重新输入！"_s);
    });
}

void TForm_goodsList::suitempComboBox1Change()
{
    // "Show all" needs no search text and acts at once. The other modes just move the focus to the
    // search field and wait for Enter or the button.
    if (ui->ComboBox1->currentText() == QString::fromUtf16(stock::ShowAllCaption))
        guarded([this] { openList(stock::AllGoods()); });
    ui->Edit_Find->setFocus();
}

void TForm_goodsList::TreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    guarded([&] { openList(node->parent() ? stock::GoodsOfClass(node->text(0)) : stock::AllGoods()); });
}

void TForm_goodsList::addClassFromTree()
{
    guarded([this] {
        // The right is checked before the question, so that nobody types a name that would then be
        // refused.
        RequireRight(CurrentSession(), rights::DirectoryEdit);
        const std::optional<QString> name = Msg::inputText(u"增加分类"_s, u"商品类别："_s);
        if (!name)
            return;
        AddDirectoryName(MainDb(), CurrentSession(), GoodsClassDirectory(), *name);
        loadDirectories();
    });
}

void TForm_goodsList::deleteClassFromTree()
{
    guarded([this] {
        RequireRight(CurrentSession(), rights::DirectoryEdit);
        const QTreeWidgetItem* node = ui->TreeView1->currentItem();
        // The menu disables this action on the root, but the test is repeated because the current
        // node may be absent or may be the root when the action runs.
        if (!node || !node->parent())
            return; // "全部" is no class
        if (!Msg::confirmDestructive(u"确定删除吗？"_s))
            return;
        DeleteDirectoryName(MainDb(), CurrentSession(), GoodsClassDirectory(),
                            node->data(0, Qt::UserRole).toLongLong());
        // Rebuilding the tree deletes the node used above, so this has to come after its key has
        // been read.
        loadDirectories();
    });
}

void TForm_goodsList::SpeedButton9Click()
{
    guarded([this] {
        RequireRight(CurrentSession(), rights::DirectoryEdit);
        if (!Msg::confirmDestructive(u"“同步库存”将用货品目录信息纠正（更新）库存产品信息；确定？"_s))
            return;
        // The bar's length comes from the list's total and the sync gets the list's filter.
        // openList() sets the query and the filter together, which keeps the two in step. After a
        // search, only the goods found are passed on for syncing.
        ProgressRun progress(this, m_model->totalCount());
        stock::SyncStockFromCatalogue(MainDb(), CurrentSession(), m_filter, [&] { progress.step(); });
    });
}

// ---- the editor -------------------------------------------------------------------------------------

void TForm_goodsList::focusField(GoodsField field)
{
    // Each field needs a case below. A value without one would leave w null, and the setFocus() at
    // the end would use it.
    QWidget* w = nullptr;
    switch (field) {
    case GoodsField::Code: w = ui->DBEdit1; break;
    case GoodsField::Name: w = ui->DBEdit2; break;
    case GoodsField::Class: w = ui->DBComboBox1; break;
    case GoodsField::Size: w = ui->DBEdit3; break;
    case GoodsField::Unit: w = ui->DBComboBox2; break;
    case GoodsField::WarnStock: w = ui->DBEdit4; break;
    case GoodsField::RetailPrice: w = ui->DBEdit5; break;
    case GoodsField::PurchasePrice: w = ui->DBEdit6; break;
    case GoodsField::MemberPrice: w = ui->DBEdit7; break;
    case GoodsField::WholesalePrice: w = ui->DBEdit8; break;
    case GoodsField::Barcode: w = ui->DBEdit9; break;
    case GoodsField::Description: w = ui->DBMemo1; break;
    }
    // The description has a page of its own. The page is switched before the focus is set, so the
    // field in question can be seen.
    ui->PageControl1->setCurrentWidget(field == GoodsField::Description ? ui->TabSheet2 : ui->TabSheet1);
    w->setFocus();
}

void TForm_goodsList::startAdding()
{
    // Approval of a new class holds for one record only, so it is dropped here and in
    // startChanging().
    m_editId = 0;
    m_approvedClass.clear();
    clearEditors();
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->DBEdit1->setFocus();
}

void TForm_goodsList::startChanging()
{
    const qint64 id = currentId();
    if (!id)
        throw AppError(u"没有可以修改的记录！"_s);
    // This refreshes the editors only as long as editing() is still false, because
    // showCurrentRow() leaves them alone during an edit.
    showCurrentRow(); // the row as it stands now
    // The key is fixed now and used by saveRecord(), so the save does not depend on which row is
    // current later.
    m_editId = id;
    m_approvedClass.clear();
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->DBEdit1->setFocus();
}

bool TForm_goodsList::confirmClass()
{
    return Msg::askOkCancel(u"不存在该商品类别,是否将该商品类别存入商品分类目录?"_s, u"Quorvel"_s);
}

// Turns the editors into a GoodsItem, checks it and writes it. Nothing is written until each check
// has passed, and a refusal by a field rule puts the focus on that field before the error travels
// on to the caller. The picture address is not collected here; pictureAddressEdited() writes it
// separately.
void TForm_goodsList::saveRecord(RecordMode::Mode mode)
{
    stock::GoodsItem item;
    item.id = mode == RecordMode::Changing ? m_editId : 0;
    item.code = ui->DBEdit1->text();
    item.name = ui->DBEdit2->text();
    item.goodsClass = ui->DBComboBox1->currentText();
    item.size = ui->DBEdit3->text();
    item.unit = ui->DBComboBox2->currentText();
    item.barcode = ui->DBEdit9->text();
    item.description = ui->DBMemo1->toPlainText();
    try {
        // Every check that needs no answer comes before the question about the class.
        stock::CheckGoodsCode(MainDb(), item.code, item.id);
        stock::CheckGoodsName(item.name);
        item.warnStock = stock::ParseWarnStockText(ui->DBEdit4->text());
        item.retailPrice = stock::ParsePriceText(GoodsField::RetailPrice, ui->DBEdit5->text());
        // Without the right the price is left unset instead of being read from the hidden field,
        // so the save can tell "not given" from a typed amount.
        if (stock::MayViewPurchasePrice(CurrentSession()))
            item.purchasePrice = stock::ParsePriceText(GoodsField::PurchasePrice, ui->DBEdit6->text());
        item.memberPrice = stock::ParsePriceText(GoodsField::MemberPrice, ui->DBEdit7->text());
        item.wholesalePrice = stock::ParsePriceText(GoodsField::WholesalePrice, ui->DBEdit8->text());

        bool addClass = false;
        if (stock::ClassMissing(MainDb(), item.goodsClass)) {
            // No second question comes if classEntered() already got an OK for this name. Approve
            // "Toys" and save "toys", and it goes through; change it to "Tools" and the question
            // is asked again, as it is when the field was left without Enter.
            if (!sameName(m_approvedClass, item.goodsClass) && !confirmClass())
                throw stock::GoodsRefused(GoodsField::Class, u"请重新选择该商品类别！"_s);
            addClass = true;
        }
        // The key is only stored here. The list is reloaded in afterModeChange(), once the mode is
        // back to browsing, because showCurrentRow() does nothing while a record is being edited.
        m_savedId = stock::SaveGoodsItem(MainDb(), CurrentSession(), item, addClass);
    } catch (const stock::GoodsRefused& e) {
        focusField(e.field());
        throw;
    }
    m_showChangedMessage = mode == RecordMode::Changing;
}

void TForm_goodsList::afterModeChange(RecordMode::Mode mode)
{
    // A new item has no row yet to hold the picture's web address.
    ui->suiDBEdit2->setReadOnly(mode == RecordMode::Adding || !HasRight(CurrentSession(), rights::DirectoryEdit));
    // m_savedId is 0 unless a save has just succeeded, so an abandoned edit stops here.
    if (mode != RecordMode::Browse || !m_savedId)
        return;
    // Taking the values and resetting them in one step makes each save count once; a later return
    // to browsing does not reload the list again.
    const qint64 id = std::exchange(m_savedId, 0);
    const bool changed = std::exchange(m_showChangedMessage, false);
    const QModelIndex index = ui->DBGrid1->currentIndex();
    guarded([&] {
        loadDirectories(); // a class or unit may have been added
        reloadList(id, index.isValid() ? index.row() : 0);
    });
    (changed ? ui->BitBtn2 : ui->BitBtn1)->setFocus();
    if (changed)
        Msg::info(u"商品信息修改完毕！"_s);
}

void TForm_goodsList::deleteRecord()
{
    const qint64 id = currentId();
    if (!id)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // The row number is taken before the item goes. After the reload it belongs to the item that
    // followed: delete row 4, and the former row 5 is selected.
    const int row = ui->DBGrid1->currentIndex().row();
    stock::DeleteGoodsItem(MainDb(), CurrentSession(), id);
    reloadList(0, row);
}

void TForm_goodsList::codeEntered()
{
    if (!m_mode->editing())
        return;
    // Checks the code as soon as Enter is pressed, with the same key as saveRecord() passes: the
    // edited item's when changing, 0 when adding. saveRecord() repeats the check because the field
    // can also be left with the mouse or Tab.
    guarded([this] {
        try {
            stock::CheckGoodsCode(MainDb(), ui->DBEdit1->text(), m_mode->mode() == RecordMode::Changing ? m_editId : 0);
        } catch (const stock::GoodsRefused& e) {
            focusField(e.field());
            throw;
        }
        ui->DBEdit2->setFocus();
    });
}

void TForm_goodsList::nameEntered()
{
    if (!m_mode->editing())
        return;
    // An early check like the one for the code. A refused name keeps the focus in its field; an
    // accepted one moves on to the class.
    guarded([this] {
        try {
            stock::CheckGoodsName(ui->DBEdit2->text());
        } catch (const stock::GoodsRefused& e) {
            focusField(e.field());
            throw;
        }
        ui->DBComboBox1->setFocus();
    });
}

void TForm_goodsList::classEntered()
{
    if (!m_mode->editing())
        return;
    guarded([this] {
        const QString goodsClass = ui->DBComboBox1->currentText();
        // Asks once for each new name. An approved name is remembered, so pressing Enter here
        // again, or saving, does not repeat the question.
        if (stock::ClassMissing(MainDb(), goodsClass) && !sameName(m_approvedClass, goodsClass)) {
            // The class is written with the item, when it is saved.
            if (!confirmClass()) {
                ui->DBComboBox1->setFocus();
                throw AppError(u"请重新选择该商品类别！"_s);
            }
            m_approvedClass = goodsClass;
        }
        ui->DBEdit3->setFocus();
    });
}

// ---- bar-code labels and exports -----------------------------------------------------------------------

void TForm_goodsList::printLabels(const QString& templateFile, const report::DataSource& rows)
{
    TemplateDocument labels;
    labels.templateFile = templateFile;
    labels.rows = rows;
    // The holder lives on the stack and is destroyed when this method returns, before its parent
    // could delete it.
    TForm_PackageBill holder(this);
    holder.Print(1, labels);
}

void TForm_goodsList::printListLabels()
{
    guarded([this] {
        if (m_model->totalCount() == 0)
            return;
        const QString file = stock::LabelTemplateFile(MainDb());
        if (!QFileInfo::exists(ReportFilePath(file)))
            return; // a shop that removed the template prints no labels
        // The rows are read with m_filter, so the labels cover what the current search or class
        // selects and not just the current row.
        printLabels(file, stock::ListLabelRows(MainDb(), m_filter));
    });
}

void TForm_goodsList::printItemLabels()
{
    guarded([this] {
        const qint64 id = currentId();
        if (!id)
            return;
        // Cancelling returns no text and ends the printing. A plain OK prints one label, from the
        // preset "1".
        const std::optional<QString> typed = Msg::inputText(u"输入打印数目"_s, u"请输入要打印的数目： "_s, u"1"_s);
        if (!typed)
            return;
        const int count = stock::ParseLabelCount(*typed);
        const QString file = stock::LabelTemplateFile(MainDb());
        // The template is looked for before WriteItemLabelRows() is called, so no label rows are
        // prepared when there is nothing to print them with.
        if (!QFileInfo::exists(ReportFilePath(file)))
            return;
        printLabels(file, stock::WriteItemLabelRows(MainDb(), id, count));
    });
}

void TForm_goodsList::exportExcel()
{
    guarded([this] {
        // The rows come from the list's model and not from a query of their own, so the export
        // follows what the list was opened with. The HTML export below works the same way.
        const auto rows = listexport::ModelRows(*m_model);
        listexport::RunExcelExport(this, listexport::ListWindow::GoodsCatalogue, *rows);
    });
}

void TForm_goodsList::exportHtml()
{
    guarded([this] {
        const auto rows = listexport::ModelRows(*m_model);
        listexport::RunHtmlTableExport(this, listexport::ListWindow::GoodsCatalogue, *rows);
    });
}

// ---- pictures ----------------------------------------------------------------------------------------

void TForm_goodsList::clearPicture()
{
    // The path is emptied together with the image, so saving or enlarging does not act on the
    // picture of an earlier row.
    ui->Image1->clear();
    ui->Image1->setText(u"无图片"_s);
    CurrentPicturePath.clear();
}

void TForm_goodsList::showFirstPicture()
{
    guarded([this] {
        clearPicture();
        // Set before the query, so that if reading the rows fails there is no current picture and
        // deletePicture() refuses to act.
        m_picture = -1;
        m_pictures = stock::PictureRows(MainDb(), ui->DBEdit1->text());
        if (!m_pictures.isEmpty())
            showPicture(0);
    });
}

void TForm_goodsList::showPicture(int index)
{
    if (index < 0 || index >= m_pictures.size())
        return;
    // The position and path are set before the file is read. A picture that cannot be shown can
    // thus still be stepped past or deleted.
    m_picture = index;
    CurrentPicturePath = m_pictures[index].path;
    const stock::PictureFile file = stock::ReadPictureFile(CurrentPicturePath);
    if (file.missing)
        return; // a file moved away or named on another machine: the area keeps what it showed
    if (!file.error.isEmpty()) {
        // Said in the picture's place: a box at every move through the list would be in the way.
        ui->Image1->clear();
        ui->Image1->setText(file.error);
        return;
    }
    ui->Image1->setPixmap(QPixmap::fromImage(file.image));
}

void TForm_goodsList::movePicture(PictureStep step)
{
    if (m_pictures.isEmpty())
        return;
    // Steps stop at the ends instead of wrapping. With five pictures last is 4: Next at 4 gives
    // min(4, 5) = 4, and Previous at 0 gives max(0, -1) = 0.
    const int last = int(m_pictures.size()) - 1;
    switch (step) {
    case PictureStep::First: showPicture(0); break;
    case PictureStep::Previous: showPicture(std::max(0, m_picture - 1)); break;
    case PictureStep::Next: showPicture(std::min(last, m_picture + 1)); break;
    case PictureStep::Last: showPicture(last); break;
    }
}

void TForm_goodsList::importPicture()
{
    if (m_mode->editing())
        return;
    guarded([this] {
        RequireRight(CurrentSession(), rights::DirectoryEdit);
        try {
            // A picture is tied to the code, so the code has to be valid for the current row
            // first. The exact reason is shown at once, and the error thrown next says that the
            // import was refused.
            stock::CheckGoodsCode(MainDb(), ui->DBEdit1->text(), currentId());
        } catch (const AppError& e) {
            Msg::info(e.message());
            ui->DBEdit1->setFocus();
            throw AppError(u"无效商品编号，不能导入相关图片！"_s);
        }
        const QString path = Msg::openFileName(u"导入图片"_s, {}, QString::fromUtf16(PictureFileFilter));
        if (path.isEmpty())
            return;
        // The file is read on trial before the row is added, so a file that is absent or
        // unreadable leaves no picture row behind.
        const stock::PictureFile file = stock::ReadPictureFile(path);
        if (file.missing)
            throw AppError(u"图片文件不存在：%1"_s.arg(path));
        if (!file.error.isEmpty())
            throw AppError(file.error);
        const QString code = ui->DBEdit1->text();
        const qint64 id = stock::AddPictureRow(MainDb(), CurrentSession(), code, path);
        // The rows are read again and the new one is found by its key, because its place in their
        // order is not assumed. It becomes the current picture.
        m_pictures = stock::PictureRows(MainDb(), code);
        for (int i = 0; i < m_pictures.size(); ++i)
            if (m_pictures[i].id == id)
                showPicture(i);
    });
}

void TForm_goodsList::deletePicture()
{
    guarded([this] {
        // Rejects -1, which means no picture, and any position outside the loaded rows before it
        // is used as an index below.
        if (m_picture < 0 || m_picture >= m_pictures.size()) {
            Msg::info(u"当前图片不存在！"_s);
            return;
        }
        RequireRight(CurrentSession(), rights::DirectoryEdit);
        if (!Msg::confirmDestructive(u"确定删除当前图片吗？"_s))
            return;
        stock::DeletePictureRow(MainDb(), CurrentSession(), m_pictures[m_picture].id);
        // Reloads the rows and starts again at the first picture, or shows the "no picture" text
        // if that was the last one.
        showFirstPicture();
    });
}

void TForm_goodsList::savePictureAs() { SavePictureCopy(CurrentPicturePath); }

void TForm_goodsList::enlargePicture() { EnlargePicture(this, CurrentPicturePath); }

void TForm_goodsList::pictureAddressEdited()
{
    const qint64 id = currentId();
    const QString address = ui->suiDBEdit2->text();
    // An unchanged text is skipped, so merely passing through the field writes nothing. While
    // adding, the current row is some other item, which must not receive the address.
    if (!id || m_mode->mode() == RecordMode::Adding || address == m_pictureAddress)
        return;
    guarded([&] {
        try {
            stock::SetPictureAddress(MainDb(), CurrentSession(), id, address);
        } catch (const AppError&) {
            // Puts the stored address back, so the field does not show a value that was refused.
            // setText() does not emit editingFinished, so this does not start the handler again.
            ui->suiDBEdit2->setText(m_pictureAddress);
            throw;
        }
        m_pictureAddress = address;
    });
}

// ---- HTML description --------------------------------------------------------------------------------

void TForm_goodsList::previewHtml()
{
    guarded([this] {
        const qint64 id = currentId();
        // Without a current row an empty description is written and opened.
        OpenOwnFile(stock::WriteHtmlPreview(id ? stock::GoodsHtml(MainDb(), id) : QString()));
    });
}

void TForm_goodsList::editHtml()
{
    const qint64 id = currentId();
    if (!id || m_mode->editing())
        return;
    guarded([&] {
        const std::optional<stock::GoodsItem> item = stock::ReadGoodsItem(MainDb(), CurrentSession(), id);
        if (!item)
            return;
        // The stored description is written out first, so that the editor opened next starts from
        // this item and not from one previewed earlier.
        stock::WriteHtmlPreview(stock::GoodsHtml(MainDb(), id));
        const int row = ui->DBGrid1->currentIndex().row();
        EditHtmlDescription(this, item->code);
        // Selecting the item by its key makes showCurrentRow() read it again, which brings the
        // edited description into the preview.
        reloadList(id, row);
    });
}

void TForm_goodsList::copyHtmlSource()
{
    guarded([this] {
        const qint64 id = currentId();
        if (!id)
            return;
        // Copies the stored source in full, even where the preview shows only the notice that the
        // description is too large.
        QGuiApplication::clipboard()->setText(stock::GoodsHtml(MainDb(), id));
    });
}

bool TForm_goodsList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonDblClick) {
        enlargePicture();
        // The double click is used up here; other events go on to the base class, and the label
        // keeps handling them itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
