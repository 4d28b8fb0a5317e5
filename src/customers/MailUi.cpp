#include "customers/MailUi.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/ShellWidget.h"
#include "common/TForm_waiting.h"
#include "customers/MailHistory.h"
#include "customers/MailMessage.h"
#include "customers/TForm_mailGroup.h"
#include "data/Db.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

void OpenMailContact(const QString& address)
{
    if (address.trimmed().isEmpty()) {
        Msg::info(QObject::tr("该客户信息当中没有电子邮件地址！"));
        return;
    }
    OpenInShell(QUrl::fromEncoded(customers::MailtoLink({address}, u" "_s, QString()).toLatin1(), QUrl::StrictMode));
}

void OpenMassMailForList(QWidget* owner, const QStringList& rowAddresses)
{
    guarded([&] {
        {
            PleaseWait wait;
            customers::RefillMailQueue(MainDb(), rowAddresses);
        }
        if (rowAddresses.isEmpty())
            return;
        TForm_mailGroup window(owner);
        window.exec();
    });
}
