/*
 * Edits the other costs and remarks of a year's twelve months in a grid. FormShow loads the rows
 * of the year in YearText, and done() checks them and saves them to the same year, so YearText
 * must be set before FormShow and stay unchanged until the dialog closes. There is no separate
 * save command: leaving the dialog is what saves.
 */
#include "reports/TForm_monthfee.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "data/Db.h"
#include "reports/StatCharts.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

TForm_monthfee::TForm_monthfee(QWidget* parent)
    : QDialog(parent), StringGrid1(new QTableWidget(12, 2, this)), Memo1(new QPlainTextEdit(this))
{
    setObjectName(u"TForm_monthfee"_s);
    setWindowTitle(u"月度其它费用"_s);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(u"“月度其它费用”指得是每月的其它未登记费用（成本），如未登记的易趣交易费用等。以便更精确地计算利润。"
                        "具体内容可以直接在上表编辑。"_s);
    Memo1->setMaximumHeight(70);
    StringGrid1->setHorizontalHeaderLabels({u"其它费用"_s, u"备注"_s});
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << stats::MonthName(m);
    StringGrid1->setVerticalHeaderLabels(months);
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);
    StringGrid1->verticalHeader()->setMinimumWidth(60);
    StringGrid1->setColumnWidth(0, 80);
    StringGrid1->setColumnWidth(1, 150);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addWidget(Memo1);
    resize(340, 420);
}

void TForm_monthfee::FormShow()
{
    guarded([&] {
        // Index 0 is January here and in the grid, while MonthName counts from 1.
        const auto rows = stats::ReadMonthRows(MainDb(), YearText.toInt());
        for (int m = 0; m < 12; ++m) {
            const stats::MonthRow& row = rows[size_t(m)];
            // A month without saved costs shows an empty cell, which keeps it apart from a saved
            // zero. setItem frees the item it replaces, so loading again leaks nothing.
            StringGrid1->setItem(m, 0, new QTableWidgetItem(row.otherCostsSaved ? stats::FigureText(row.otherCosts) : QString()));
            StringGrid1->setItem(m, 1, new QTableWidgetItem(rows[size_t(m)].remark));
        }
    });
}

void TForm_monthfee::done(int result)
{
    // A cell still being edited counts with what it shows.
    StringGrid1->setCurrentIndex(QModelIndex());
    QStringList costs, remarks;
    for (int m = 0; m < 12; ++m) {
        // A cell that was never filled has no item; it counts as empty text.
        const QTableWidgetItem* cost = StringGrid1->item(m, 0);
        const QTableWidgetItem* remark = StringGrid1->item(m, 1);
        costs << (cost ? cost->text() : QString());
        remarks << (remark ? remark->text() : QString());
    }
    // Zero means that no cost was refused. Otherwise returning before QDialog::done keeps the
    // dialog open with what was typed. Cancelling and the close button also come through done(),
    // so they are checked and saved alike.
    if (const int bad = stats::FirstBadCostRow(costs)) {
        Msg::info(stats::BadCostText(bad));
        return;
    }
    // A database error is shown and the dialog still closes: keeping it open would not mend the file.
    guarded([&] { stats::SaveMonthCosts(MainDb(), YearText.toInt(), costs, remarks); });
    QDialog::done(result);
}
