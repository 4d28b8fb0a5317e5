/*
 * Connects a paged list model to its grid and keeps the current record, the status panels and the
 * search box in step with it. ShowList comes first, since sorting and the row panel work on the
 * model it puts into the view.
 */
#include "stock/StockListUi.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace stock {

void ShowList(QTableView* view, SqlListModel* model, const QList<ListColumn>& columns)
{
    model->setColumns(columns);
    view->setModel(model);
    EndKeyReachesTheLastRow(view, model);
    // Widths are set once the model is in the view, because the header has no sections to size
    // before that.
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, columns[i].width);
    FitColumnsToTitles(view);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
}

void SortOnTitleClick(QTableView* view, SqlListModel* model, std::function<void(int row)> select)
{
    view->horizontalHeader()->setSectionsClickable(true);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [view, model, select = std::move(select)](int column) {
                         guarded([&] {
                             const QModelIndex index = view->currentIndex();
                             // The record's key is taken before sorting, as its row number may
                             // belong to another record afterwards.
                             const QVariant key = index.isValid() ? model->key(index.row()) : QVariant();
                             model->sortByColumn(column);
                             PlaceAfterSort(view, model, key, select);
                         });
                     });
}

void ShowListStatus(QLabel* countPanel, QLabel* rowPanel, const QTableView* view, const SqlListModel* model)
{
    const QModelIndex index = view->currentIndex();
    ShowRecordCount(countPanel, model);
    // Model rows count from 0 and the panel from 1; 0 stands for no current row.
    rowPanel->setText(CurrentRowText(index.isValid() ? index.row() + 1 : 0));
}

void SearchDone(QLineEdit* box, const SqlListModel* model)
{
    box->setFocus();
    if (model->totalCount() == 0)
        Msg::info(u"无此记录，请重新输入！"_s);
}

} // namespace stock
