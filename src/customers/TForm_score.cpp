#include "customers/TForm_score.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/PointsRedemption.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_score::TForm_score(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TForm_score"_s);
    setWindowTitle(u"消费积分"_s);

    auto* group = new QGroupBox(u"历史积分兑现"_s, this);
    group->setObjectName(u"GroupBox1"_s);
    m_history = new QTableWidget(0, 3, group);
    m_history->setObjectName(u"DBGrid1"_s);
    m_history->setHorizontalHeaderLabels({u"兑现日期"_s, u"积分"_s, u"说明"_s});
    m_history->setEditTriggers(QAbstractItemView::NoEditTriggers); // the history is a record, not a form
    m_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_history->verticalHeader()->hide();
    m_history->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_history->horizontalHeader()->setStretchLastSection(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_history);

    m_points = new QLineEdit(this);
    m_points->setObjectName(u"Edit1"_s);
    m_points->setReadOnly(true);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(u"Edit2"_s);
    m_note = new QLineEdit(this);
    m_note->setObjectName(u"Edit3"_s);
    m_redeem = new QPushButton(u"积分兑现"_s, this);
    m_redeem->setObjectName(u"BitBtn1"_s);
    m_redeem->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(u"当前积分："_s, m_points);
    form->addRow(u"兑现积分："_s, m_amount);
    form->addRow(u"兑现说明："_s, m_note);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(m_redeem);
    right->addWidget(new QLabel(u"*积分兑现后将在当前积分中扣\n除兑现的积分。"_s, this));
    right->addStretch();

    m_status = new QLabel(this);
    m_status->setObjectName(u"StatusPanel0"_s);
    m_status->setMinimumWidth(200);
    m_status->setFrameShape(QFrame::Panel);
    m_status->setFrameShadow(QFrame::Sunken);

    auto* top = new QHBoxLayout;
    top->addWidget(group, 3);
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_status);
    resize(640, 360);

    connect(m_amount, &QLineEdit::returnPressed, m_note, [this] { m_note->setFocus(); });
    connect(m_note, &QLineEdit::returnPressed, m_redeem, [this] { m_redeem->setFocus(); });
    connect(m_redeem, &QPushButton::clicked, this, &TForm_score::BitBtn1Click);
}

void TForm_score::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

void TForm_score::FormShow()
{
    m_opened = true;
    m_current = Points;
    NewPoints = -1;
    m_points->setText(QString::number(m_current));
    m_status->setText(u" 当前客户:"_s + NetName);
    guarded([this] { loadHistory(); });
    m_amount->setFocus();
}

void TForm_score::loadHistory()
{
    const QList<customers::RedemptionRow> rows = customers::RedemptionHistory(MainDb(), NetName);
    m_history->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells{rows[r].date, QString::number(rows[r].points), rows[r].note};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            m_history->setItem(r, c, item);
        }
    }
}

void TForm_score::BitBtn1Click()
{
    guarded([this] {
        // Without the right nothing is asked: the answer would be thrown away.
        RequireRight(CurrentSession(), rights::EditCustomer);
        qint64 amount = 0;
        try {
            amount = customers::CheckRedemption(m_current, m_amount->text());
        } catch (const AppError& e) {
            if (customers::IsAmountRefusal(e.message()))
                m_amount->setFocus();
            throw;
        }
        if (!Msg::askOkCancel(u"兑现积分将会将该客户的当前积分中扣除，确定吗？"_s))
            return;
        try {
            NewPoints = customers::RedeemPoints(MainDb(), CurrentSession(), NetName, amount, m_note->text());
        } catch (const AppError&) {
            m_amount->setFocus();
            throw;
        }
        m_current = NewPoints;
        m_points->setText(QString::number(m_current));
        loadHistory();
    });
}
