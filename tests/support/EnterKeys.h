#pragma once
// What the Enter tables need: Enter typed where the operator types it, and the push buttons a window
// would press on Enter by itself.

#include "ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Enter on the named child (after giving it the focus), or on whatever has the focus.
inline void PressEnter(QWidget* window, const char* child = nullptr)
{
    if (child) {
        QWidget* target = Child<QWidget>(window, child);
        if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
            target = combo->lineEdit();
        target->setFocus();
    }
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && (focus == window || window->isAncestorOf(focus)), "the window has no focus");
    QTest::keyClick(focus, Qt::Key_Return);
}

// The names of the window's default push buttons.
inline QStringList DefaultButtons(QWidget* w)
{
    QStringList names;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isDefault())
            names << b->objectName();
    return names;
}
