/*
 * Shows a stats::RankingList in a grid and lets the user re-rank, print or export it. A settled
 * month or a chosen order button ends in CSpinEdit1Change of the base class, which checks the
 * month and calls draw; draw takes the list from the subclass's run and hands it to the model
 * through showList. The model keeps that list until the next one replaces it, and printing and
 * exporting read it from there instead of running the ranking again.
 */
#include "reports/StatRankingWidget.h"
#include "ui_StatRankingWidget.h"

#include "common/Guard.h"
#include "reports/ListExportUi.h"
#include "reports/StatChartWidget.h"
#include "reports/TForm_rankingReport.h"

#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

void RankingTableModel::setList(stats::RankingList list, int limeColumn)
{
    beginResetModel();
    m_list = std::move(list);
    m_lime = limeColumn;
    endResetModel();
}

int RankingTableModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent gets 0 here and in columnCount.
    return parent.isValid() ? 0 : int(m_list.count);
}

int RankingTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list.titles.size());
}

QVariant RankingTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.count)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // May read the database while the grid paints: a customer list fetches 姓名 and 积分 in blocks
        // of 64 rows when one of them is first asked for, so row 70 brings in rows 64 to 127.
        return m_list.value(index.row(), index.column());
    case Qt::ForegroundRole:
        return index.column() == 0 ? QVariant(QColor(Qt::red)) : QVariant();
    case Qt::FontRole:
        if (index.column() == 0) {
            QFont f;
            f.setPixelSize(13);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        // A lime column of -1, the value before the first list, matches no column and leaves every
        // cell white.
        return QColor(index.column() == m_lime ? QColor(0x00, 0xFF, 0x00) : QColor(Qt::white));
    default:
        return {};
    }
}

QVariant RankingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_list.titles.value(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == listexport::CellKindRole && m_list.moneyColumns.contains(section))
        return int(report::CellKind::Money);
    return {};
}

StatRankingWidget::StatRankingWidget(const QString& name, const QString& caption, const QList<Order>& orderButtons,
                                     const QList<int>& widths, listexport::ListWindow exportWindow, QWidget* parent)
    : StatMonthWidget(parent), ui(new Ui::StatRankingWidget), m_model(new RankingTableModel(this)), m_orders(orderButtons),
      m_widths(widths), m_exportWindow(exportWindow)
{
    ui->setupUi(this);
    setObjectName(name);
    setWindowTitle(caption);
    Panel1 = ui->Panel1;
    DBGrid1 = ui->DBGrid1;
    // Needs the field that setupUi creates. The field gets its range and value before its signal
    // is connected, so no draw reaches the pure virtual run during construction.
    attachMonthField(ui->CSpinEdit1);
    QPalette p = ui->Panel1Frame->palette();
    p.setColor(QPalette::Window, QColor(0xE7, 0xE7, 0xE7));
    ui->Panel1Frame->setPalette(p);
    for (const Order& o : orderButtons) {
        auto* b = new QRadioButton(o.caption, ui->GroupBox1);
        b->setObjectName(o.objectName);
        ui->OrderLayout->addWidget(b);
        // Appended in the order of m_orders: a button's position here is also the index into
        // m_orders and the order number passed to run.
        orders << b;
    }
    DrawOnChoice(orders, this, [this] { CSpinEdit1Change(); });

    DBGrid1->setModel(m_model);
    QPalette grid = DBGrid1->palette();
    grid.setColor(QPalette::Button, QColor(0xC6, 0xD3, 0xEF));
    DBGrid1->horizontalHeader()->setPalette(grid);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    PopupMenu1->addAction(u"打印"_s, this, [this] { printList(); });
    PopupMenu1->addAction(u"输出到【Excel】"_s, this, [this] { exportList(false); });
    PopupMenu1->addAction(u"输出到【Html】"_s, this, [this] { exportList(true); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
}

StatRankingWidget::~StatRankingWidget() { delete ui; }

int StatRankingWidget::chosenOrder() const
{
    for (qsizetype i = 0; i < orders.size(); ++i)
        if (orders[i]->isChecked())
            return int(i);
    // With no button checked, the first order counts as chosen.
    return 0;
}

QString StatRankingWidget::currentKey() const
{
    const int row = DBGrid1->currentIndex().row();
    return m_model->list().key(row);
}

void StatRankingWidget::draw(int month)
{
    Panel1->setText(title(month));
    const int order = chosenOrder();
    m_lastMonth = month;
    showList(run(month, order), {});
    DBGrid1->setFocus();
}

void StatRankingWidget::showList(stats::RankingList list, const QString& key)
{
    // An empty key, or one the new list no longer holds, selects the first row. The search has to
    // come before the list is moved into the model.
    qsizetype row = 0;
    if (!key.isEmpty())
        for (qsizetype r = 0; r < list.count; ++r)
            if (list.key(r) == key) {
                row = r;
                break;
            }
    // Taken before setList, since the model has columns from then on. Widths can't be set until
    // columns exist, and later lists leave them alone, so a width the user dragged is not
    // overwritten here; an entry of 0 or less keeps the default.
    const bool firstList = m_model->columnCount() == 0;
    m_model->setList(std::move(list), m_orders.value(chosenOrder()).measureColumn);
    if (firstList)
        for (qsizetype c = 0; c < m_widths.size(); ++c)
            if (m_widths[c] > 0)
                DBGrid1->setColumnWidth(int(c), m_widths[c]);
    if (m_model->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_model->index(int(row), 0));
}

void StatRankingWidget::exportList(bool html)
{
    guarded([&] {
        auto rows = listexport::ItemModelRows(*m_model);
        listexport::ListExportOptions options;
        // The title of the last run, not the month field: after a refused month the field shows a
        // month that the list does not. In May, choosing 8 leaves 8 in the field above the list of
        // month 5.
        options.namePart = Panel1->text();
        if (html)
            listexport::RunHtmlTableExport(this, m_exportWindow, *rows, options);
        else
            listexport::RunExcelExport(this, m_exportWindow, *rows, options);
    });
}

void StatRankingWidget::printList()
{
    guarded([&] {
        TForm_rankingReport report(m_model->list(), Panel1->text(), this);
        report.Preview();
    });
}
