#include "stock/TForm_provide.h"

#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "stock/Suppliers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using stock::SupplierField;

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TForm_provide::TForm_provide(QWidget* parent) : QWidget(parent), m_model(new SqlListModel(MainDb(), this))
{
    setObjectName(u"TForm_provide"_s);
    setWindowTitle(u"供应商目录"_s);
    auto* splitter = new QSplitter(this);
    DBGrid2 = new QTableView(splitter);
    DBGrid2->setObjectName(u"DBGrid2"_s);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* panel = new QWidget(splitter);
    panel->setObjectName(u"Panel1"_s);
    auto* form = new QFormLayout;
    DBEdit1 = edit(panel, "DBEdit1");
    DBEdit2 = edit(panel, "DBEdit2");
    DBEdit3 = edit(panel, "DBEdit3");
    DBEdit4 = edit(panel, "DBEdit4");
    DBEdit5 = edit(panel, "DBEdit5");
    DBEdit6 = edit(panel, "DBEdit6");
    DBEdit7 = edit(panel, "DBEdit7");
    DBMemo1 = new QPlainTextEdit(panel);
    DBMemo1->setObjectName(u"DBMemo1"_s);
    form->addRow(u"名称："_s, DBEdit1);
    form->addRow(u"联系人："_s, DBEdit2);
    form->addRow(u"电话："_s, DBEdit3);
    form->addRow(u"地址："_s, DBEdit4);
    form->addRow(u"邮编："_s, DBEdit5);
    form->addRow(u"Email："_s, DBEdit6);
    form->addRow(u"传真："_s, DBEdit7);
    form->addRow(u"备注："_s, DBMemo1);
    BitBtn1 = button(panel, "BitBtn1", RecordMode::newCaption());
    BitBtn2 = button(panel, "BitBtn2", RecordMode::modifyCaption());
    BitBtn3 = button(panel, "BitBtn3", u"删除[&D]"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(form);
    panelLayout->addLayout(buttons);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(u"StatusPanel0"_s);
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName(u"StatusPanel1"_s);
    auto* status = new QHBoxLayout;
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);
    status->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(status);

    m_model->setColumns(stock::SupplierColumns());
    DBGrid2->setModel(m_model);
    for (int i = 0; i < m_model->columns().size(); ++i)
        DBGrid2->setColumnWidth(i, m_model->columns()[i].width);
    DBGrid2->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid2->horizontalHeader()->setSectionsClickable(true);
    FitColumnsToTitles(DBGrid2);
    connect(DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            const qint64 id = currentId();
            m_model->sortByColumn(column);
            selectRow(std::max(m_model->rowOfKey(id), 0));
        });
    });
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        showCurrentRow();
        updateStatus();
    });

    m_mode = new RecordMode(BitBtn1, BitBtn2, BitBtn3, this);
    m_mode->setRight(rights::DirectoryEdit);
    m_mode->setEditors({DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBMemo1});
    m_mode->setLockedWhileEditing({DBGrid2});
    m_mode->onAdd = [this] { startAdding(); };
    m_mode->onChange = [this] { startChanging(); };
    m_mode->onSave = [this](RecordMode::Mode mode) { saveRecord(mode); };
    m_mode->onDelete = [this] { deleteRecord(); };
    m_mode->onAbandon = [this] { showCurrentRow(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_provide::afterModeChange);

    // Enter checks the field it leaves: the name against the directory, the others against their limits.
    connect(DBEdit1, &QLineEdit::returnPressed, this, [this] {
        if (!m_mode->editing())
            return;
        guarded([this] {
            stock::CheckSupplierName(MainDb(), DBEdit1->text(), m_mode->mode() == RecordMode::Changing ? m_editId : 0);
            DBEdit2->setFocus();
        });
    });
    const QList<std::pair<QLineEdit*, SupplierField>> chain{{DBEdit2, SupplierField::Contact},
                                                            {DBEdit3, SupplierField::Phone},
                                                            {DBEdit4, SupplierField::Address},
                                                            {DBEdit5, SupplierField::Postcode},
                                                            {DBEdit6, SupplierField::Email},
                                                            {DBEdit7, SupplierField::Fax}};
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QLineEdit* from = chain[i].first;
        const SupplierField field = chain[i].second;
        QWidget* to = i + 1 < chain.size() ? static_cast<QWidget*>(chain[i + 1].first) : DBMemo1;
        connect(from, &QLineEdit::returnPressed, this, [this, from, field, to] {
            if (!m_mode->editing())
                return;
            guarded([&] {
                stock::CheckSupplierField(field, from->text());
                to->setFocus();
            });
        });
    }

    guarded([this] { FormShow(); });
}

void TForm_provide::FormShow()
{
    m_model->setQuery(u"FROM 供应商目录"_s, {}, u"id"_s);
    selectRow(0);
}

qint64 TForm_provide::currentId() const
{
    const QModelIndex index = DBGrid2->currentIndex();
    return index.isValid() ? m_model->key(index.row()).toLongLong() : 0;
}

void TForm_provide::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        DBGrid2->setCurrentIndex(m_model->index(row, 0));
    showCurrentRow();
    updateStatus();
}

void TForm_provide::updateStatus()
{
    const QModelIndex index = DBGrid2->currentIndex();
    StatusPanel0->setText(RecordCountText(m_model->totalCount()));
    StatusPanel1->setText(CurrentRowText(index.isValid() ? index.row() + 1 : 0));
}

void TForm_provide::clearEditors()
{
    for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7})
        e->clear();
    DBMemo1->clear();
}

void TForm_provide::showCurrentRow()
{
    if (m_mode && m_mode->editing())
        return;
    guarded([this] {
        clearEditors();
        const qint64 id = currentId();
        const std::optional<stock::Supplier> s = id ? stock::ReadSupplier(MainDb(), id) : std::nullopt;
        if (!s)
            return;
        DBEdit1->setText(s->name);
        DBEdit2->setText(s->contact);
        DBEdit3->setText(s->phone);
        DBEdit4->setText(s->address);
        DBEdit5->setText(s->postcode);
        DBEdit6->setText(s->email);
        DBEdit7->setText(s->fax);
        DBMemo1->setPlainText(s->remark);
    });
}

void TForm_provide::startAdding()
{
    m_editId = 0;
    clearEditors();
    DBEdit1->setFocus();
}

void TForm_provide::startChanging()
{
    const qint64 id = currentId();
    if (!id)
        throw AppError(u"没有可以修改的记录！"_s);
    showCurrentRow();
    m_editId = id;
    DBEdit1->setFocus();
}

QWidget* TForm_provide::editorOf(int field) const
{
    switch (SupplierField(field)) {
    case SupplierField::Name: return DBEdit1;
    case SupplierField::Contact: return DBEdit2;
    case SupplierField::Phone: return DBEdit3;
    case SupplierField::Address: return DBEdit4;
    case SupplierField::Postcode: return DBEdit5;
    case SupplierField::Email: return DBEdit6;
    case SupplierField::Fax: return DBEdit7;
    case SupplierField::Remark: return DBMemo1;
    }
    return DBEdit1;
}

void TForm_provide::saveRecord(RecordMode::Mode mode)
{
    stock::Supplier s;
    s.id = mode == RecordMode::Changing ? m_editId : 0;
    s.name = DBEdit1->text();
    s.contact = DBEdit2->text();
    s.phone = DBEdit3->text();
    s.address = DBEdit4->text();
    s.postcode = DBEdit5->text();
    s.email = DBEdit6->text();
    s.fax = DBEdit7->text();
    s.remark = DBMemo1->toPlainText();
    try {
        m_savedId = stock::SaveSupplier(MainDb(), CurrentSession(), s);
        m_savedMode = mode;
    } catch (const stock::SupplierRefused& e) {
        editorOf(int(e.field()))->setFocus();
        throw;
    }
}

void TForm_provide::afterModeChange(RecordMode::Mode mode)
{
    if (mode != RecordMode::Browse || !m_savedId)
        return;
    const qint64 id = std::exchange(m_savedId, 0);
    guarded([&] {
        m_model->reload();
        selectRow(std::max(m_model->rowOfKey(id), 0));
    });
    Msg::info(m_savedMode == RecordMode::Changing ? u"供应商信息修改成功！"_s : u"供应商信息添加成功！"_s);
}

void TForm_provide::deleteRecord()
{
    const qint64 id = currentId();
    if (!id)
        return;
    if (!Msg::askOkCancel(u"确定删除吗？"_s))
        return;
    const int row = DBGrid2->currentIndex().row();
    stock::DeleteSupplier(MainDb(), CurrentSession(), id);
    m_model->reload();
    selectRow(std::min(row, m_model->rowCount() - 1));
}
