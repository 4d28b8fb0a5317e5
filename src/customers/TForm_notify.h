#pragma once
// The mail composer "通知": one mail about one trade. It offers the templates of the mail's kind,
// fills the chosen one with the trade's values, and sends by the chosen way: straight to the
// recipient's mail exchanger, through the desktop's mail program, or through the shop's SMTP server.
// Mails a server accepted are kept in 历史邮件 when the settings ask for it.

#include "customers/MailSendingUi.h"
#include "customers/MailTemplates.h"
#include "customers/MailTransport.h"
#include "customers/MessagingUi.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TForm_notify;
}

class TForm_notify : public QDialog {
    Q_OBJECT

public:
    explicit TForm_notify(const MailRequest& request, QWidget* parent = nullptr);
    ~TForm_notify() override;

    // The opening steps; false when mail.ini can neither be found nor laid out (the window then
    // closes without being shown).
    bool FormShow();

    // Direct delivery's exchanger lookup and port (tests point them at loopback).
    customers::DirectOptions directOptions;
    // Extra trusted certificates for the SMTP server (tests).
    QString smtpCaFile;

    QString MailKind;
    QString Subject;
    QString Recipient;
    QString Body;
    QString TradeNo;

private:
    void applyTemplate();
    void send();

    std::unique_ptr<Ui::TForm_notify> ui;
    customers::TemplateValues m_values;
};
