/*
 * Free functions that set up trade dialogs and handle their input, keeping no state between calls.
 * The set-up ones change widgets the caller already built; the Enter walk alone leaves an object
 * behind, an event filter owned by the widget passed in. Loading, amount reading and link opening
 * report bad input to the operator through Msg::info, and the bool or empty optional returned
 * tells the caller to stop.
 */
#include "trade/TradeDialogUi.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/ShellWidget.h"
#include "customers/MessagingUi.h"
#include "trade/PaymentShipping.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

class EnterWalk : public QObject {
public:
    explicit EnterWalk(QObject* parent) : QObject(parent) {}

    void add(QWidget* from, QWidget* to)
    {
        // Key events go to the widget with the focus, which for an editable box is its inner line
        // edit, so that is watched too. Line edits created after this call are not covered.
        QList<QObject*> targets{from};
        for (QLineEdit* inner : from->findChildren<QLineEdit*>())
            targets << inner;
        for (QObject* t : targets) {
            t->installEventFilter(this);
            m_next.insert(t, to);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // A watched object without a target yields null here, and the key takes its normal
                // course.
                if (QWidget* next = m_next.value(watched)) {
                    next->setFocus();
                    // Consuming the key keeps it from also pressing the dialog's default button.
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QObject*, QWidget*> m_next;
};

} // namespace

void SetUpNoticeDialog(QDialog* dialog, QAbstractButton* noticeButton)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    noticeButton->setIcon(dialog->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // Taken after the icon is set, since the icon can widen the button and with it the size hint.
    dialog->setFixedSize(dialog->sizeHint()); // a fixed border, as the dialogs always had
}

void InstallEnterWalk(QWidget* owner, const QList<std::pair<QWidget*, QWidget*>>& order)
{
    auto* walk = new EnterWalk(owner);
    for (const auto& [from, to] : order)
        walk->add(from, to);
}

// Targets before the refused edit have already been overwritten when this returns false.
bool ReadAmounts(const QList<AmountEdit>& edits)
{
    for (const AmountEdit& e : edits) {
        const std::optional<Money> amount = trade::ParseAmount(e.edit->text());
        if (!amount) {
            Msg::info(trade::BadAmountText(e.field));
            e.edit->setFocus();
            e.edit->selectAll();
            return false;
        }
        *e.target = *amount;
    }
    return true;
}

void OpenNoticeMail(QWidget* owner, const trade::NoticeMail& mail)
{
    OpenMailComposer(owner, {mail.kind, mail.subject, mail.recipient, mail.tradeNo});
}

void LoadWhenShown(QDialog* dialog, QShowEvent* event, const std::function<bool()>& formShow)
{
    if (event->spontaneous())
        return;
    // Stays false when formShow throws before returning, so that also counts as a failed load.
    bool loaded = false;
    guarded([&] { loaded = formShow(); });
    if (!loaded)
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

void TitleWithTrade(QDialog* dialog, const QString& caption, const QString& tradeNo)
{
    // Both values go into one arg call, so a "%2" inside the caption is not taken for a
    // placeholder.
    dialog->setWindowTitle(tradeNo.isEmpty() ? caption : u"%1（交易编号：%2）"_s.arg(caption, tradeNo));
}


std::optional<trade::TradeData> LoadTradeOrSay(Db& db, const QString& tradeNo)
{
    std::optional<trade::TradeData> loaded = trade::LoadTrade(db, tradeNo);
    if (!loaded)
        Msg::info(u"没有找到交易%1！"_s.arg(tradeNo));
    return loaded;
}

void SetTradeLineColumns(QTableView* grid, const QList<int>& widths)
{
    grid->hideColumn(0);
    // widths skips the hidden column: widths[0] sets column 1, widths[1] column 2.
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c + 1, widths[c]);
    // Must precede the sum below, which reads the final column widths.
    FitColumnsToTitles(grid);
    // The grid is never narrower than its columns (with room for a scroll bar once the lines grow), so
    // the dialog opens showing the last one, 合计, whole.
    int width = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    if (grid->verticalHeader()->isVisible())
        width += grid->verticalHeader()->sizeHint().width();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            width += grid->columnWidth(c);
    grid->setMinimumWidth(width);
}

void OpenTradeLink(const QString& typed)
{
    const QString link = typed.trimmed();
    if (link.isEmpty())
        return;
    const QUrl url(link);
    // QUrl lowercases the scheme, so "HTTP" passes; text without a scheme is refused.
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s) {
        Msg::info(u"只能打开以 http 或 https 开头的网页地址。"_s);
        return;
    }
    OpenInShell(url);
}
