#pragma once
// The login dialog: nobody works without logging in, so closing it in any way but a login ends the
// program.

#include <QDialog>

namespace Ui {
class TForm_login;
}

class TForm_login : public QDialog {
    Q_OBJECT

public:
    explicit TForm_login(QWidget* parent = nullptr);
    ~TForm_login() override;

    // A name to offer when none is remembered: the super user just created by the first start.
    void offerName(const QString& name) { m_offeredName = name; }

    // Fills the name list and the remembered (or offered) name; runs once, when the dialog is first
    // shown.
    void FormShow();
    void suitempBitBtn1Click();
    void suitempBitBtn2Click();

    // Every way of closing without a login (退出, Esc, the title bar) requests the end of the program.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSiteLink();
    // VerifyPassword beside the dialog, which keeps answering until the check is done.
    bool passwordMatches(const QString& hash, const QString& password);
    void trackPointer(const QPoint& posInDialog);

    Ui::TForm_login* ui;
    bool m_formShown = false;
    QString m_offeredName;
    bool m_checking = false; // a password check is under way
    QString m_renewedHash;   // the matched password's hash with today's settings, when the stored one is older
};

// The login of a run: the first super user of a fresh data file, then the login dialog. True only when
// an operator logged in; otherwise the end of the program has been requested. A database error while
// finding out whether a super user exists is thrown: the start shows its own message for it.
bool LoginAtStart(QWidget* owner);
