/*
 * Lists stored mails through one SqlListModel. Searching, a click in the tree and the sort box all
 * end in show, which remembers the filter in m_shown and gives it to the model with an order. When
 * the model is read again, its reset makes the first row current, except during a title click,
 * which m_sorting marks. currentChanged then brings the mail text and the status bar in line with
 * the current row.
 */
#include "customers/TForm_mailHistory.h"
#include "ui_TForm_mailHistory.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {
// Tree nodes under 全部, with their kind codes.
const QList<std::pair<QString, QString>> Nodes{{u"成交通知"_s, u"CJTZ"_s},
                                               {u"交易提醒"_s, u"JYTX"_s},
                                               {u"发货通知"_s, u"FHTZ"_s},
                                               {u"收款通知"_s, u"SKTZ"_s},
                                               {u"客户回访"_s, u"YWHF"_s}};
// The position in this list is the index of the sort box, so both must keep the same order. The
// first entry, newest first, is also the order after opening and after a search.
const QStringList SortOrders{u"时间 DESC"_s, u"时间"_s, u"收件人"_s, u"主题"_s, u"目的地址"_s};
} // namespace

TForm_mailHistory::TForm_mailHistory(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm_mailHistory>()), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    ui->Splitter1->setStretchFactor(1, 4);
    ui->Splitter2->setStretchFactor(0, 3);
    ui->StatusBar1->addWidget(ui->StatusTotal, 1);
    ui->StatusBar1->addWidget(ui->StatusCurrent, 1);
    m_model->setColumns({{u"主题"_s, {}, schema::ColType::Text, 200},
                         {u"目的地址"_s, {}, schema::ColType::Text, 160},
                         {u"收件人"_s, {}, schema::ColType::Text, 140},
                         {u"时间"_s, {}, schema::ColType::DateTime, 140}});
    // Read with each row but not shown as a column; currentChanged takes the mail text from it.
    m_model->setExtraFields({u"内容"_s});

    // The top node has no entry in Nodes, so a click on it leaves the kind code empty.
    auto* root = new QTreeWidgetItem(ui->TreeView1, {tr("全部")});
    for (const auto& [node, code] : Nodes)
        new QTreeWidgetItem(root, {node});
    ui->TreeView1->expandAll();

    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    for (int c = 0; c < m_model->columnCount(); ++c)
        ui->DBGrid1->setColumnWidth(c, m_model->columns()[c].width);

    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(ui->Edit1, &QLineEdit::returnPressed, this, [this] { guarded([this] { search(); }); });
    connect(ui->ComboBox1, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { guarded([&] { searchModeChanged(t); }); });
    connect(ui->ComboBox2, &QComboBox::currentIndexChanged, this, [this](int i) { guarded([&] { sortChanged(i); }); });
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, [this] { guarded([this] { treeClicked(); }); });
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { deleteCurrent(); }); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { clearAll(); }); });
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        guarded([&] {
            const int row = ui->DBGrid1->currentIndex().row();
            // Remembered before sorting, because the row number means another mail afterwards. An
            // invalid variant stands for no current row.
            const QVariant id = row >= 0 && row < m_model->rowCount() ? m_model->key(row) : QVariant();
            {
                // Holds only while the model sorts, and is put back even if sorting throws;
                // otherwise later resets would no longer select the first row.
                const QScopedValueRollback sorting(m_sorting, true);
                m_model->sortByColumn(c);
            }
            currentChanged();
            PlaceAfterSort(ui->DBGrid1, m_model, id);
        });
    });
    // The selection model belongs to the model set on the view, so this connection has to come
    // after setModel.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A title click keeps the mail the operator stands on.
        if (m_model->rowCount() > 0 && !m_sorting)
            ui->DBGrid1->setCurrentIndex(m_model->index(0, 0));
        currentChanged();
    });

    // Runs last, so the handlers above are in place for the first reading of the list.
    FormShow();
}

TForm_mailHistory::~TForm_mailHistory() = default;

void TForm_mailHistory::FormShow()
{
    m_searchBase = MailHistorySearchFilter(MailHistorySearch::All, {});
    show(m_searchBase, SortOrders[0]);
}

// The one way a new filter or order reaches the model. sortChanged passes m_shown itself as the
// filter, so m_shown must not be cleared before the assignment.
void TForm_mailHistory::show(const MailHistoryFilter& filter, const QString& order)
{
    m_shown = filter;
    m_model->setQuery(filter.fromWhere, filter.params, u"id"_s, order);
    // Called here as well, so that the text and the counts are right even when the current row has
    // not moved.
    currentChanged();
}

void TForm_mailHistory::search()
{
    const QString text = ui->Edit1->text().trimmed();
    if (text.isEmpty()) {
        Msg::info(tr("请输入查询内容后再查询！"));
        ui->Edit1->clear();
        ui->Edit1->setFocus();
        return;
    }
    // The index is cast straight to the search kind, so the entries of the box must stand in the
    // order of the enum. No choice, index -1, counts as 0.
    const auto mode = MailHistorySearch(std::max(0, ui->ComboBox1->currentIndex()));
    m_searchBase = MailHistorySearchFilter(mode, text);
    show(m_searchBase, SortOrders[0]);
    if (m_model->totalCount() == 0)
        Msg::info(tr("无此记录，请重新输入！"));
    ui->Edit1->setFocus();
}

void TForm_mailHistory::searchModeChanged(const QString& text)
{
    // Only this choice reads the list at once. The others wait for the search button or Enter, as
    // they need a text first.
    if (text == tr("显示全部")) {
        m_searchBase = MailHistorySearchFilter(MailHistorySearch::All, {});
        show(m_searchBase, SortOrders[0]);
    }
    ui->Edit1->setFocus();
}

void TForm_mailHistory::sortChanged(int index)
{
    // A combo box reports -1 when it has no current entry.
    if (index < 0 || index >= SortOrders.size())
        return;
    // Sorts what is on show, so the order applies to a tree choice as well as to a search.
    show(m_shown, SortOrders[index]);
}

void TForm_mailHistory::treeClicked()
{
    QTreeWidgetItem* item = ui->TreeView1->currentItem();
    if (!item)
        return;
    QString code;
    // Turns the node's text into its kind code: 发货通知 gives FHTZ. The tree lists the oldest mail
    // first, unlike a search, whatever the sort box says.
    for (const auto& [node, kind] : Nodes) {
        if (item->text(0) == node)
            code = kind;
    }
    show(MailHistoryKindFilter(code), u"时间"_s);
}

void TForm_mailHistory::deleteCurrent()
{
    const int row = ui->DBGrid1->currentIndex().row();
    if (m_model->totalCount() == 0 || row < 0)
        return;
    if (!Msg::confirmDestructive(tr("确定删除吗？")))
        return;
    // The key is read from the row before the reload, as the row number is only good for the list
    // as it stands now.
    DeleteMailHistory(MainDb(), CurrentSession(), m_model->key(row).toLongLong());
    m_model->reload();
    // The reset has moved the cursor to the top, so it is put back here. With three mails and
    // index 2 deleted, min(2, 1) selects index 1, the new last one.
    if (m_model->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
    currentChanged();
}

void TForm_mailHistory::clearAll()
{
    if (!Msg::confirmDestructive(tr("确定清空全部历史邮件吗？"))) {
        Msg::info(tr("操作被取消！"));
        return;
    }
    ClearMailHistory(MainDb(), CurrentSession());
    m_model->reload();
    currentChanged();
}

// Brings the text and both status fields in line with the current row. Without a valid row the
// text is emptied and the position is 0; otherwise it counts from 1, so row index 4 shows as 5.
void TForm_mailHistory::currentChanged()
{
    const int row = ui->DBGrid1->currentIndex().row();
    const bool has = row >= 0 && row < m_model->rowCount();
    ui->DBMemo1->setPlainText(has ? m_model->value(row, u"内容"_s).toString() : QString());
    ShowRecordCount(ui->StatusTotal, m_model);
    ui->StatusCurrent->setText(CurrentRowText(has ? row + 1 : 0));
}
