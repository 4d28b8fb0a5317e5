#pragma once
// The trade detail view "交易明细": one trade with its customer and goods lines. The operator corrects
// the trade's own data here; the changes stay in the dialog until "更新[&U]" writes them, and closing
// without it drops them. The step lists, the trade search and the business ranking open it.

#include "trade/TradeEditing.h"

#include <QDialog>

namespace trade {
class GoodsLineModel;
}

namespace Ui {
class TForm_tradedetail;
}

class TForm_tradedetail : public QDialog {
    Q_OBJECT

public:
    explicit TForm_tradedetail(QWidget* parent = nullptr);
    ~TForm_tradedetail() override;

    // The trade to show, set by the opener before the dialog is shown.
    QString TradeNo;

    // Loads the trade and the look-up lists; false (after saying so) when the trade is not there.
    bool FormShow();
    void suitempBitBtn1Click(); // 打印[&P]
    void suitempBitBtn3Click(); // 更新[&U]
    void suiButton1Click();     // opens the trade link

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillLists();
    void showTrade();
    bool recomputeTotalDue();
    std::optional<trade::TradeRecord> editedTrade();

    Ui::TForm_tradedetail* ui;
    trade::GoodsLineModel* m_lines;
    trade::TradeData m_data;
};

// The printout of one trade's details (TForm_report_tradedetail).
void PrintTradeDetailReport(QWidget* owner, const QString& tradeNo);
