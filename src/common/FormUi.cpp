#include "common/FormUi.h"

#include "common/Guard.h"
#include "common/SqlListModel.h"
#include <QLabel>

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

void AcceptWholeNumber(QLineEdit* edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[-+]?[0-9]*"_s), edit));
}

void AcceptAmount(QLineEdit* edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[-+]?[0-9]*\\.?[0-9]*"_s), edit));
}

void FitColumnsToTitles(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int needed = header->sectionSizeHint(c);
        if (header->sectionSize(c) < needed)
            header->resizeSection(c, needed);
    }
}

void CentreOnScreen(QWidget* window)
{
    QScreen* screen = window->parentWidget() ? window->parentWidget()->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + std::max(0, (area.width() - size.width()) / 2),
                 area.y() + std::max(0, (area.height() - size.height()) / 2));
}

void AddCloseKeys(QWidget* window)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

namespace {

// Watches the window and its push and tool buttons. An Enter typed on a button presses it; an Enter
// that reaches the window is one no field below took, and is dropped. A field whose Enter moves the
// focus to a button does not press it with the same key: that key was never the button's.
class EnterFilter : public QObject {
public:
    EnterFilter(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (watched != m_window) {
            auto* button = static_cast<QAbstractButton*>(watched);
            if (button->isEnabled() && button->isVisible())
                button->click();
        }
        key->accept();
        return true;
    }

private:
    QWidget* m_window;
};

} // namespace

void EnterPressesOnlyTheFocusedButton(QWidget* window)
{
    static const char* const Installed = "quorvelEnterRule";
    if (window->property(Installed).toBool())
        return;
    window->setProperty(Installed, true);
    auto* filter = new EnterFilter(window);
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        b->setDefault(false);
        b->setAutoDefault(false);
        b->installEventFilter(filter);
    }
    for (QToolButton* b : window->findChildren<QToolButton*>())
        b->installEventFilter(filter);
    window->installEventFilter(filter);
}

namespace {

// Reads the end of the list before the grid's own Ctrl+End goes to its last row.
class EndKeyFilter : public QObject {
public:
    EndKeyFilter(QTableView* grid, SqlListModel* model) : QObject(grid), m_grid(grid), m_model(model) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !m_model
            || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::MoveToEndOfDocument))
            return false;
        guarded([this] { m_model->readEnd(); });
        const int last = m_model->rowCount() - 1;
        if (last < 0)
            return false;
        // The last row in the column the operator stands in. The view's own Ctrl+End goes to the last
        // column as well and scrolls the list sideways: the first titles (the customer's name among
        // them) leave the view, and a click meant for one lands beside the header.
        const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : m_grid->columnAt(0);
        const QModelIndex at = m_model->index(last, std::max(column, 0));
        m_grid->setCurrentIndex(at);
        m_grid->scrollTo(at);
        return true;
    }

private:
    QTableView* m_grid;
    QPointer<SqlListModel> m_model;
};

} // namespace

void EndKeyReachesTheLastRow(QTableView* grid, SqlListModel* model)
{
    grid->installEventFilter(new EndKeyFilter(grid, model));
}

void ShowRow(QTableView* grid, int row)
{
    const QModelIndex at = grid->model() ? grid->model()->index(row, 0) : QModelIndex();
    QScrollBar* sideways = grid->horizontalScrollBar();
    const int x = sideways->value();
    grid->setCurrentIndex(at);
    if (at.isValid())
        grid->scrollTo(at);
    sideways->setValue(x);
}

namespace {

// One title click's wait for the current row's place in the new order.
class SortPlacing : public QObject {
public:
    static constexpr const char* Name = "quorvelSortPlacing";
    SortPlacing(QTableView* grid, SqlListModel* model, const QVariant& key, std::function<void(int)> select)
        : QObject(grid)
    {
        setObjectName(QString::fromLatin1(Name));
        m_located = connect(model, &SqlListModel::keyLocated, this, [this, key, select](const QVariant& found, int row) {
            if (found != key)
                return;
            end();
            guarded([&] { select(std::max(row, 0)); });
        });
        // The operator chose a row meanwhile.
        m_chosen = connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, model] {
            end();
            model->cancelLocate();
        });
    }
    void end()
    {
        disconnect(m_located);
        disconnect(m_chosen);
        deleteLater();
    }

private:
    QMetaObject::Connection m_located, m_chosen;
};

} // namespace

void PlaceAfterSort(QTableView* grid, SqlListModel* model, const QVariant& key, std::function<void(int row)> select)
{
    if (auto* earlier = grid->findChild<SortPlacing*>(QString::fromLatin1(SortPlacing::Name), Qt::FindDirectChildrenOnly))
        earlier->end();
    if (!select)
        select = [grid, model](int row) { ShowRow(grid, row < model->rowCount() ? row : -1); };
    const int at = key.isValid() ? model->locateKey(key) : 0;
    if (at == SqlListModel::Locating)
        new SortPlacing(grid, model, key, std::move(select));
    else
        select(std::max(at, 0));
}

void ShowRecordCount(QLabel* panel, const SqlListModel* model)
{
    panel->setText(RecordCountText(*model));
    // Connected once per panel: the panel follows every later count of the model.
    static const char* const Following = "quorvelFollowsCount";
    const auto* followed = static_cast<const QObject*>(model);
    if (panel->property(Following).value<const QObject*>() == followed)
        return;
    panel->setProperty(Following, QVariant::fromValue(followed));
    QObject::connect(model, &SqlListModel::totalCounted, panel, [panel, model, followed] {
        if (panel->property(Following).value<const QObject*>() == followed)
            panel->setText(RecordCountText(*model));
    });
}
