/*
 * Each mail or text-message request goes to a hook if one is set, otherwise to a window built for
 * that call. The hooks are shared by the whole process and stay until replaced.
 */
#include "customers/MessagingUi.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "customers/TForm_SM.h"
#include "customers/TForm_notify.h"

namespace {
std::function<void(const MailRequest&)> mailHook;
std::function<void(const TextMessageRequest&)> textHook;
} // namespace

// Replaces both hooks at once; an empty function brings that channel's window back.
void SetMessagingHooks(std::function<void(const MailRequest&)> mail, std::function<void(const TextMessageRequest&)> text)
{
    mailHook = std::move(mail);
    textHook = std::move(text);
}

void OpenMailComposer(QWidget* owner, const MailRequest& request)
{
    if (mailHook) {
        mailHook(request);
        return;
    }
    guarded([&] {
        TForm_notify composer(request, owner);
        // A false result ends the call without running the dialog.
        if (composer.FormShow())
            ExecDialog(composer);
    });
}

void OpenTextMessageWindow(QWidget* owner, const TextMessageRequest& request)
{
    if (textHook) {
        textHook(request);
        return;
    }
    guarded([&] {
        TForm_SM window(owner, request);
        ExecDialog(window);
    });
}
