#pragma once
// The two ways to reach a customer about a trade: the mail composer and the text-message window. The
// trade windows call these; the mail and text-message windows fill them in. Until then they say that
// mail and text messages are not set up yet.

#include "customers/CustomerList.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct MailRequest {
    QString kind;      // "CJTZ" deal, "JYTX" reminder, "SKTZ" payment, "FHTZ" shipping, "YWHF" return visit
    QString subject;
    QString recipient; // may be empty
    QString tradeNo;   // the trade whose data fills the template's placeholders
};

struct TextMessageRequest {
    QString mobileNumber;         // may be empty
    QStringList templateCategories; // the 短信模板 categories offered; empty: all
};

void OpenMailComposer(QWidget* owner, const MailRequest& request);
void OpenTextMessageWindow(QWidget* owner, const TextMessageRequest& request);

// The customer directory's two mail commands. "邮件联系": the current customer's 电子邮件地址 as stored
// (it may be empty). "群发邮件": the customers the directory lists, for the mass-mail queue.
void OpenMailContact(QWidget* owner, const QString& address);
void OpenMassMail(QWidget* owner, const customers::CustomerListQuery& listed);

// For tests: receives the requests instead of the windows.
void SetMessagingHooks(std::function<void(const MailRequest&)> mail,
                       std::function<void(const TextMessageRequest&)> text);
