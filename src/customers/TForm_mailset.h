#pragma once
// The mail settings dialog "邮件设置": the SMTP server and sender on one page, the SOCKS5 proxy on the
// other, and the two switches below. The passwords go to the secret store, never to mail.ini.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTabWidget;

class TForm_mailset : public QDialog {
    Q_OBJECT

public:
    explicit TForm_mailset(QWidget* parent = nullptr);

    // Reads mail.ini into the fields; false when it can neither be found nor laid out.
    bool FormShow();
    // "确定": checks, writes, closes.
    void suitempBitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit(const char* name, bool password = false);

    QTabWidget* m_pages;
    QLineEdit *m_server, *m_port, *m_user, *m_password, *m_name, *m_sender, *m_reply, *m_dns;
    QLineEdit *m_proxyHost, *m_proxyPort, *m_proxyUser, *m_proxyPassword;
    QCheckBox *m_auth, *m_useProxy, *m_proxyAuth, *m_defaultClient, *m_backUp;
    QWidget* m_ok;
    bool m_shown = false;
    // Enter moves on: the field → the next one.
    QHash<QObject*, QWidget*> m_next;
};
