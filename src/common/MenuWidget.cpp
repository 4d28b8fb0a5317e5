/*
 * Runs a pop-up menu under a nested-loop count, labelled by its title or object name.
 */
#include "common/MenuWidget.h"

#include "common/NestedLoop.h"

#include <QMenu>

QAction* ExecMenu(QMenu& menu, const QPoint& at)
{
    const NestedLoopScope scope(menu.title().isEmpty() ? menu.objectName() : menu.title());
    return menu.exec(at);
}
