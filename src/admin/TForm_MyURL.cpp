/*
 * Lists the stored links in a table and lets the operator add, delete, change and open them. Each
 * row keeps its database id in the name cell, which currentId reads back for changing and
 * deleting. After a successful change to the database reload rebuilds the whole table and picks
 * the row to select, so the grid follows what is stored.
 */
#include "admin/TForm_MyURL.h"
#include "ui_TForm_MyURL.h"

#include "common/FormUi.h"

#include "admin/Links.h"
#include "admin/TForm_addURL.h"
#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/ShellWidget.h"
#include "data/Db.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

TForm_MyURL::TForm_MyURL(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_MyURL)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    ui->DBGrid1->setColumnCount(2);
    ui->DBGrid1->setHorizontalHeaderLabels({u"名称"_s, u"链接"_s});
    QFont bold = ui->DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    ui->DBGrid1->horizontalHeader()->setFont(bold);
    ui->DBGrid1->setColumnWidth(0, 120);
    ui->DBGrid1->setColumnWidth(1, 320);
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ui->DBGrid1->verticalHeader()->hide();

    connect(ui->ToolButton2, &QToolButton::clicked, this, &TForm_MyURL::ToolButton2Click);
    connect(ui->ToolButton3, &QToolButton::clicked, this, &TForm_MyURL::ToolButton3Click);
    connect(ui->ToolButton5, &QToolButton::clicked, this, &TForm_MyURL::ToolButton5Click);
    // The filter sees the table's key presses before the table handles them, which is how Enter
    // can be taken over in eventFilter.
    ui->DBGrid1->installEventFilter(this);
    connect(ui->ToolButton4, &QToolButton::clicked, this, &TForm_MyURL::ToolButton4Click);
    connect(ui->ToolButton1, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { ToolButton4Click(); });
}

TForm_MyURL::~TForm_MyURL() { delete ui; }

void TForm_MyURL::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reload();
}

// Selects the row whose id is selectId; when none matches, it selects fallbackRow, limited to the
// rows there are.
void TForm_MyURL::reload(qint64 selectId, int fallbackRow)
{
    // Read into a local list first, so a failed query leaves the old rows and the selection in
    // place.
    QList<links::Link> rows;
    if (!guarded([&] { rows = links::LinkRows(MainDb()); }))
        return;
    // Going through zero rows drops the old items and the old current cell before the new ones are
    // set.
    ui->DBGrid1->setRowCount(0);
    ui->DBGrid1->setRowCount(int(rows.size()));
    // After deleting the last of five rows, fallbackRow is 4 while four rows remain, so row 3 is
    // selected. An empty list gives -1, which selects nothing.
    int select = rows.isEmpty() ? -1 : qBound(0, fallbackRow, int(rows.size()) - 1);
    const QColor tint(0xEE, 0xF4, 0xFF);
    for (int i = 0; i < rows.size(); ++i) {
        auto* name = new QTableWidgetItem(rows[i].name);
        // The id travels with the name cell in column 0; currentId depends on it being there.
        name->setData(Qt::UserRole, rows[i].id);
        name->setBackground(tint);
        ui->DBGrid1->setItem(i, 0, name);
        ui->DBGrid1->setItem(i, 1, new QTableWidgetItem(rows[i].address));
        if (rows[i].id == selectId)
            select = i;
    }
    if (select >= 0)
        ui->DBGrid1->setCurrentCell(select, 0);
}

qint64 TForm_MyURL::currentId() const
{
    const int row = ui->DBGrid1->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ui->DBGrid1->item(row, 0) : nullptr;
    // 0 stands for no selected row, and the callers then do nothing.
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void TForm_MyURL::ToolButton2Click()
{
    TForm_addURL dialog(this);
    ExecDialog(dialog);
    // The dialog's result is read from its two fields, not from a return code: both empty means
    // there is nothing to add, while one filled field is enough to go on.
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
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // Taken before reload clears the table, so that the row moving up into the gap becomes the
    // selected one.
    const int row = ui->DBGrid1->currentRow();
    if (guarded([&] { links::DeleteLink(MainDb(), id); }))
        reload(0, row);
}

void TForm_MyURL::ToolButton5Click()
{
    // The id and the row are fixed before the dialog opens, so the update goes to the link whose
    // texts were handed to it.
    const qint64 id = currentId();
    const int row = ui->DBGrid1->currentRow();
    if (id == 0)
        return;
    TForm_addURL dialog(this);
    // Column 0 surely has an item here, since a non-zero id was read from it.
    dialog.editLink(ui->DBGrid1->item(row, 0)->text(), ui->DBGrid1->item(row, 1)->text());
    ExecDialog(dialog);
    if (dialog.LinkName.isEmpty() && dialog.LinkAddress.isEmpty())
        return;
    if (guarded([&] { links::UpdateLink(MainDb(), id, dialog.LinkName, dialog.LinkAddress); }))
        reload(id);
}

bool TForm_MyURL::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row changes it; a double click stays "访问".
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ToolButton5Click();
            // Returning true ends the event here, so neither the table nor the dialog acts on the
            // same Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_MyURL::ToolButton4Click()
{
    const int row = ui->DBGrid1->currentRow();
    // Also covers an empty list, where the current row is -1.
    if (row < 0 || !ui->DBGrid1->item(row, 1))
        return;
    OpenInShell(links::LinkUrl(ui->DBGrid1->item(row, 1)->text()));
}
