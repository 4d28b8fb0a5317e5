/*
 * Fills the about dialog from the texts of the about functions and the configured addresses.
 * FormShow works out each address and hands it to setLink, which turns it into a link or into a
 * hint on where to set it. A click on a link comes back through linkActivated and goes to
 * OpenInShell.
 */
#include "admin/TForm_About.h"
#include "ui_TForm_About.h"

#include "common/FormUi.h"

#include "admin/AboutNews.h"
#include "common/Globals.h"
#include "common/ShellWidget.h"
#include "common/TextOnlyUi.h"
#include "common/WebAddresses.h"

#include <QDir>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

TForm_About::TForm_About(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_About)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    for (QLabel* link : {ui->suiURLLabel1, ui->suiURLLabel2, ui->suiURLLabel3}) {
        // The address goes through the one opener, which takes web and mail addresses only.
        link->setOpenExternalLinks(false);
        // Keeps the links reachable by keyboard as well as by mouse.
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [](const QString& address) { OpenInShell(QUrl(address)); });
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FormShow();
}

TForm_About::~TForm_About() { delete ui; }

void TForm_About::FormShow()
{
    ui->Label5->setText(about::ProductLine());
    ui->Label9->setText(about::DatabaseLine());
    const QStringList mails = about::MailAddresses();
    // value() gives an empty string past the end of the list, so no address or a single one needs
    // no check of the count.
    const QString first = mails.value(0), second = mails.value(1);
    setLink(ui->suiURLLabel2, first, first.isEmpty() ? QString() : u"mailto:"_s + first, u"Mail"_s);
    setLink(ui->suiURLLabel3, second, second.isEmpty() ? QString() : u"mailto:"_s + second, u"Mail"_s);
    // The second address is optional: without one the label is hidden, along with the hint setLink
    // has just put there. The first stays visible and shows its hint.
    ui->suiURLLabel3->setVisible(!second.isEmpty());
    const QString site = MakerSiteAddress();
    setLink(ui->suiURLLabel1, site, site, u"Site"_s);
}

void TForm_About::setLink(QLabel* label, const QString& text, const QString& address, const QString& key)
{
    if (address.isEmpty()) {
        // Says where the address is set, and the tip which settings file that is.
        label->setText(about::UnsetAddressText(key));
        label->setToolTip(TextTip(QDir::toNativeSeparators(AppPath(u"config.ini"_s))));
        return;
    }
    // Both parts are escaped because a quote or an ampersand in a configured address would
    // otherwise break the link's markup.
    label->setText(u"<a href=\"%1\">%2</a>"_s.arg(address.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setToolTip(TextTip(address));
}
