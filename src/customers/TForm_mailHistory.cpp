#include "customers/TForm_mailHistory.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {
// Tree nodes under 全部, with their kind codes.
const QList<std::pair<QString, QString>> Nodes{{u"成交通知"_s, u"CJTZ"_s},
                                               {u"交易提醒"_s, u"JYTX"_s},
                                               {u"发货通知"_s, u"FHTZ"_s},
                                               {u"收款通知"_s, u"SKTZ"_s},
                                               {u"客户回访"_s, u"YWHF"_s}};
const QStringList SortOrders{u"时间 DESC"_s, u"时间"_s, u"收件人"_s, u"主题"_s, u"目的地址"_s};
} // namespace

TForm_mailHistory::TForm_mailHistory(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"TForm_mailHistory"_s);
    setWindowTitle(tr("历史邮件"));
    m_model = new SqlListModel(MainDb(), this);
    m_model->setColumns({{u"主题"_s, {}, schema::ColType::Text, 200},
                         {u"目的地址"_s, {}, schema::ColType::Text, 160},
                         {u"收件人"_s, {}, schema::ColType::Text, 140},
                         {u"时间"_s, {}, schema::ColType::DateTime, 140}});
    m_model->setExtraFields({u"内容"_s});

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(m_tree, {tr("全部")});
    for (const auto& [node, code] : Nodes)
        new QTreeWidgetItem(root, {node});
    m_tree->expandAll();

    m_mode = new QComboBox(this);
    m_mode->setObjectName(u"ComboBox1"_s);
    m_mode->addItems({tr("显示全部"), tr("按收件人查询"), tr("按主题查询"), tr("按目的地址查询"), tr("按内容查询")});
    m_text = new QLineEdit(this);
    m_text->setObjectName(u"Edit1"_s);
    auto* find = new QPushButton(tr("查询[&S]"), this);
    find->setObjectName(u"BitBtn1"_s);
    m_sort = new QComboBox(this);
    m_sort->setObjectName(u"ComboBox2"_s);
    m_sort->addItems({tr("按时间排序（降）"), tr("按时间排序（升）"), tr("按收件人排序"), tr("按主题排序"), tr("按目的地址排序")});
    auto* del = new QToolButton(this);
    del->setObjectName(u"SpeedButton1"_s);
    del->setText(tr("删除"));
    del->setToolTip(tr("删除"));
    auto* clear = new QToolButton(this);
    clear->setObjectName(u"SpeedButton2"_s);
    clear->setText(tr("清空"));
    clear->setToolTip(tr("清空"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, m_model->columns()[c].width);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(u"DBMemo1"_s);
    m_body->setReadOnly(true);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_total = new QLabel(this);
    m_total->setObjectName(u"StatusTotal"_s);
    m_current = new QLabel(this);
    m_current->setObjectName(u"StatusCurrent"_s);
    status->addWidget(m_total, 1);
    status->addWidget(m_current, 1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_mode);
    bar->addWidget(m_text, 1);
    bar->addWidget(find);
    bar->addStretch();
    bar->addWidget(m_sort);
    bar->addWidget(del);
    bar->addWidget(clear);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    auto* split = new QSplitter(Qt::Vertical, right);
    split->addWidget(m_grid);
    split->addWidget(m_body);
    split->setStretchFactor(0, 3);
    rightLayout->addWidget(split, 1);
    auto* main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(m_tree);
    main->addWidget(right);
    main->setStretchFactor(1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(main, 1);
    layout->addWidget(status);

    connect(find, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { guarded([this] { search(); }); });
    connect(m_mode, &QComboBox::currentTextChanged, this, [this](const QString& t) { guarded([&] { searchModeChanged(t); }); });
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int i) { guarded([&] { sortChanged(i); }); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { guarded([this] { treeClicked(); }); });
    connect(del, &QToolButton::clicked, this, [this] { guarded([this] { deleteCurrent(); }); });
    connect(clear, &QToolButton::clicked, this, [this] { guarded([this] { clearAll(); }); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        guarded([&] {
            m_model->sortByColumn(c);
            currentChanged();
        });
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
        currentChanged();
    });

    FormShow();
}

void TForm_mailHistory::FormShow()
{
    m_searchBase = MailHistorySearchFilter(MailHistorySearch::All, {});
    show(m_searchBase, SortOrders[0]);
}

void TForm_mailHistory::show(const MailHistoryFilter& filter, const QString& order)
{
    m_shown = filter;
    m_model->setQuery(filter.fromWhere, filter.params, u"id"_s, order);
    currentChanged();
}

void TForm_mailHistory::search()
{
    const QString text = m_text->text().trimmed();
    if (text.isEmpty()) {
        Msg::info(tr("请输入查询内容后再查询！"));
        m_text->clear();
        m_text->setFocus();
        return;
    }
    const auto mode = MailHistorySearch(std::max(0, m_mode->currentIndex()));
    m_searchBase = MailHistorySearchFilter(mode, text);
    show(m_searchBase, SortOrders[0]);
    if (m_model->totalCount() == 0)
        Msg::info(tr("无此记录，请重新输入！"));
    m_text->setFocus();
}

void TForm_mailHistory::searchModeChanged(const QString& text)
{
    if (text == tr("显示全部")) {
        m_searchBase = MailHistorySearchFilter(MailHistorySearch::All, {});
        show(m_searchBase, SortOrders[0]);
    }
    m_text->setFocus();
}

void TForm_mailHistory::sortChanged(int index)
{
    if (index < 0 || index >= SortOrders.size())
        return;
    show(m_shown, SortOrders[index]);
}

void TForm_mailHistory::treeClicked()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    QString code;
    for (const auto& [node, kind] : Nodes) {
        if (item->text(0) == node)
            code = kind;
    }
    show(MailHistoryKindFilter(code), u"时间"_s);
}

void TForm_mailHistory::deleteCurrent()
{
    const int row = m_grid->currentIndex().row();
    if (m_model->totalCount() == 0 || row < 0)
        return;
    if (!Msg::askOkCancel(tr("确定删除吗？")))
        return;
    DeleteMailHistory(MainDb(), CurrentSession(), m_model->key(row).toLongLong());
    m_model->reload();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
    currentChanged();
}

void TForm_mailHistory::clearAll()
{
    if (!Msg::askOkCancel(tr("确定清空全部历史邮件吗？"))) {
        Msg::info(tr("操作被取消！"));
        return;
    }
    ClearMailHistory(MainDb(), CurrentSession());
    m_model->reload();
    currentChanged();
}

void TForm_mailHistory::currentChanged()
{
    const int row = m_grid->currentIndex().row();
    const bool has = row >= 0 && row < m_model->rowCount();
    m_body->setPlainText(has ? m_model->value(row, u"内容"_s).toString() : QString());
    m_total->setText(RecordCountText(m_model->totalCount()));
    m_current->setText(CurrentRowText(has ? row + 1 : 0));
}
