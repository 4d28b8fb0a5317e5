#pragma once
// What the stock lists with a search bar (the current stock view and the bill browsers) do alike: a
// paged list shown in a grid, sorting by a click on a column title without losing the current record,
// the two status panels, and running a search typed into the search box.

#include "common/Guard.h"
#include "common/SqlListModel.h"
#include "data/DbError.h"

#include <QLineEdit>

#include <functional>

class QLabel;
class QTableView;

namespace stock {

// The grid shows the model with the columns' titles and widths, one row high enough for its text.
void ShowList(QTableView* view, SqlListModel* model, const QList<ListColumn>& columns);

// A click on a column title sorts the list by that column; `select` is then told the row the record
// that was current has moved to (0 when there was none).
void SortOnTitleClick(QTableView* view, SqlListModel* model, std::function<void(int row)> select);

// "总记录：n条" and "当前第：k条" of the list.
void ShowListStatus(QLabel* countPanel, QLabel* rowPanel, const QTableView* view, const SqlListModel* model);

// After a search: the focus back in the search box, and a word when nothing was found.
void SearchDone(QLineEdit* box, const SqlListModel* model);

// A search from the search box: `build` makes the filter from the mode and the text, `open` shows it.
// A refused search puts the focus back in the box, emptied when `clearRefused` says so.
template <typename Build, typename Open>
void RunListSearch(QLineEdit* box, const SqlListModel* model, bool clearRefused, Build build, Open open)
{
    guarded([&] {
        decltype(build()) filter;
        try {
            filter = build();
        } catch (const AppError&) {
            if (clearRefused)
                box->clear();
            box->setFocus();
            throw;
        }
        open(filter);
        SearchDone(box, model);
    });
}

} // namespace stock
