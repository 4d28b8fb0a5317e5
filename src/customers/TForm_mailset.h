#pragma once
// The mail settings dialog "邮件设置": the SMTP server and sender on one page, the SOCKS5 proxy on the
// other, and the two switches below. The passwords go to the secret store, never to mail.ini.

#include <QDialog>
#include <QHash>
#include <memory>

namespace Ui {
class TForm_mailset;
}

class TForm_mailset : public QDialog {
    Q_OBJECT

public:
    explicit TForm_mailset(QWidget* parent = nullptr);
    ~TForm_mailset() override;

    // Reads mail.ini into the fields; false when it can neither be found nor laid out.
    bool FormShow();
    // "确定": checks, writes, closes.
    void suitempBitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm_mailset> ui;
    bool m_shown = false;
    // An operator without the right to the settings, when no keyring keeps the passwords: only the
    // passwords can be typed, and 确定 stores only them.
    bool m_passwordsOnly = false;
    // Enter moves on: the field → the next one.
    QHash<QObject*, QWidget*> m_next;
};
