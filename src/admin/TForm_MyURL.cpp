#include "admin/TForm_MyURL.h"

#include "admin/Links.h"
#include "admin/TForm_addURL.h"
#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/ShellWidget.h"
#include "data/Db.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& text)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

TForm_MyURL::TForm_MyURL(QWidget* parent) : QDialog(parent), DBGrid1(new QTableWidget(this))
{
    setObjectName(u"TForm_MyURL"_s);
    setWindowTitle(u"我的链接"_s);
    auto* bar = new QToolBar(this);
    bar->setObjectName(u"ToolBar1"_s);
    ToolButton2 = AddButton(bar, "ToolButton2", u"增加"_s);
    ToolButton3 = AddButton(bar, "ToolButton3", u"删除"_s);
    ToolButton4 = AddButton(bar, "ToolButton4", u"访问"_s);
    ToolButton1 = AddButton(bar, "ToolButton1", u" 关闭 "_s);

    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setAccessibleName(u"链接列表"_s);
    DBGrid1->setColumnCount(2);
    DBGrid1->setHorizontalHeaderLabels({u"名称"_s, u"链接"_s});
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    DBGrid1->setColumnWidth(0, 120);
    DBGrid1->setColumnWidth(1, 320);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(DBGrid1, 1);
    resize(480, 320);

    connect(ToolButton2, &QToolButton::clicked, this, &TForm_MyURL::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TForm_MyURL::ToolButton3Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TForm_MyURL::ToolButton4Click);
    connect(ToolButton1, &QToolButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { ToolButton4Click(); });
}

void TForm_MyURL::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reload();
}

void TForm_MyURL::reload(qint64 selectId, int fallbackRow)
{
    QList<links::Link> rows;
    if (!guarded([&] { rows = links::LinkRows(MainDb()); }))
        return;
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(int(rows.size()));
    int select = rows.isEmpty() ? -1 : qBound(0, fallbackRow, int(rows.size()) - 1);
    const QColor tint(0xEE, 0xF4, 0xFF);
    for (int i = 0; i < rows.size(); ++i) {
        auto* name = new QTableWidgetItem(rows[i].name);
        name->setData(Qt::UserRole, rows[i].id);
        name->setBackground(tint);
        DBGrid1->setItem(i, 0, name);
        DBGrid1->setItem(i, 1, new QTableWidgetItem(rows[i].address));
        if (rows[i].id == selectId)
            select = i;
    }
    if (select >= 0)
        DBGrid1->setCurrentCell(select, 0);
}

qint64 TForm_MyURL::currentId() const
{
    const int row = DBGrid1->currentRow();
    const QTableWidgetItem* item = row >= 0 ? DBGrid1->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void TForm_MyURL::ToolButton2Click()
{
    TForm_addURL dialog(this);
    ExecDialog(dialog);
    if (dialog.LinkName.isEmpty() && dialog.LinkAddress.isEmpty())
        return;
    qint64 id = 0;
    if (guarded([&] { id = links::AddLink(MainDb(), dialog.LinkName, dialog.LinkAddress); }))
        reload(id);
}

void TForm_MyURL::ToolButton3Click()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    if (!Msg::askOkCancel(u"确定删除吗？"_s))
        return;
    const int row = DBGrid1->currentRow();
    if (guarded([&] { links::DeleteLink(MainDb(), id); }))
        reload(0, row);
}

void TForm_MyURL::ToolButton4Click()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || !DBGrid1->item(row, 1))
        return;
    OpenInShell(links::LinkUrl(DBGrid1->item(row, 1)->text()));
}
