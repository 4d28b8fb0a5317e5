/*
 * Ties a table view to its list model and keeps the current record, known by its id, in step with
 * sorting and reselection. Sorting and moving to another row both end in the rowChanged callback,
 * through which the owner follows the grid. Two further helpers wire entry fields to the record
 * mode, for saving on Enter and picking a date.
 */
#include "sales/LedgerGridUi.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/SqlListModel.h"
#include "sales/TForm_selDate.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace money {

namespace {

class DatePickFilter : public QObject {
public:
    DatePickFilter(QLineEdit* field, RecordMode* mode, QWidget* next)
        : QObject(field), m_field(field), m_mode(mode), m_next(next)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Outside editing the double click passes on to the field; a handled one stops here, so
        // the field's own word selection does not run.
        if (watched == m_field && event->type() == QEvent::MouseButtonDblClick && m_mode->editing()) {
            m_field->setText(PickLedgerDate(m_field->window()));
            m_next->setFocus();
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_field;
    RecordMode* m_mode;
    QWidget* m_next;
};

} // namespace

LedgerGrid::LedgerGrid(QTableView* grid, SqlListModel* model, std::function<void()> rowChanged, QObject* parent)
    : QObject(parent), m_grid(grid), m_model(model), m_rowChanged(std::move(rowChanged))
{
    grid->setModel(model);
    EndKeyReachesTheLastRow(grid, model);
    grid->verticalHeader()->hide();
    for (int c = 0; c < model->columns().size(); ++c)
        grid->setColumnWidth(c, model->columns()[c].width);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            // The id is read before sorting, because afterwards the row number may belong to
            // another record.
            const qint64 id = currentId();
            m_model->sortByColumn(column);
            m_rowChanged(); // no row is current until the record's place in the new order is known
            PlaceAfterSort(m_grid, m_model, id ? QVariant(id) : QVariant());
        });
    });
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would watch the old one.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { m_rowChanged(); });
}

qint64 LedgerGrid::currentId() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? m_model->key(current.row()).toLongLong() : 0;
}

void LedgerGrid::selectId(qint64 id)
{
    const int row = m_model->rowOfKey(id);
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
}

void LedgerGrid::selectNear(int row)
{
    // After the last of 5 rows is deleted, row 4 is cut to 3, the new last row; an empty list
    // selects nothing.
    if (m_model->totalCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(row, m_model->totalCount() - 1), 0));
}

QString LedgerGrid::orderText(const QString& defaultOrder) const
{
    // The id settles the order of rows with equal sort values, descending in the default order and
    // ascending after a chosen column.
    return m_model->sortText().isEmpty() ? defaultOrder + u", id DESC"_s : m_model->sortText() + u", id"_s;
}

void LedgerGrid::saveOnEnter(QLineEdit* lastField, RecordMode* mode, QAbstractButton* newButton,
                             QAbstractButton* modifyButton)
{
    // With mode as the context object, the connection ends when mode is destroyed; the buttons
    // must live as long.
    connect(lastField, &QLineEdit::returnPressed, mode, [mode, newButton, modifyButton] {
        if (mode->mode() == RecordMode::Adding && newButton->isEnabled())
            newButton->click();
        else if (mode->mode() == RecordMode::Changing)
            modifyButton->click();
    });
}

void LedgerGrid::pickDateOnDoubleClick(QLineEdit* dateField, RecordMode* mode, QWidget* next)
{
    // The filter is a child of dateField and is deleted with it.
    dateField->installEventFilter(new DatePickFilter(dateField, mode, next));
}

} // namespace money
