#pragma once
// "手机短信": one text message to a mobile phone through the outside web service. A recognised
// number logs in with its carrier's account at once; the send follows the login. The page "设置"
// keeps the two sender accounts (passwords in the secret store) and needs all rights.

#include "customers/MailTemplates.h"
#include "customers/MessagingUi.h"
#include "customers/TextMessages.h"

#include <QDialog>

namespace Ui {
class TForm_SM;
}

namespace customers {
class SmsGateway;
}

class TForm_SM : public QDialog {
    Q_OBJECT

public:
    explicit TForm_SM(QWidget* parent = nullptr, TextMessageRequest request = {});
    ~TForm_SM() override;

    void FormShow();
    void suiButton1Click(); // 发送[&S]
    void suiButton2Click(); // 确定[&O]

    customers::SmsGateway* gateway() const { return m_gateway; }
    customers::SmsCarrier carrier() const { return m_carrier; }

private:
    void numberChanged();
    void messageChanged();
    void loginSmsAccount(customers::SmsCarrier carrier);
    void showAccounts();

    Ui::TForm_SM* ui;
    TextMessageRequest m_request;
    customers::SmsGateway* m_gateway;
    customers::SmsCarrier m_carrier = customers::SmsCarrier::None;
    // An operator without the right to the accounts, when no keyring keeps the passwords: the settings
    // page takes the two passwords only.
    bool m_passwordsOnly = false;
};
