#include "stock/PickerListWidget.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "data/Db.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

PickerListWidget::PickerListWidget(QDialog* dialog, QLineEdit* search, QComboBox* classBox, QTableView* grid,
                                   Config config)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_search(search)
    , m_classBox(classBox)
    , m_grid(grid)
    , m_gridArea(grid->viewport())
    , m_config(std::move(config))
    , m_list(new SqlListModel(MainDb(), this))
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(dialog->size());

    {
        const QSignalBlocker block(classBox);
        classBox->setEditText(AllPickerClasses);
    }

    m_list->setColumns(m_config.columns);
    m_list->setExtraFields(m_config.extraFields);
    grid->setModel(m_list);
    EndKeyReachesTheLastRow(grid, m_list);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionsClickable(true);
    for (int i = 0; i < m_config.columns.size(); ++i)
        titles->resizeSection(i, m_config.columns[i].width);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(dialog->fontMetrics().height() + 6);

    connect(classBox, &QComboBox::editTextChanged, this, &PickerListWidget::loadByClass);
    connect(search, &QLineEdit::textChanged, this, &PickerListWidget::searchChanged);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            const QModelIndex current = m_grid->currentIndex();
            const QVariant key = current.isValid() ? m_list->key(current.row()) : QVariant();
            {
                const QScopedValueRollback sorting(m_sorting, true);
                m_list->sortByColumn(column);
            }
            PlaceAfterSort(m_grid, m_list, key);
        });
    });
    // Every load starts on the first row; a title click keeps the row the operator stands on.
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_sorting)
            showFirstRow();
    });

    dialog->installEventFilter(this);
    search->installEventFilter(this);
    grid->installEventFilter(this);
    m_gridArea->installEventFilter(this);
    search->setFocus();
}

int PickerListWidget::chosenRow() const
{
    return m_list->rowCount() > 0 ? qMax(0, m_grid->currentIndex().row()) : -1;
}

bool PickerListWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The class box and the list are filled once, when the dialog first shows.
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show && !m_formShown) {
            m_formShown = true;
            formShow();
        }
        return false;
    }
    if (watched == m_search && isEnter(event)) {
        m_grid->setFocus();
        return true;
    }
    // Enter in the list and a double click anywhere in it choose the current row; on an empty list
    // they close the picker with nothing chosen.
    if (watched == m_grid && isEnter(event)) {
        Q_EMIT chosen();
        return true;
    }
    if (watched == m_gridArea && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The row under the pointer, even when the press before did not make it current.
        const QModelIndex under = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (under.isValid())
            m_grid->setCurrentIndex(under);
        Q_EMIT chosen();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PickerListWidget::formShow()
{
    guarded([this] {
        const QStringList classes = PickerClasses(MainDb(), m_config.list);
        // Without classes the box keeps no items and its text "全部".
        if (!classes.isEmpty()) {
            const QSignalBlocker block(m_classBox);
            m_classBox->clear();
            m_classBox->addItems(classes);
            m_classBox->addItem(AllPickerClasses);
            m_classBox->setCurrentIndex(m_classBox->count() - 1);
        }
    });
    loadByClass();
    fitColumns();
}

// The columns start at their usual widths and widen (up to twice) to what the titles and the first
// rows need; later loads keep them, so they do not jump while the operator types.
void PickerListWidget::fitColumns()
{
    QHeaderView* titles = m_grid->horizontalHeader();
    const QAbstractItemView* grid = m_grid; // sizeHintForColumn is public only here
    for (int i = 0; i < m_config.columns.size(); ++i) {
        const int width = m_config.columns[i].width;
        const int wanted = qMax(titles->sectionSizeHint(i), grid->sizeHintForColumn(i));
        titles->resizeSection(i, qBound(width, wanted, 2 * width));
    }
}

void PickerListWidget::load(const PickerQuery& query)
{
    guarded([&] { m_list->setQuery(query.fromWhere, query.params, m_config.keyField, m_config.defaultOrder); });
}

// The search text stays in its box: a new class lists the whole class.
void PickerListWidget::loadByClass() { load(PickerRowsOfClass(m_config.list, m_classBox->currentText())); }

void PickerListWidget::searchChanged()
{
    const QString typed = m_search->text();
    if (typed.isEmpty()) {
        loadByClass();
        return;
    }
    // A text too long to search for is refused with its message, the list stays as it is.
    PickerQuery query;
    if (guarded([&] { query = PickerSearch(m_config.list, typed); }))
        load(query);
}

void PickerListWidget::showFirstRow()
{
    if (m_list->rowCount() > 0)
        m_grid->setCurrentIndex(m_list->index(0, 0));
}

} // namespace trade
