#pragma once
// The customer directory's two mail commands.

#include <QString>
#include <QStringList>

class QWidget;

// "邮件联系": the desktop's mail program with a new mail to the address (a blank subject, an empty
// body). An address of blanks only is no address: "该客户信息当中没有电子邮件地址！".
void OpenMailContact(const QString& address);

// "群发邮件": the queue 群发 takes the address of every row of the list as it is shown (one entry per
// row, empty ones included; blank ones are left out), numbered in list order, then the mass mail opens.
// An empty list empties the queue and opens nothing.
void OpenMassMailForList(QWidget* owner, const QStringList& rowAddresses);
