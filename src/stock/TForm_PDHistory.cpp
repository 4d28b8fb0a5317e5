/*
 * Shows past stocktakings in two linked grids. Selecting a header row makes headerChanged query
 * the lines with the same 单据编号, so the lower grid drives the upper one. Both column lists are
 * chosen once, in the constructor, from the rights of the session at that moment.
 */
#include "stock/TForm_PDHistory.h"
#include "ui_TForm_PDHistory.h"

#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/SqlListModel.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/Stocktaking.h"

#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// The model needs its columns before this runs, since the widths are taken from them by position.
void setUpGrid(QTableView* grid, SqlListModel* model)
{
    grid->setModel(model);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    for (int c = 0; c < model->columns().size(); ++c)
        grid->setColumnWidth(c, model->columns()[c].width);
    FitColumnsToTitles(grid);
}

} // namespace

TForm_PDHistory::TForm_PDHistory(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_PDHistory), m_headers(new SqlListModel(MainDb(), this)),
      m_lines(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    m_headers->setColumns(HistoryHeaderColumns(CurrentSession()));
    m_lines->setColumns(HistoryLineColumns(CurrentSession()));
    // The numbering is easily mixed up: DBGrid1 holds the lines, DBGrid2 the headers.
    setUpGrid(ui->DBGrid1, m_lines);
    setUpGrid(ui->DBGrid2, m_headers);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                guarded([&] {
                    const QModelIndex current = ui->DBGrid1->currentIndex();
                    // The key finds the same line again after the sort; an empty QVariant stands
                    // for no current line.
                    const QVariant id = current.isValid() ? m_lines->key(current.row()) : QVariant();
                    m_lines->sortByColumn(column);
                    PlaceAfterSort(ui->DBGrid1, m_lines, id);
                });
            });
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_PDHistory::headerChanged);
    guarded([this] { FormShow(); });
}

TForm_PDHistory::~TForm_PDHistory() { delete ui; }

void TForm_PDHistory::FormShow()
{
    m_headers->setQuery(u"FROM 盘点单"_s, {}, u"id"_s, QString::fromUtf16(HistoryOrder));
    m_headers->reload();
    if (m_headers->totalCount() > 0)
        ui->DBGrid2->setCurrentIndex(m_headers->index(0, 0));
    // Called directly because an empty header list selects nothing and would send no signal,
    // leaving the lines of an earlier choice in place.
    headerChanged();
}

void TForm_PDHistory::headerChanged()
{
    guarded([this] {
        const int row = ui->DBGrid2->currentIndex().row();
        const QString number = row >= 0 ? m_headers->value(row, u"单据编号"_s).toString() : QString();
        m_lines->setQuery(u"FROM 盘点 WHERE 单据编号 = ?"_s, {number}, u"id"_s);
        m_lines->reload();
    });
}
