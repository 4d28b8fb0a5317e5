/*
 * Shows the manual's pages in a text browser beside a list that holds either the contents or the
 * hits of a search. Other windows get here through Open() or the opener registered at start-up,
 * and both share the one window kept in `manual`. Each list item carries its page's file name,
 * which itemChosen() passes to showPage(). m_found ties search and page together: while it is set,
 * a page chosen from the list is also searched for its first word.
 */
#include "admin/TForm_help.h"
#include "ui_TForm_help.h"

#include "common/FormUi.h"

#include "admin/HelpManual.h"
#include "common/HelpUi.h"
#include "common/ShellWidget.h"
#include "common/TextOnlyUi.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

using namespace Qt::Literals::StringLiterals;

namespace {
// A QPointer turns null by itself when the window is destroyed, for instance along with its owner;
// Open() then makes a new one instead of using a dangling pointer.
QPointer<TForm_help> manual;
constexpr int FileRole = Qt::UserRole;

// PagePath has to supply the colon: ":/a/b.html" becomes "qrc:/a/b.html".
QUrl PageUrl(const QString& file) { return QUrl(u"qrc"_s + help::PagePath(file)); }

// Windows below this folder (the print preview) open the manual through the common opener. Asked
// from inside a modal window, the manual becomes that window's own, or the modal window would block it.
[[maybe_unused]] const bool registered = [] {
    // Open() uses its owner just when it creates the window, so a manual already shown under
    // another window has to be moved to the modal one here. setParent hides a widget, hence the
    // second show().
    SetHelpOpener([](QWidget* owner, const QString& file) {
        QWidget* modal = QApplication::activeModalWidget();
        TForm_help* shown = TForm_help::Open(modal ? modal : owner, file);
        if (modal && shown->parentWidget() != modal) {
            shown->setParent(modal, Qt::Window);
            shown->show();
        }
    });
    return true;
}();
} // namespace

TForm_help::TForm_help(QWidget* parent) : QWidget(parent, Qt::Window), ui(new Ui::TForm_help)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 3);
    ui->Splitter1->setSizes({220, 680});
    // The empty search clears m_found as well as the list, so no old search word is marked on
    // pages chosen afterwards.
    connect(ui->BtnHome, &QPushButton::clicked, this, [this] {
        ui->EditSearch->clear();
        search({});
        showPage(QString::fromUtf16(help::ContentsPage));
    });
    connect(ui->BtnBack, &QPushButton::clicked, ui->Browser, &QTextBrowser::backward);
    connect(ui->BtnForward, &QPushButton::clicked, ui->Browser, &QTextBrowser::forward);
    connect(ui->Browser, &QTextBrowser::backwardAvailable, ui->BtnBack, &QWidget::setEnabled);
    connect(ui->Browser, &QTextBrowser::forwardAvailable, ui->BtnForward, &QWidget::setEnabled);
    connect(ui->BtnSearch, &QPushButton::clicked, this, [this] { search(ui->EditSearch->text()); });
    connect(ui->EditSearch, &QLineEdit::returnPressed, this, [this] { search(ui->EditSearch->text()); });
    connect(ui->ListContents, &QListWidget::itemActivated, this, &TForm_help::itemChosen);
    connect(ui->ListContents, &QListWidget::itemClicked, this, &TForm_help::itemChosen);
    connect(ui->Browser, &QTextBrowser::anchorClicked, this, &TForm_help::linkClicked);
    // The browser's signals report later changes, so the state before any page was visited is set
    // by hand.
    ui->BtnBack->setEnabled(false);
    ui->BtnForward->setEnabled(false);
    fillContents();
}

TForm_help::~TForm_help() { delete ui; }

TForm_help* TForm_help::Open(QWidget* owner, const QString& file)
{
    if (!manual) {
        manual = new TForm_help(owner);
        // Centres the new window on its owner: with the owner's centre at (500, 400) and a manual
        // of 900 x 700, whose own centre is (449, 349), it moves to (51, 51).
        if (owner)
            manual->move(owner->geometry().center() - manual->rect().center());
    }
    manual->showPage(file);
    manual->show();
    manual->raise();
    manual->activateWindow();
    return manual;
}

TForm_help* TForm_help::Current() { return manual; }

void TForm_help::showPage(const QString& file)
{
    const QString page = file.isEmpty() ? QString::fromUtf16(help::ContentsPage) : file;
    ui->Browser->setSource(PageUrl(page));
}

QString TForm_help::currentPage() const { return ui->Browser->source().fileName(); }

void TForm_help::fillContents()
{
    ui->ListContents->clear();
    ui->LabelList->setText(u"目录"_s);
    for (const help::Page& page : help::Pages()) {
        auto* item = new QListWidgetItem(page.title, ui->ListContents);
        item->setData(FileRole, page.file);
    }
}

void TForm_help::search(const QString& text)
{
    // simplified() trims the ends and turns each run of blanks into one space, which itemChosen()
    // relies on to cut out the first word.
    m_found = text.simplified();
    if (m_found.isEmpty()) {
        fillContents();
        return;
    }
    const QList<help::Hit> hits = help::Search(m_found);
    ui->ListContents->clear();
    ui->LabelList->setText(hits.isEmpty() ? u"没有找到“%1”"_s.arg(m_found)
                                          : u"找到 %1 页（点“目录”回到全部内容）"_s.arg(hits.size()));
    for (const help::Hit& hit : hits) {
        auto* item = new QListWidgetItem(hit.title, ui->ListContents);
        item->setData(FileRole, hit.file);
        item->setToolTip(TextTip(hit.excerpt));
    }
    // The first hit is opened at once; without hits the page shown stays.
    if (!hits.isEmpty()) {
        ui->ListContents->setCurrentRow(0);
        itemChosen(ui->ListContents->item(0));
    }
}

void TForm_help::itemChosen(QListWidgetItem* item)
{
    if (!item)
        return;
    showPage(item->data(FileRole).toString());
    // find() looks for its text as one run, and the words of a search may stand apart on the page,
    // so just the first is marked: "a b" marks "a".
    if (!m_found.isEmpty())
        ui->Browser->find(m_found.section(u' ', 0, 0));
}

void TForm_help::linkClicked(const QUrl& link)
{
    // Relative links are resolved against the page shown: "b.html" on "qrc:/x/a.html" gives
    // "qrc:/x/b.html".
    const QUrl target = ui->Browser->source().resolved(link);
    if (target.scheme() == u"qrc"_s) {
        ui->Browser->setSource(target);
        return;
    }
    OpenInShell(target);
}
