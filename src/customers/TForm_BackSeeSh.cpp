/*
 * Lists the visits that are over and lets an operator with the right edit the opinion and the
 * remarks of the current one. The row on screen and the text in the memos are tied together by
 * m_shownId, m_shownOpinion and m_shownRemarks, which say whose text the memos hold and how it
 * read when shown or last saved. saveMemos() compares against them and writes only a difference.
 * It runs when a memo loses the focus, before a sort and at the start of ADOQuery1AfterScroll(),
 * so the old visit is saved before the next one is shown.
 */
#include "customers/TForm_BackSeeSh.h"
#include "ui_TForm_BackSeeSh.h"

#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "customers/ReturnVisits.h"
#include "data/Db.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;
using namespace customers;
using schema::ColType;

TForm_BackSeeSh::TForm_BackSeeSh(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_BackSeeSh), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    m_model->setColumns({{u"网名"_s, {}, ColType::Text, 120},
                         {u"姓名"_s, {}, ColType::Text, 60},
                         {u"业务名称"_s, {}, ColType::Text, 120},
                         {u"业务发生时间"_s, {}, ColType::Date, 100},
                         {u"业务结束时间"_s, {}, ColType::Date, 100},
                         {u"距离业务结束时间"_s, {}, ColType::Text, 50},
                         {u"回访时间"_s, {}, ColType::Date, 100},
                         {u"回访形式"_s, {}, ColType::Text, 100},
                         {u"回访员"_s, {}, ColType::Text, 60},
                         {u"被回访人"_s, {}, ColType::Text, 60},
                         {u"客户满意度"_s, {}, ColType::Text, 180},
                         {u"当前状态"_s, {}, ColType::Text, 60},
                         {u"业务编号"_s, {}, ColType::Text, 100}});
    // Read with each row but not shown as columns; ADOQuery1AfterScroll() takes both memo texts
    // from here.
    m_model->setExtraFields({u"客户意见"_s, u"备注"_s});
    ui->DBGrid1->setModel(m_model);
    for (int c = 0; c < m_model->columns().size(); ++c)
        ui->DBGrid1->setColumnWidth(c, m_model->columns()[c].width);
    ui->DBGrid1->verticalHeader()->hide();

    const bool mayWrite = HasRight(CurrentSession(), rights::ReturnVisit);
    for (QPlainTextEdit* memo : {ui->DBMemo1, ui->DBMemo2}) {
        memo->setReadOnly(!mayWrite);
        memo->installEventFilter(this);
    }

    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        saveMemos();
        guarded([&] {
            // The key is taken before the sort, because a row number points to another visit
            // afterwards.
            const int row = currentRow();
            const QVariant id = row >= 0 ? m_model->key(row) : QVariant();
            {
                // While this is set, the modelReset handler does not jump to row 0. The rollback
                // clears it even when the sort throws.
                const QScopedValueRollback sorting(m_sorting, true);
                m_model->sortByColumn(c);
            }
            PlaceAfterSort(ui->DBGrid1, m_model, id);
        });
    });
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ADOQuery1AfterScroll(); });
    // Connected after setModel(), so the view has dropped its old position before this runs. The
    // direct call also covers an emptied list, where there is no row to select.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A title click keeps the visit the operator stands on.
        if (m_model->rowCount() > 0 && !m_sorting)
            ui->DBGrid1->setCurrentIndex(m_model->index(0, 0));
        ADOQuery1AfterScroll();
    });
    guarded([this] { FormShow(); });
}

TForm_BackSeeSh::~TForm_BackSeeSh() { delete ui; }

void TForm_BackSeeSh::FormShow()
{
    m_model->setQuery(u"FROM 回访 WHERE 当前状态 IN (?, ?, ?)"_s, {VisitClosed, VisitExpired, VisitCancelled},
                      u"id"_s, u"回访时间"_s);
    ADOQuery1AfterScroll();
}

int TForm_BackSeeSh::currentRow() const
{
    const int row = ui->DBGrid1->currentIndex().row();
    return row >= 0 && row < m_model->rowCount() ? row : -1;
}

void TForm_BackSeeSh::ADOQuery1AfterScroll()
{
    // Must come first: the memos still hold the previous visit's text and m_shownId its id.
    saveMemos();
    const int row = currentRow();
    // 0 stands for no visit, and saveMemos() then writes nothing.
    m_shownId = row >= 0 ? m_model->key(row).toLongLong() : 0;
    m_shownOpinion = row >= 0 ? m_model->value(row, u"客户意见"_s).toString() : QString();
    m_shownRemarks = row >= 0 ? m_model->value(row, u"备注"_s).toString() : QString();
    ui->DBMemo1->setPlainText(m_shownOpinion);
    ui->DBMemo2->setPlainText(m_shownRemarks);
    ShowRecordCount(ui->StatusBar1Total, m_model);
    ui->StatusBar1Current->setText(CurrentRowText(row >= 0 ? row + 1 : 0));
}

bool TForm_BackSeeSh::saveMemos()
{
    if (m_shownId == 0 || ui->DBMemo1->isReadOnly())
        return true;
    const QString opinion = ui->DBMemo1->toPlainText();
    const QString remarks = ui->DBMemo2->toPlainText();
    if (opinion == m_shownOpinion && remarks == m_shownRemarks)
        return true;
    const qint64 id = m_shownId;
    return guarded([&] {
        SaveVisitMemos(MainDb(), CurrentSession(), id, opinion, remarks);
        // Reached only when the write did not throw; otherwise the memos still count as changed.
        m_shownOpinion = opinion;
        m_shownRemarks = remarks;
        // The list's copy is brought up to date, so coming back to this row shows the new text.
        const int row = m_model->rowOfKey(id);
        if (row >= 0)
            m_model->setCachedValues(row, {u"客户意见"_s, u"备注"_s}, {opinion, remarks});
    });
}

bool TForm_BackSeeSh::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == ui->DBMemo1 || watched == ui->DBMemo2))
        saveMemos();
    return QWidget::eventFilter(watched, event);
}
