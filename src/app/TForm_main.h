#pragma once
// The main window: the MDI frame with the menu and button row through which every function opens, the
// status bar, the start (login, overdue marks, start copy) and the end (exit backup), and the timer.

#include <QMainWindow>
#include <QPointer>

class BackupJob;
class QCloseEvent;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
struct MainFunction;

namespace Ui {
class TForm_main;
}

class TForm_main : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm_main(QWidget* parent = nullptr);
    ~TForm_main() override;

    QMdiArea* mdiArea() const;
    // The home page: a maximised child behind every function window, never freed before the end.
    void showHomePage(QWidget* home);

    // The start, run once when the window is first shown.
    void FormShow();
    // Opens a function of the menu or the button row: right test, then window, dialog or action.
    void openFunction(const MainFunction& f);
    void pressButton(const QString& objectName);
    // "一.订单登记": the registration window, which lives for the whole run, in front.
    void showRegistration();
    // "商情速递": the news window.
    void showNews();
    int execDialog(QDialog& dialog);

    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);
    QWidget* currentChild() const { return CurrentChild; }
    // Frees the function window once it has finished its work (as another function opening, or one
    // that works on the whole data file, does first). False: the window stays (a dialog of its own is
    // open, or it refused), and the caller opens nothing.
    bool freeCurrentChild();
    bool startupDone() const { return StartupDone; }

    // The timer's work, once a second.
    void Timer1Timer();

    // The background copies and checks of the data file (the start copy); whoever replaces or copies
    // the data file stops it first.
    BackupJob* backupJob() const { return m_backupJob; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void showInMdi(QWidget* w, bool maximised);
    // Frees the function window without asking it.
    void dropCurrentChild();
    void showTips();
    void showReminder(qint64 noteId);
    // The start copy (once a day) and the checks of earlier copies, in the background; the failures
    // that earlier checks recorded are told first.
    void startBackgroundBackup();
    void backgroundBackupFinished(int copied, const QStringList& failedChecks, bool cancelled);
    // Whether the exit backup is to be made once the window is gone (FinishExitBackup); a start copy
    // or check still running is asked to stop, without waiting for it.
    void prepareExitBackup();

    Ui::TForm_main* ui;
    QList<QLabel*> m_panels;
    QTimer* Timer1;
    BackupJob* m_backupJob;
    QString m_booksDamage; // what the start copy's check found in the books, told with the copy's failure
    QPointer<QWidget> CurrentChild;
    QPointer<QMdiSubWindow> m_currentSub;
    bool ShowTips = false;
    bool StartupDone = false;
    bool m_startRequested = false;
    bool m_inTimerTick = false; // a tick's tips or reminder window is open
};

extern TForm_main* Form_main;

// The exit backup the main window's close left to do, unless nothing changed since the last one: made
// after the window is gone, so that the operator never waits on the size of the books. Called once
// the message loop has ended, before the connections close; a failure is told in a box of its own.
void FinishExitBackup();
// Has the data layer's word that it made search indexes afresh shown to the operator
// (substring::SetIndexesRemadeNotice); the main window does so while it lives.
void ShowIndexesRemade();
