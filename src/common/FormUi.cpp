#include "common/FormUi.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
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
