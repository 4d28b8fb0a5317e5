#include "customers/TForm_DefineModel.h"

#include "admin/TForm_memolist.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/IniFile.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "customers/MailTemplates.h"
#include "data/Db.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

struct PlaceholderButton {
    QString page;
    QString caption;
    QString name; // what it inserts, in braces
    QString hint;
};

// In reading order; SpeedButton1 … SpeedButton36.
const QList<PlaceholderButton>& PlaceholderButtons()
{
    static const QList<PlaceholderButton> buttons{
        {u"交易"_s, u"[交易编码]"_s, u"交易编码"_s, {}},
        {u"交易"_s, u"[成交时间]"_s, u"成交时间"_s, {}},
        {u"交易"_s, u"[店铺名称]"_s, u"店铺名称"_s, {}},
        {u"交易"_s, u"[应收邮资]"_s, u"应收邮资"_s, u"买家应该付的邮资"_s},
        {u"交易"_s, u"[款项合计]"_s, u"款项合计"_s, u"邮资和货款合计，买家应付款。"_s},
        {u"交易"_s, u"[收款时间]"_s, u"收款时间"_s, {}},
        {u"交易"_s, u"[实际收款]"_s, u"实际收款"_s, {}},
        {u"交易"_s, u"[发货时间]"_s, u"发货时间"_s, {}},
        {u"交易"_s, u"[发货方式]"_s, u"发货方式"_s, {}},
        {u"交易"_s, u"[包裹编号]"_s, u"包裹编号"_s, {}},
        {u"交易"_s, u"[交易链接]"_s, u"交易链接"_s, {}},
        {u"货品"_s, u"[商品列表]"_s, u"商品列表"_s, {}},
        {u"货品"_s, u"[商品名称]"_s, u"商品名称"_s, {}},
        {u"货品"_s, u"[商品单价]"_s, u"商品单价"_s, {}},
        {u"货品"_s, u"[商品数量]"_s, u"商品数量"_s, {}},
        {u"货品"_s, u"[货款合计]"_s, u"货款合计"_s, {}},
        {u"客户"_s, u"[客户姓名]"_s, u"客户姓名"_s, {}},
        {u"客户"_s, u"[客户网名]"_s, u"客户网名"_s, {}},
        {u"客户"_s, u"[客户地址]"_s, u"客户地址"_s, {}},
        {u"客户"_s, u"[客户Email]"_s, u"客户电邮"_s, {}},
        {u"客户"_s, u"[客户电话]"_s, u"客户电话"_s, {}},
        {u"客户"_s, u"[客户邮编]"_s, u"客户邮编"_s, {}},
        {u"客户"_s, u"[客户QQ]"_s, u"客户QQ"_s, {}},
        {u"店主"_s, u"[我的网名]"_s, u"我的网名"_s, {}},
        {u"店主"_s, u"[我的姓名]"_s, u"我的姓名"_s, {}},
        {u"店主"_s, u"[我的电话]"_s, u"我的电话"_s, {}},
        {u"店主"_s, u"[我的手机]"_s, u"我的手机"_s, {}},
        {u"店主"_s, u"[我的Email]"_s, u"我的Email"_s, {}},
        {u"店主"_s, u"[我的QQ]"_s, u"我的QQ"_s, {}},
        {u"店主"_s, u"[我的主页]"_s, u"我的主页"_s, {}},
        {u"店主"_s, u"[我的地址]"_s, u"我的地址"_s, {}},
        {u"店主"_s, u"[我的邮编]"_s, u"我的邮编"_s, {}},
        {u"店主"_s, u"[汇款方式]"_s, u"可接受汇款方式"_s, u"我可以接受的汇款方式"_s},
        {u"店主"_s, u"[交易须知]"_s, u"交易须知"_s, {}},
        {u"系统"_s, u"[当前时间]"_s, u"当前时间"_s, {}},
        {u"系统"_s, u"[当前日期]"_s, u"当前日期"_s, {}},
    };
    return buttons;
}

} // namespace

TForm_DefineModel::TForm_DefineModel(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"TForm_DefineModel"_s);
    setWindowTitle(tr("自定义模板"));

    auto* kinds = new QGroupBox(tr("模板类型"), this);
    auto* kindsLayout = new QVBoxLayout(kinds);
    const QList<std::tuple<const char*, QString, QString>> radios{
        {"Radio_cjtz", tr("网上成交通知"), u"成交通知"_s},
        {"Radio_fhtz", tr("发货通知"), u"发货通知"_s},
        {"Radio_jytx", tr("交易提醒"), u"交易提醒"_s},
        {"Radio_spms", tr("收到货款通知"), u"收款通知"_s},
        {"suiRadioButton1", tr("业务回访"), u"业务回访"_s}};
    for (const auto& [name, text, category] : radios) {
        auto* r = new QRadioButton(text, kinds);
        r->setObjectName(QString::fromLatin1(name));
        kindsLayout->addWidget(r);
        m_radios << r;
        const QString c = category;
        connect(r, &QRadioButton::clicked, this, [this, c] { guarded([&] { chooseCategory(c); }); });
    }
    m_radios.first()->setChecked(true);

    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({u"名称"_s, u"类别"_s, u"标题"_s, u"内容"_s, u"备注"_s});
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_add = new QPushButton(tr("新建[&N]"), this);
    m_add->setObjectName(u"Bit_add"_s);
    m_start = new QPushButton(tr("修改[&M]"), this);
    m_start->setObjectName(u"Bit_Start"_s);
    m_del = new QPushButton(tr("删除[&D]"), this);
    m_del->setObjectName(u"Bit_del"_s);
    auto* forum = new QLabel(u"<a href=\"#\">%1</a>"_s.arg(tr("参观别人的模板>>").toHtmlEscaped()), this);
    forum->setObjectName(u"Label_forum"_s);
    auto* settings = new QToolButton(this);
    settings->setObjectName(u"SpeedButton37"_s);
    settings->setText(tr("基本信息设置>>"));
    settings->setAutoRaise(true);

    auto* right = new QVBoxLayout;
    right->addWidget(kinds);
    right->addWidget(new QLabel(tr("模板名称："), this));
    right->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_start);
    buttons->addWidget(m_del);
    right->addLayout(buttons);
    right->addWidget(forum);
    right->addWidget(settings);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"suiPageControl1"_s);
    QHash<QString, QGridLayout*> grids;
    for (const QString& page : {u"交易"_s, u"货品"_s, u"客户"_s, u"店主"_s, u"系统"_s}) {
        auto* w = new QWidget;
        grids.insert(page, new QGridLayout(w));
        m_pages->addTab(w, page);
    }
    int number = 0;
    QHash<QString, int> placed;
    for (const PlaceholderButton& b : PlaceholderButtons()) {
        auto* button = new QToolButton(this);
        button->setObjectName(u"SpeedButton%1"_s.arg(++number));
        button->setText(b.caption);
        if (!b.hint.isEmpty())
            button->setToolTip(b.hint);
        const int at = placed[b.page]++;
        grids.value(b.page)->addWidget(button, at / 6, at % 6);
        const QString name = b.name;
        connect(button, &QToolButton::clicked, this, [this, name] { insertPlaceholder(name); });
    }
    m_hints = new QPlainTextEdit(this);
    m_hints->setObjectName(u"Memo2"_s);
    m_hints->setReadOnly(true);
    m_hints->setMaximumHeight(110);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(u"suiDBEdit1"_s);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(u"Memo1"_s);
    m_body->setTabChangesFocus(false);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pages, 2);
    top->addWidget(m_hints, 1);
    auto* subject = new QHBoxLayout;
    subject->addWidget(new QLabel(tr("邮件标题:"), this));
    subject->addWidget(m_subject, 1);
    auto* mainArea = new QVBoxLayout;
    mainArea->addLayout(top);
    mainArea->addLayout(subject);
    mainArea->addWidget(m_body, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(mainArea, 3);
    layout->addLayout(right, 1);

    connect(m_add, &QPushButton::clicked, this, [this] { guarded([this] { suitempBit_addClick(); }); });
    connect(m_start, &QPushButton::clicked, this, [this] { guarded([this] { suitempBit_StartClick(); }); });
    connect(m_del, &QPushButton::clicked, this, [this] { guarded([this] { suitempBit_delClick(); }); });
    connect(settings, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton37Click(); }); });
    connect(forum, &QLabel::linkActivated, this, [this] { guarded([this] { forumClick(); }); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrent(); });

    setEditing(false);
    guarded([this] { FormShow(); });
}

void TForm_DefineModel::FormShow()
{
    m_hints->setPlainText(tr("提示：") + u'\n' +
                          tr("  基本元素插入邮件模板后，在发送邮件时调用它，各模板元素将被替换成具体的对应值。") + u'\n' +
                          tr("  在修改或者新建状态下，模板元素才为可选状态。") + u'\n' +
                          tr("  支持五类模板，同一类模板可以对应多个模板，请通过模板名称区分它们。"));
    m_radios.first()->setChecked(true);
    chooseCategory(u"成交通知"_s);
}

void TForm_DefineModel::chooseCategory(const QString& category)
{
    CurrentCategory = category;
    reload();
}

void TForm_DefineModel::reload(qint64 selectId)
{
    m_rows = MailTemplateRows(MainDb(), CurrentCategory);
    m_model->removeRows(0, m_model->rowCount());
    int select = 0;
    for (const MailTemplateRow& r : m_rows) {
        m_model->appendRow({new QStandardItem(r.name), new QStandardItem(r.category), new QStandardItem(r.subject),
                            new QStandardItem(r.body), new QStandardItem(r.note)});
        if (r.id == selectId)
            select = m_model->rowCount() - 1;
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(select, 0));
    showCurrent();
}

qint64 TForm_DefineModel::currentId() const
{
    const int row = m_grid->currentIndex().row();
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

void TForm_DefineModel::showCurrent()
{
    const int row = m_grid->currentIndex().row();
    const bool has = row >= 0 && row < m_rows.size();
    m_subject->setText(has ? m_rows[row].subject : QString());
    m_body->setPlainText(has ? m_rows[row].body : QString());
}

void TForm_DefineModel::setEditing(bool editing)
{
    m_editing = editing;
    m_start->setText(editing ? tr("保存[&S]") : tr("修改[&M]"));
    m_add->setEnabled(!editing);
    m_del->setEnabled(!editing);
    m_body->setReadOnly(!editing);
    m_subject->setReadOnly(!editing);
    // The row being edited stays the one written: no other category or row meanwhile.
    for (QRadioButton* r : m_radios)
        r->setEnabled(!editing);
    m_grid->setEnabled(!editing);
}

void TForm_DefineModel::suitempBit_addClick()
{
    const std::optional<QString> name = Msg::inputText(tr("请输入模板名称"), QString(), QString());
    qint64 id = 0;
    const auto refused = CreateMailTemplate(MainDb(), CurrentSession(), name.value_or(QString()), CurrentCategory, &id);
    if (refused) {
        Msg::info(*refused);
        return;
    }
    reload(id);
    setEditing(true);
    m_body->setFocus();
}

void TForm_DefineModel::suitempBit_StartClick()
{
    if (!m_editing) {
        if (m_rows.isEmpty()) {
            Msg::info(tr("当前没有可以编辑的模板！"));
            return;
        }
        setEditing(true);
        m_body->setFocus();
        return;
    }
    const qint64 id = currentId();
    SaveMailTemplate(MainDb(), CurrentSession(), id, m_subject->text(), m_body->toPlainText());
    setEditing(false);
    reload(id);
}

void TForm_DefineModel::suitempBit_delClick()
{
    if (m_rows.isEmpty())
        return;
    if (!Msg::askOkCancel(tr("确定删除吗？")))
        return;
    DeleteMailTemplate(MainDb(), CurrentSession(), currentId());
    reload();
}

void TForm_DefineModel::insertPlaceholder(const QString& name)
{
    if (m_body->isReadOnly())
        return;
    m_body->insertPlainText(PlaceholderText(name)); // replaces the selection, the caret after it
    m_body->setFocus();
}

void TForm_DefineModel::SpeedButton37Click()
{
    // The owner's details sit among the system settings, which only a super user may change.
    RequireRight(CurrentSession(), rights::SuperUser);
    TForm_memolist settings(this);
    settings.exec();
}

void TForm_DefineModel::forumClick()
{
    IniFile config(AppPath(u"config.ini"_s));
    config.load();
    const QString address = config.value(u"Web"_s, u"Forum"_s).trimmed();
    if (address.isEmpty()) {
        Msg::info(tr("没有设置模板论坛的地址（config.ini 的 [Web] Forum）。"));
        return;
    }
    OpenInShell(QUrl(address));
}
