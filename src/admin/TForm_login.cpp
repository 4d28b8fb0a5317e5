/*
 * Runs the login at program start: LoginAtStart has a first super user created when the books have
 * none, then shows the login dialog. A press of the login button looks up the account and checks
 * the password on a worker thread inside a nested event loop, so other events, closing included,
 * can arrive before the check returns. m_checking keeps a second press out meanwhile, and
 * EndRequested is asked again afterwards. A match sets the session and accepts the dialog;
 * reject() requests the end of the program.
 */
#include "admin/TForm_login.h"
#include "ui_TForm_login.h"

#include "admin/Login.h"
#include "admin/TForm_firstrun.h"
#include "common/DialogWidget.h"
#include "common/EndRequest.h"
#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/WebAddresses.h"
#include "data/Db.h"

#include <QAbstractItemView>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;

TForm_login::TForm_login(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_login)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    // Borderless, without title-bar buttons: it ends through its two buttons, Esc or Ctrl+W.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    AddCloseKeys(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_login::suitempBitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_login::suitempBitBtn2Click);

    // The filter takes Enter in the two fields (so that it does not also reach the default button) and
    // follows the pointer over the whole dialog, the controls included, for Label3.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    showSiteLink();
}

TForm_login::~TForm_login()
{
    delete ui;
}

// A bare host name gets the http scheme from fromUserInput. An empty address, or one with another
// scheme such as ftp or file, hides both labels.
void TForm_login::showSiteLink()
{
    const QString site = MakerSiteAddress();
    const QUrl url = QUrl::fromUserInput(site);
    const bool web = !site.isEmpty() && url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s);
    ui->Label3->setVisible(web);
    ui->Label5->setVisible(web);
    // The encoded URL may hold percent sequences such as %20. The two-argument arg() fills both
    // places in one pass, so they are not mistaken for places to fill; two chained calls could
    // replace part of the URL.
    if (web)
        ui->Label5->setText(
            u"<a href=\"%1\">%2</a>"_s.arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), site.toHtmlEscaped()));
}

void TForm_login::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

void TForm_login::FormShow()
{
    guarded([this] {
        const QStringList names = LoginNames(MainDb());
        ui->Edit1->clear();
        ui->Edit1->addItems(names);
        ui->Edit1->setCurrentIndex(-1);
        ui->Edit1->setEditText(QString());
        ui->MaskEdit1->clear();

        // The remembered name comes before the offered one. It is compared without regard to case
        // and the list's spelling is used: "till" remembered and "Till" listed puts "Till" in the
        // field. A name no longer in the list is ignored.
        const QString remembered = RememberedLoginName().trimmed();
        QString account;
        if (!remembered.isEmpty())
            for (const QString& name : names)
                if (name.compare(remembered, Qt::CaseInsensitive) == 0) {
                    account = name;
                    break;
                }
        if (!account.isEmpty()) {
            // Only the name was remembered: the password is typed at every login.
            ui->CheckBox1->setChecked(true);
            ui->Edit1->setEditText(account);
            ui->MaskEdit1->setFocus();
        } else if (!m_offeredName.isEmpty() && names.contains(m_offeredName)) {
            ui->Edit1->setEditText(m_offeredName);
            ui->MaskEdit1->setFocus();
        } else {
            ui->Edit1->setFocus();
        }
    });
}

void TForm_login::suitempBitBtn1Click()
{
    // A second press while the password is being checked has nothing to add.
    if (m_checking)
        return;
    // Read before the check, because the fields stay editable while it runs: the name remembered
    // at the end is the one the password was checked for.
    const QString name = ui->Edit1->currentText();
    std::optional<LoginAccount> account;
    if (!guarded([&] { account = FindLoginAccount(MainDb(), name); }))
        return;
    const bool matches = account && passwordMatches(account->hash, TrimTypedText(ui->MaskEdit1->text()));
    // Closed while the password was checked: the run is ending, nobody logs in.
    if (EndRequested())
        return;
    if (!matches) {
        Msg::info(tr("用户名和密码有误，请重新输入！"));
        ui->Edit1->setFocus();
        return;
    }
    if (!m_renewedHash.isEmpty()) {
        // The earlier setting's hash goes once the password is known to match it; books that cannot
        // be written now keep it until a later login.
        try {
            RenewPasswordHash(MainDb(), account->login, account->hash, m_renewedHash);
        } catch (const std::exception& e) {
            qWarning("login: the password's hash was not renewed: %s", e.what());
        }
    }
    SetCurrentSession({account->outcome.operatorName, account->outcome.rights});
    RememberLoginName(ui->CheckBox1->isChecked() ? name : QString());
    accept();
}

bool TForm_login::passwordMatches(const QString& hash, const QString& password)
{
    // The hash takes the better part of a second on purpose: it runs on a thread of its own while the
    // dialog goes on drawing and answering 退出.
    const QScopedValueRollback checking(m_checking, true);
    ui->BitBtn1->setEnabled(false);
    std::atomic_bool matches = false;
    m_renewedHash.clear();
    QString renewed;
    // The worker takes hash, password and renewed by reference. They stay alive because this call
    // does not return before wait() below. renewed is read only after wait(), which is why a plain
    // QString is enough.
    const std::unique_ptr<QThread> check(QThread::create([&] {
        matches = VerifyPassword(hash, password);
        if (matches && PasswordNeedsRehash(hash))
            renewed = HashPassword(password);
    }));
    QEventLoop waiting;
    // Connected before start(), so a check that ends at once still stops the loop: the quit is
    // queued to this thread and handled once exec() runs.
    connect(check.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    check->start();
    waiting.exec();
    check->wait();
    m_renewedHash = renewed;
    ui->BitBtn1->setEnabled(true);
    return matches;
}

void TForm_login::suitempBitBtn2Click()
{
    reject();
}

void TForm_login::reject()
{
    RequestEnd();
    QDialog::reject();
}

bool TForm_login::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // While the list is open Enter must reach it to pick a name, so it moves on to the
        // password only when the list is closed.
        if (enter && watched == ui->Edit1 && !ui->Edit1->view()->isVisible()) {
            ui->MaskEdit1->setFocus();
            return true;
        }
        if (enter && watched == ui->MaskEdit1) {
            ui->BitBtn1->setFocus();
            ui->BitBtn1->click();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        // mapTo() needs an ancestor in the same window. isAncestorOf() is false for widgets in a
        // window of their own, such as the open name list.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && (widget == this || isAncestorOf(widget))) {
            const auto* move = static_cast<QMouseEvent*>(event);
            trackPointer(widget->mapTo(this, move->position().toPoint()));
        }
    } else if (event->type() == QEvent::Leave && watched == this) {
        trackPointer(QPoint(-1000, -1000));
    }
    return QDialog::eventFilter(watched, event);
}

// Label3 turns green while the pointer is within two pixels of it and black otherwise. The
// position passed on Leave lies far outside, which resets it. The palette is set only when the
// colour changes, not on every mouse move.
void TForm_login::trackPointer(const QPoint& posInDialog)
{
    const QRect label(ui->Label3->mapTo(this, QPoint(0, 0)), ui->Label3->size());
    const bool near = label.adjusted(-2, -2, 2, 2).contains(posInDialog);
    QPalette palette = ui->Label3->palette();
    const QColor colour = near ? QColor(0x00, 0xFF, 0x00) : QColor(Qt::black);
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    ui->Label3->setPalette(palette);
}

bool LoginAtStart(QWidget* owner)
{
    if (EndRequested())
        return false;
    QString created;
    if (!SuperUserExists(MainDb())) {
        TForm_firstrun first(owner);
        if (ExecDialog(first) != QDialog::Accepted) {
            RequestEnd();
            return false;
        }
        created = first.createdName();
    }
    TForm_login login(owner);
    login.offerName(created);
    return ExecDialog(login) == QDialog::Accepted;
}
