#include "customers/MessagingUi.h"

#include "common/Msg.h"

namespace {
std::function<void(const MailRequest&)> mailHook;
std::function<void(const TextMessageRequest&)> textHook;
} // namespace

void SetMessagingHooks(std::function<void(const MailRequest&)> mail, std::function<void(const TextMessageRequest&)> text)
{
    mailHook = std::move(mail);
    textHook = std::move(text);
}

void OpenMailComposer(QWidget*, const MailRequest& request)
{
    if (mailHook) {
        mailHook(request);
        return;
    }
    Msg::info(QStringLiteral("邮件功能尚未设置，将在以后的版本中提供。"));
}

void OpenTextMessageWindow(QWidget*, const TextMessageRequest& request)
{
    if (textHook) {
        textHook(request);
        return;
    }
    Msg::info(QStringLiteral("手机短信功能尚未设置，将在以后的版本中提供。"));
}

void OpenMailContact(QWidget*, const QString&)
{
    Msg::info(QStringLiteral("邮件功能尚未设置，将在以后的版本中提供。"));
}

void OpenMassMail(QWidget*, const customers::CustomerListQuery&)
{
    Msg::info(QStringLiteral("邮件功能尚未设置，将在以后的版本中提供。"));
}
