/*
 * Edits the mail templates of one category at a time, keeping the loaded rows in m_rows and
 * mirroring them, in the same order, in the grid's model, so a grid row number indexes both.
 * Choosing a category reloads the list, and a row change copies that row's subject and body into
 * the two fields. setEditing switches the whole form between browsing and editing; while editing,
 * the row and category are locked, so the save reaches the row that was opened. Creating, saving
 * and deleting write to the database and then reload from it.
 */
#include "customers/TForm_DefineModel.h"
#include "ui_TForm_DefineModel.h"

#include "admin/TForm_memolist.h"
#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/IniFile.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "customers/MailTemplates.h"
#include "data/Db.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// What the placeholder buttons SpeedButton1 … SpeedButton36 insert, in braces, page by page:
// 交易, 货品, 客户, 店主, 系统.
const QStringList PlaceholderNames{
    u"交易编码"_s, u"成交时间"_s, u"店铺名称"_s, u"应收邮资"_s, u"款项合计"_s, u"收款时间"_s,
    u"实际收款"_s, u"发货时间"_s, u"发货方式"_s, u"包裹编号"_s, u"交易链接"_s,
    u"商品列表"_s, u"商品名称"_s, u"商品单价"_s, u"商品数量"_s, u"货款合计"_s,
    u"客户姓名"_s, u"客户网名"_s, u"客户地址"_s, u"客户电邮"_s, u"客户电话"_s, u"客户邮编"_s, u"客户QQ"_s,
    u"我的网名"_s, u"我的姓名"_s, u"我的电话"_s, u"我的手机"_s, u"我的Email"_s, u"我的QQ"_s,
    u"我的主页"_s, u"我的地址"_s, u"我的邮编"_s, u"可接受汇款方式"_s, u"交易须知"_s,
    u"当前时间"_s, u"当前日期"_s,
};

} // namespace

TForm_DefineModel::TForm_DefineModel(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm_DefineModel>()), m_model(new QStandardItemModel(0, 5, this))
{
    ui->setupUi(this);
    // The first entry has to stay 成交通知: FormShow checks the first radio button and loads that
    // category by name.
    const QList<std::pair<QRadioButton*, QString>> radios{{ui->Radio_cjtz, u"成交通知"_s},
                                                          {ui->Radio_fhtz, u"发货通知"_s},
                                                          {ui->Radio_jytx, u"交易提醒"_s},
                                                          {ui->Radio_spms, u"收款通知"_s},
                                                          {ui->suiRadioButton1, u"业务回访"_s}};
    for (const auto& [r, category] : radios) {
        m_radios << r;
        // The lambda needs its own string, as the list it comes from ends with the constructor and
        // clicks arrive later.
        const QString c = category;
        connect(r, &QRadioButton::clicked, this, [this, c] { guarded([&] { chooseCategory(c); }); });
    }

    m_model->setHorizontalHeaderLabels({u"名称"_s, u"类别"_s, u"标题"_s, u"内容"_s, u"备注"_s});
    ui->DBGrid1->setModel(m_model);
    // Position decides the pairing: entry 0, 交易编码, belongs to SpeedButton1 and entry 35, 当前日期, to
    // SpeedButton36. Inserting or moving a name shifts what the later buttons write, and each
    // entry needs a button of that number in the form.
    for (int i = 0; i < PlaceholderNames.size(); ++i) {
        const QString name = PlaceholderNames[i];
        connect(findChild<QToolButton*>(u"SpeedButton%1"_s.arg(i + 1)), &QToolButton::clicked, this,
                [this, name] { insertPlaceholder(name); });
    }

    connect(ui->Bit_add, &QPushButton::clicked, this, [this] { guarded([this] { suitempBit_addClick(); }); });
    connect(ui->Bit_Start, &QPushButton::clicked, this, [this] { guarded([this] { suitempBit_StartClick(); }); });
    connect(ui->Bit_del, &QPushButton::clicked, this, [this] { guarded([this] { suitempBit_delClick(); }); });
    connect(ui->SpeedButton37, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton37Click(); }); });
    // The target carried by the clicked link is dropped; forumClick takes the address from
    // config.ini.
    connect(ui->Label_forum, &QLabel::linkActivated, this, [this] { guarded([this] { forumClick(); }); });
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrent(); });

    // Locks the fields before the first load, so the form is read-only even if that load fails.
    setEditing(false);
    guarded([this] { FormShow(); });
}

TForm_DefineModel::~TForm_DefineModel() = default;

void TForm_DefineModel::FormShow()
{
    ui->Memo2->setPlainText(tr("提示：") + u'\n' +
                          tr("  基本元素插入邮件模板后，在发送邮件时调用它，各模板元素将被替换成具体的对应值。") + u'\n' +
                          tr("  在修改或者新建状态下，模板元素才为可选状态。") + u'\n' +
                          tr("  支持五类模板，同一类模板可以对应多个模板，请通过模板名称区分它们。"));
    // setChecked does not emit clicked, the signal the radio buttons are connected to, so the
    // category is loaded by an explicit call.
    m_radios.first()->setChecked(true);
    chooseCategory(u"成交通知"_s);
}

void TForm_DefineModel::chooseCategory(const QString& category)
{
    CurrentCategory = category;
    reload();
}

// Refills the list and selects the row whose id is selectId, or the first row when none matches,
// as after a deletion.
void TForm_DefineModel::reload(qint64 selectId)
{
    // Replacing m_rows before clearing the model means a row change fired by the removal can meet
    // a list of another length; the range checks in showCurrent and currentId cover that.
    m_rows = MailTemplateRows(MainDb(), CurrentCategory);
    m_model->removeRows(0, m_model->rowCount());
    int select = 0;
    for (const MailTemplateRow& r : m_rows) {
        m_model->appendRow({new QStandardItem(r.name), new QStandardItem(r.category), new QStandardItem(r.subject),
                            new QStandardItem(r.body), new QStandardItem(r.note)});
        // The row just appended is the last one: a match on the third template gives 3 - 1 = 2.
        if (r.id == selectId)
            select = m_model->rowCount() - 1;
    }
    if (m_model->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(select, 0));
    // Needed for an empty category, where no row becomes current and the fields must be blanked.
    showCurrent();
}

qint64 TForm_DefineModel::currentId() const
{
    const int row = ui->DBGrid1->currentIndex().row();
    // An invalid index has row -1, so with nothing selected the result is 0.
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

void TForm_DefineModel::showCurrent()
{
    const int row = ui->DBGrid1->currentIndex().row();
    const bool has = row >= 0 && row < m_rows.size();
    ui->suiDBEdit1->setText(has ? m_rows[row].subject : QString());
    ui->Memo1->setPlainText(has ? m_rows[row].body : QString());
}

// Bit_Start serves both states, as the edit button when browsing and the save button when editing.
// The placeholder buttons are not switched here; insertPlaceholder checks the body's read-only
// state instead.
void TForm_DefineModel::setEditing(bool editing)
{
    m_editing = editing;
    ui->Bit_Start->setText(editing ? tr("保存[&S]") : tr("修改[&M]"));
    ui->Bit_add->setEnabled(!editing);
    ui->Bit_del->setEnabled(!editing);
    ui->Memo1->setReadOnly(!editing);
    ui->suiDBEdit1->setReadOnly(!editing);
    // The row being edited stays the one written: no other category or row meanwhile.
    for (QRadioButton* r : m_radios)
        r->setEnabled(!editing);
    ui->DBGrid1->setEnabled(!editing);
}

void TForm_DefineModel::suitempBit_addClick()
{
    const std::optional<QString> name = Msg::inputText(tr("请输入模板名称"), QString(), QString());
    qint64 id = 0;
    // A prompt that returns no value is passed on as an empty name. The new template gets the
    // category being shown, which cannot be changed on this form afterwards.
    const auto refused = CreateMailTemplate(MainDb(), CurrentSession(), name.value_or(QString()), CurrentCategory, &id);
    if (refused) {
        Msg::info(*refused);
        return;
    }
    // The new row must be current before editing starts, because saving takes its id from the
    // current row.
    reload(id);
    setEditing(true);
    ui->Memo1->setFocus();
}

void TForm_DefineModel::suitempBit_StartClick()
{
    if (!m_editing) {
        if (m_rows.isEmpty()) {
            Msg::info(tr("当前没有可以编辑的模板！"));
            return;
        }
        setEditing(true);
        ui->Memo1->setFocus();
        return;
    }
    // The grid has been disabled since editing began, so this is still the template that was
    // opened.
    const qint64 id = currentId();
    SaveMailTemplate(MainDb(), CurrentSession(), id, ui->suiDBEdit1->text(), ui->Memo1->toPlainText());
    // Reached after the write: if that throws, the form stays in editing with the typed text
    // intact. The reload then shows what the database holds and selects the same template again.
    setEditing(false);
    reload(id);
}

void TForm_DefineModel::suitempBit_delClick()
{
    if (m_rows.isEmpty())
        return;
    if (!Msg::confirmDestructive(tr("确定删除吗？")))
        return;
    DeleteMailTemplate(MainDb(), CurrentSession(), currentId());
    reload();
}

void TForm_DefineModel::insertPlaceholder(const QString& name)
{
    // Outside editing a placeholder click does nothing, since insertPlainText would change even a
    // read-only body.
    if (ui->Memo1->isReadOnly())
        return;
    ui->Memo1->insertPlainText(PlaceholderText(name)); // replaces the selection, the caret after it
    ui->Memo1->setFocus();
}

void TForm_DefineModel::SpeedButton37Click()
{
    // The owner's details sit among the system settings, which only a super user may change.
    RequireRight(CurrentSession(), rights::SuperUser);
    TForm_memolist settings(this);
    ExecDialog(settings);
}

void TForm_DefineModel::forumClick()
{
    // The file is read at each click, so a changed address works without a restart. A value of
    // spaces alone counts as not set.
    IniFile config(AppPath(u"config.ini"_s));
    config.load();
    const QString address = config.value(u"Web"_s, u"Forum"_s).trimmed();
    if (address.isEmpty()) {
        Msg::info(tr("没有设置模板论坛的地址（config.ini 的 [Web] Forum）。"));
        return;
    }
    OpenInShell(QUrl(address));
}
