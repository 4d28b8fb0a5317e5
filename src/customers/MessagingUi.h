#pragma once
// The two ways to reach a customer about a trade: the mail composer and the text-message window. The
// trade windows, the customer directory and the visit list call these.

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
    QString tradeNo{};            // the trade whose values fill the templates; empty: placeholders removed
};

void OpenMailComposer(QWidget* owner, const MailRequest& request);
void OpenTextMessageWindow(QWidget* owner, const TextMessageRequest& request);

// For tests: receives the requests instead of the windows.
void SetMessagingHooks(std::function<void(const MailRequest&)> mail,
                       std::function<void(const TextMessageRequest&)> text);
