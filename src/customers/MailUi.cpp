/*
 * Starts a mail to one customer in the desktop's mail program, or loads the mass-mail queue from a
 * list and then runs the mass-mail window.
 */
#include "customers/MailUi.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/TForm_waiting.h"
#include "customers/MailHistory.h"
#include "customers/MailSendingUi.h"
#include "customers/TForm_mailGroup.h"
#include "data/Db.h"

using namespace Qt::Literals::StringLiterals;

void OpenMailContact(const QString& address)
{
    if (address.trimmed().isEmpty()) {
        Msg::info(QObject::tr("该客户信息当中没有电子邮件地址！"));
        return;
    }
    customers::OpenMailtoLink({address}, u" "_s, QString());
}

void OpenMassMailForList(QWidget* owner, const QStringList& rowAddresses)
{
    guarded([&] {
        {
            // The inner block ends the wait notice before the window opens.
            PleaseWait wait;
            customers::RefillMailQueue(MainDb(), rowAddresses);
        }
        // Checked only after the refill, so an empty list still clears the previous queue.
        if (rowAddresses.isEmpty())
            return;
        TForm_mailGroup window(owner);
        ExecDialog(window);
    });
}
