/*
 * Shows a customer's redemptions and books new ones against the points stored in the database. The
 * opener sets NetName and Points before the first show, which triggers FormShow(). Points only
 * serves the first display: each redemption reads the stored figure again, and NewPoints carries
 * the resulting balance back to the opener.
 */
#include "customers/TForm_score.h"
#include "ui_TForm_score.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/PointsRedemption.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

TForm_score::TForm_score(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm_score>())
{
    ui->setupUi(this);
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Edit3, [this] { ui->Edit3->setFocus(); });
    connect(ui->Edit3, &QLineEdit::returnPressed, ui->BitBtn1, [this] { ui->BitBtn1->setFocus(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_score::BitBtn1Click);
}

TForm_score::~TForm_score() = default;

QTableWidget* TForm_score::history() const { return ui->DBGrid1; }

void TForm_score::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

// Marks the dialog as opened first, so that a later show keeps NewPoints and the typed fields
// instead of resetting them.
void TForm_score::FormShow()
{
    m_opened = true;
    m_current = Points;
    NewPoints = -1;
    ui->Edit1->setText(QString::number(m_current));
    ui->StatusPanel0->setText(u" 当前客户:"_s + NetName);
    // A failed read is handled inside this call, so the focus is still set afterwards.
    guarded([this] { loadHistory(); });
    ui->Edit2->setFocus();
}

// Also runs after each redemption. setItem() hands the new item to the table, which deletes the
// one it replaces, so refilling leaks nothing.
void TForm_score::loadHistory()
{
    const QList<customers::RedemptionRow> rows = customers::RedemptionHistory(MainDb(), NetName);
    ui->DBGrid1->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells{rows[r].date, QString::number(rows[r].points), rows[r].note};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            ui->DBGrid1->setItem(r, c, item);
        }
    }
}

void TForm_score::BitBtn1Click()
{
    guarded([this] {
        // Without the right nothing is asked: the answer would be thrown away.
        RequireRight(CurrentSession(), rights::EditCustomer);
        // The list's 积分 may be older than the row (another station, an earlier redemption).
        m_current = customers::StoredPoints(MainDb(), NetName).value_or(0);
        // A customer whose row is gone counts as having 0 points. The field is refreshed before
        // the check, so a refusal is read next to the figure it was based on.
        ui->Edit1->setText(QString::number(m_current));
        qint64 amount = 0;
        try {
            amount = customers::CheckRedemption(m_current, ui->Edit2->text());
        } catch (const AppError& e) {
            // The focus goes back to the amount only when the amount itself was refused. The error
            // is thrown on either way, which skips the question and the booking.
            if (customers::IsAmountRefusal(e.message()))
                ui->Edit2->setFocus();
            throw;
        }
        if (!Msg::askOkCancel(u"兑现积分将会将该客户的当前积分中扣除，确定吗？"_s))
            return;
        try {
            NewPoints = customers::RedeemPoints(MainDb(), CurrentSession(), NetName, amount, ui->Edit3->text());
        } catch (const AppError&) {
            ui->Edit2->setFocus();
            throw;
        }
        // Reached only after a booking that did not throw. After several redemptions in one
        // opening, NewPoints holds the last balance, not a sum.
        m_current = NewPoints;
        ui->Edit1->setText(QString::number(m_current));
        loadHistory();
    });
}
