/*
 * Drives the real main window through its own widgets, so that a test takes the path an operator's
 * clicks take. The login step is queued with the modal driver before the start runs. Form_main has
 * to exist before these functions are called.
 */
#include "MainWindowDriver.h"

#include "ModalDriver.h"

#include "admin/BackupJob.h"
#include "app/FunctionTableUi.h"
#include "app/TForm_main.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

void LogIn(QWidget* loginDialog, const QString& name, const QString& password)
{
    Child<QComboBox>(loginDialog, "Edit1")->setCurrentText(name);
    Child<QLineEdit>(loginDialog, "MaskEdit1")->setText(password);
    Child<QPushButton>(loginDialog, "BitBtn1")->click();
}

void StartLoggedIn(const QString& name, const QString& password)
{
    // Queued before FormShow, because the action has to run while the login dialog holds that
    // call. The strings are captured by value since the action runs later, from a timer.
    OnNextModal([name, password](QWidget* w) { LogIn(w, name, password); });
    Form_main->FormShow();
    // The start's backup job checks the last copy; on a machine busy with other tests that has taken
    // over 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!Form_main->backupJob()->running(), 60000);
    Form_main->show();
    Form_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form_main));
}

QAction* MenuItem(const QString& item)
{
    for (QAction* a : Form_main->findChildren<QAction*>(item))
        if (a->text() == item)
            return a;
    return nullptr;
}

void OpenFunction(const QString& item)
{
    const MainFunction* f = FindMainFunction(item);
    // A failed QVERIFY2 returns from this helper only; the calling test goes on unless it checks
    // for the failure itself.
    QVERIFY2(f, qPrintable(item));
    if (!f->objectName.isEmpty()) {
        Form_main->findChild<QToolButton*>(f->objectName)->click();
        return;
    }
    QAction* a = MenuItem(item);
    QVERIFY2(a, qPrintable(item));
    a->trigger();
}
