#include "admin/TForm_database.h"
#include "ui_TForm_database.h"

#include "common/FormUi.h"

#include "admin/TableBrowser.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "reports/ListExport.h"
#include "reports/ListExportUi.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

TForm_database::TForm_database(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_database), m_model(new admin::TableBrowserModel(this))
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    for (const admin::BrowserEntry& entry : admin::BrowserEntries())
        ui->ListView1->addItem(new QListWidgetItem(icon, entry.caption));
    ui->suiComboBox2->setCurrentIndex(0);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    ui->DBGrid1->setStyleSheet(u"QTableView { selection-background-color: navy; selection-color: white; }"_s);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(ui->DBGrid1->fontMetrics().height() + 6);
    ui->DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(ui->ListView1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ListView1Click(ui->ListView1->row(item)); });
    connect(ui->suiButton2, &QPushButton::clicked, this, &TForm_database::suiButton2Click);
    connect(ui->suiButton3, &QPushButton::clicked, this, &TForm_database::suiButton3Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_database::exportAllFields);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_database::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_database::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_database::BitBtn3Click);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm_database::titleClicked);
    // Choosing a column moves on to the value; Enter in the value moves on to the button.
    connect(ui->suiComboBox1, &QComboBox::activated, this, [this] { ui->suiEdit1->setFocus(); });
    connect(ui->suiEdit1, &QLineEdit::returnPressed, this, [this] { ui->suiButton2->setFocus(); });
    // The model refuses a value while the grid's editor hands it over: told once control is back.
    connect(m_model, &admin::TableBrowserModel::refused, this, [](const QString& text) { Msg::info(text); },
            Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TForm_database::showCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TForm_database::showCount);

    showTableGrid();
    FormShow();
}

TForm_database::~TForm_database()
{
    // The window going is the last moment the operator's edits can be written.
    if (m_model->hasPending())
        writePending();
    dropFreeQuery();
    delete ui;
}

void TForm_database::FormShow()
{
    m_currentTable = u"交易"_s;
    // The list shows where the grid is: on the entry of the table it opens with.
    for (int i = 0; i < admin::BrowserEntries().size(); ++i)
        if (admin::BrowserEntries()[i].table == m_currentTable)
            ui->ListView1->setCurrentRow(i);
    guarded([this] { m_model->openTable(m_currentTable); });
    fillFieldList();
    sizeColumns();
    showCount();
}

void TForm_database::exportAllFields()
{
    // What the grid shows: a free query's result as it is sorted, or every column of the opened rows
    // read again in the grid's order (edits written first, so the file holds what the grid shows).
    if (m_freeQuery) {
        listexport::RunExcelExport(this, listexport::ListWindow::TableBrowser, *listexport::ItemModelRows(*m_freeQueryView));
        return;
    }
    if (!writePending())
        return;
    guarded([this] {
        QVariantList params;
        const QString select = m_model->exportSelect(&params);
        const auto rows = listexport::QueryRows(admin::BrowsedDb(m_currentTable), select, params, m_currentTable);
        listexport::RunExcelExport(this, listexport::ListWindow::TableBrowser, *rows);
    });
}

void TForm_database::closeEvent(QCloseEvent* event)
{
    if (!writePending()) {
        event->ignore(); // the edits stay in the grid, to be corrected or dropped
        return;
    }
    QWidget::closeEvent(event);
}

void TForm_database::hideEvent(QHideEvent* event)
{
    if (m_model->hasPending())
        writePending();
    QWidget::hideEvent(event);
}

bool TForm_database::writePending()
{
    return guarded([this] { m_model->writePending(); });
}

void TForm_database::dropFreeQuery()
{
    if (!m_freeQuery)
        return;
    delete m_freeQueryView;
    delete m_freeQuery;
    m_freeQueryView = nullptr;
    m_freeQuery = nullptr;
}

void TForm_database::showTableGrid()
{
    if (ui->DBGrid1->model() == m_model)
        return;
    QItemSelectionModel* old = ui->DBGrid1->selectionModel();
    ui->DBGrid1->setModel(m_model);
    delete old; // a view does not delete the selection model it replaces
    dropFreeQuery();
    followGrid();
}

void TForm_database::followGrid()
{
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TForm_database::showCurrentRow);
    // A sort of a query's result moves the current row to another place without changing it.
    connect(ui->DBGrid1->model(), &QAbstractItemModel::layoutChanged, this, &TForm_database::showCurrentRow,
            Qt::UniqueConnection);
}

void TForm_database::fillFieldList()
{
    // The columns come from the schema, so an empty table offers its own columns too.
    ui->suiComboBox1->clear();
    ui->suiComboBox1->addItems(admin::SearchableColumns(m_currentTable));
    ui->suiComboBox1->setCurrentIndex(-1);
}

void TForm_database::sizeColumns()
{
    // Sized from the rows read so far, within reason: a memo must not push every other column away.
    ui->DBGrid1->resizeColumnsToContents();
    const int columns = ui->DBGrid1->model() ? ui->DBGrid1->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        ui->DBGrid1->setColumnWidth(c, qBound(60, ui->DBGrid1->columnWidth(c), 240));
}

void TForm_database::showCount()
{
    const int count = m_freeQuery ? m_freeQuery->rowCount() : m_model->totalCount();
    ui->StatusPanel0->setText(RecordCountText(count));
    showCurrentRow();
}

void TForm_database::showCurrentRow()
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    ui->StatusPanel1->setText(CurrentRowText(current.isValid() ? current.row() + 1 : 0));
}

void TForm_database::openEntry(int entry)
{
    const admin::BrowserEntry& e = admin::BrowserEntries().at(entry);
    showTableGrid();
    m_model->openTable(e.table, e.order);
    m_currentTable = e.table;
    fillFieldList();
    sizeColumns();
    showCount();
}

void TForm_database::ListView1Click(int entry)
{
    if (entry < 0 || entry >= admin::BrowserEntries().size() || !writePending())
        return;
    guarded([&] { openEntry(entry); });
}

void TForm_database::suiButton2Click()
{
    const QString value = ui->suiEdit1->text().trimmed();
    const QString column = ui->suiComboBox1->currentText();
    if (m_currentTable.isEmpty()) {
        Msg::info(u"请选择要查询的表!"_s);
        return;
    }
    if (column.isEmpty()) {
        Msg::info(u"请选择要查询的字段!"_s);
        ui->suiComboBox1->setFocus();
        return;
    }
    if (value.isEmpty()) {
        Msg::info(u"请选择要查询的值!"_s);
        ui->suiEdit1->setFocus();
        return;
    }
    if (!writePending())
        return;
    guarded([&] {
        if (m_model->table() != m_currentTable)
            m_model->openTable(m_currentTable);
        m_model->search(column,
                        ui->suiComboBox2->currentText() == u"包含"_s ? admin::SearchMode::Contains
                                                                     : admin::SearchMode::Equal,
                        value);
        showTableGrid();
        showCount();
    });
}

void TForm_database::suiButton3Click()
{
    const std::optional<QString> sql = Msg::inputText(QString::fromUtf16(StartupTitle), u"请输入SQL 语句："_s);
    if (!sql || sql->trimmed().isEmpty())
        return;
    if (!writePending())
        return;
    QAbstractItemModel* result = nullptr;
    // The window's events go on while a query runs on a data file: nothing of it may start another.
    setEnabled(false);
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    try {
        result = admin::RunFreeQuery(MainDb().settings().location(), *sql, this);
    } catch (const admin::FreeQueryRefused& e) {
        // Not the statement's fault: the operator is told what stopped it.
        Msg::info(e.message());
        return;
    } catch (const std::exception&) {
        Msg::info(u"您输入的SQL语句可能有误，操作失败！"_s);
        return;
    }
    // The result is only looked at: it is shown read-only, sorted in the grid by a title click.
    auto* view = new QSortFilterProxyModel(this);
    view->setSourceModel(result);
    QItemSelectionModel* old = ui->DBGrid1->selectionModel();
    ui->DBGrid1->setModel(view);
    delete old;
    if (m_freeQuery)
        dropFreeQuery();
    m_freeQuery = result;
    m_freeQueryView = view;
    m_freeQuerySortColumn = -1;
    followGrid();
    sizeColumns();
    showCount();
}

void TForm_database::BitBtn1Click()
{
    if (m_freeQuery || m_model->rowCount() == 0)
        return; // as always: the first row of an empty table is not added here
    const int row = m_model->appendRow();
    if (row < 0)
        return;
    int column = 0;
    while (column < m_model->columnCount() && !(m_model->flags(m_model->index(row, column)) & Qt::ItemIsEditable))
        ++column;
    const QModelIndex index = m_model->index(row, qMin(column, m_model->columnCount() - 1));
    ui->DBGrid1->setCurrentIndex(index);
    ui->DBGrid1->scrollTo(index);
    ui->DBGrid1->setFocus();
    ui->DBGrid1->edit(index);
}

void TForm_database::BitBtn2Click()
{
    if (m_freeQuery || m_model->rowCount() == 0)
        return;
    QModelIndex index = ui->DBGrid1->currentIndex();
    if (!index.isValid())
        index = m_model->index(0, 0);
    ui->DBGrid1->setCurrentIndex(index);
    ui->DBGrid1->setFocus();
    ui->DBGrid1->edit(index);
}

void TForm_database::BitBtn3Click()
{
    if (m_freeQuery || m_model->rowCount() == 0 || m_model->readOnly())
        return;
    if (Msg::confirmDestructive(u"确定删除吗？"_s)) {
        const QModelIndex current = ui->DBGrid1->currentIndex();
        m_model->deleteRow(current.isValid() ? current.row() : 0);
    }
    writePending();
    showCount();
}

void TForm_database::titleClicked(int column)
{
    if (m_freeQuery) {
        m_freeQueryOrder = m_freeQuerySortColumn == column && m_freeQueryOrder == Qt::AscendingOrder
                               ? Qt::DescendingOrder
                               : Qt::AscendingOrder;
        m_freeQuerySortColumn = column;
        m_freeQueryView->sort(column, m_freeQueryOrder);
        return;
    }
    if (!writePending())
        return;
    // The record the operator stands on stays current in its cell, found in the new order; the grid
    // stays where it is sideways, so that a second click on the same spot reverses the order.
    const QModelIndex current = ui->DBGrid1->currentIndex();
    const qint64 key = current.isValid() ? m_model->keyOf(current.row()) : 0;
    QScrollBar* sideways = ui->DBGrid1->horizontalScrollBar();
    const int x = sideways->value();
    guarded([&] {
        m_model->sortByColumn(column);
        const int row = key ? m_model->rowOfKey(key) : -1;
        const QModelIndex at = m_model->index(std::max(row, 0), current.isValid() ? current.column() : 0);
        ui->DBGrid1->setCurrentIndex(at);
        if (at.isValid())
            ui->DBGrid1->scrollTo(at);
    });
    sideways->setValue(x);
    showCount();
}
