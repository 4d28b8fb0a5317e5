/*
 * Keeps a grid of waybill templates in step with their database table and lets the operator edit a
 * row in two boxes. The row whose values the boxes hold is m_shownRow, and PostEdits writes to
 * that row, not to the grid's current one. Changing rows, importing, creating, editing and closing
 * save pending text first; deleting drops it. PostEdits reports a failure by throwing, which
 * guarded() turns into false, so the steps after it in a command run when nothing is left unsaved.
 * Database calls come before the matching change to the model, so a failed call leaves the grid as
 * it was.
 */
#include "reports/TForm_PrintTemplate.h"
#include "ui_TForm_PrintTemplate.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TForm_reportDesigner.h"
#include "reports/Waybill.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString OverwriteQuestion = u"您的模板库中存在一个同名文件，将被覆盖，继续吗？"_s;

} // namespace

TForm_PrintTemplate::TForm_PrintTemplate(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TForm_PrintTemplate)
{
    ui->setupUi(this);
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({ u"标题"_s, u"文件名"_s });
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->setColumnWidth(0, 160);
    ui->DBGrid1->setColumnWidth(1, 120);

    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            // What was typed for the row being left is saved first; a refused name keeps it current.
            if (!guarded([this] { PostEdits(); }) && m_shownRow >= 0 && m_shownRow != current.row()) {
                // Blocked because going back would run this handler again: the save would fail
                // once more, the rows would now match, and showRow would overwrite the refused
                // text with the stored one.
                const QSignalBlocker block(ui->DBGrid1->selectionModel());
                ui->DBGrid1->selectRow(m_shownRow);
                return;
            }
            showRow(current.row());
        });
    connect(ui->suiButton1, &QPushButton::clicked, this, [this] { guarded([this] { suiButton1Click(); }); });
    connect(ui->ButtonNew, &QPushButton::clicked, this, [this] { guarded([this] { ButtonNewClick(); }); });
    connect(ui->suiButton2, &QPushButton::clicked, this, [this] { guarded([this] { suiButton2Click(); }); });
    connect(ui->suiButton3, &QPushButton::clicked, this, [this] { guarded([this] { suiButton3Click(); }); });
    connect(ui->suiButton4, &QPushButton::clicked, this, &QWidget::close);
}

TForm_PrintTemplate::~TForm_PrintTemplate()
{
    delete ui;
}

void TForm_PrintTemplate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    guarded([this] { FormShow(); });
}

void TForm_PrintTemplate::closeEvent(QCloseEvent* event)
{
    // The window closes whatever comes of the save; finishWork passes the result on instead.
    guarded([this] { PostEdits(); });
    event->accept();
}

bool TForm_PrintTemplate::finishWork()
{
    return guarded([this] { PostEdits(); });
}

void TForm_PrintTemplate::FormShow()
{
    // Clearing the grid can move the current row and so run the handler; with -1, PostEdits has no
    // row to save the boxes to.
    m_shownRow = -1;
    m_model->removeRows(0, m_model->rowCount());
    for (const waybill::TemplateRow& r : waybill::TemplateRows(TemplatesDb()))
        appendRow(r.no, r.title, r.fileName);
    if (m_model->rowCount() > 0)
        ui->DBGrid1->selectRow(0);
    else
        showRow(-1);
}

void TForm_PrintTemplate::appendRow(qint64 no, const QString& title, const QString& file)
{
    auto* titleItem = new QStandardItem(title);
    // The record number travels with the title item, since a row's position shifts when rows are
    // removed; updating and deleting look the record up by it.
    titleItem->setData(no, Qt::UserRole);
    m_model->appendRow({ titleItem, new QStandardItem(file) });
}

int TForm_PrintTemplate::currentRow() const
{
    return ui->DBGrid1->currentIndex().isValid() ? ui->DBGrid1->currentIndex().row() : -1;
}

void TForm_PrintTemplate::showRow(int row)
{
    m_shownRow = row;
    ui->suiDBEdit1->setText(row >= 0 ? m_model->item(row, 0)->text() : QString());
    ui->suiDBEdit2->setText(row >= 0 ? m_model->item(row, 1)->text() : QString());
    ui->suiDBEdit1->setEnabled(row >= 0);
    ui->suiDBEdit2->setEnabled(row >= 0);
}

bool TForm_PrintTemplate::PostEdits()
{
    const int row = m_shownRow;
    if (row < 0 || row >= m_model->rowCount())
        return true;
    const QString title = ui->suiDBEdit1->text();
    const QString file = ui->suiDBEdit2->text();
    if (title == m_model->item(row, 0)->text() && file == m_model->item(row, 1)->text())
        return true;
    waybill::UpdateTemplate(
        TemplatesDb(), CurrentSession(), m_model->item(row, 0)->data(Qt::UserRole).toLongLong(), title, file);
    // Reached after a successful update. Had it thrown, the model would still hold the old text
    // and the next call would try again.
    m_model->item(row, 0)->setText(title);
    m_model->item(row, 1)->setText(file);
    return true;
}

QString TForm_PrintTemplate::askTitle()
{
    const QString title = Msg::inputText(u"输入模板标题"_s, u"请输入标题"_s).value_or(QString());
    if (title.isEmpty())
        return {};
    // ButtonNewClick makes a file name of the title, such as A.frf from A, so the title has to
    // pass the check used for file names.
    if (!waybill::IsSafeName(title)) {
        Msg::info(waybill::UnsafeNameText(title));
        return {};
    }
    return title;
}

void TForm_PrintTemplate::suiButton1Click()
{
    PostEdits();
    const QString title = askTitle();
    if (title.isEmpty())
        return;
    const QString source = Msg::openFileName(u"导入模板"_s, {}, u"frf files (*.frf)"_s);
    if (source.isEmpty())
        return;
    if (waybill::ImportOverwrites(source) && !Msg::confirmDestructive(OverwriteQuestion, u"提示"_s))
        return;
    // The file may have gone while the question was open.
    if (!QFileInfo::exists(source))
        return;
    const qint64 no = waybill::ImportTemplate(TemplatesDb(), CurrentSession(), title, source);
    appendRow(no, title, QFileInfo(source).fileName());
    Msg::info(u"导入成功！"_s);
}

void TForm_PrintTemplate::ButtonNewClick()
{
    PostEdits();
    const QString title = askTitle();
    if (title.isEmpty())
        return;
    const QString file = title + u".frf"_s;
    const QString path = ReportFilePath(file);
    if (QFileInfo::exists(path) && !Msg::confirmDestructive(OverwriteQuestion, u"提示"_s))
        return;
    const qint64 no = waybill::CreateTemplate(TemplatesDb(), CurrentSession(), title, file);
    appendRow(no, title, file);
    // Rows count from 0, so of three rows the new one is 2; selecting it also fills the boxes
    // through the handler.
    ui->DBGrid1->selectRow(m_model->rowCount() - 1);
    DesignTemplate(path, this);
}

void TForm_PrintTemplate::suiButton2Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    PostEdits();
    // Read after PostEdits, so a file name just typed is the one opened.
    const QString file = m_model->item(row, 1)->text();
    if (!waybill::IsSafeName(file) || !QFileInfo(ReportFilePath(file)).isFile()) {
        Msg::info(u"模板文件不存在！"_s);
        return;
    }
    DesignTemplate(ReportFilePath(file), this);
}

void TForm_PrintTemplate::suiButton3Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s, u"请确认"_s))
        return;
    waybill::DeleteTemplate(TemplatesDb(), CurrentSession(), m_model->item(row, 0)->data(Qt::UserRole).toLongLong());
    // Removing the row can run the handler while the row is still there; without -1, PostEdits
    // could write to the record just deleted.
    m_shownRow = -1;
    m_model->removeRow(row);
    // The handler may have shown a row by its old position: if that was 3 and row 2 goes, it is 2
    // now. Asking for the current row again puts m_shownRow right.
    if (m_model->rowCount() == 0)
        showRow(-1);
    else
        showRow(currentRow());
}
