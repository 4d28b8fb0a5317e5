#pragma once
// "换货、退换": the goods of a trade that waits for completion taken back, replaced or added to, with
// what the customer pays on top and what the exchange costs. The working lines live in the dialog's
// own goods-line editor; "确定[&O]" saves them in one go (trade/Exchange.h), "取消[&C]" leaves the
// trade as it was.

#include <QDialog>

namespace Ui {
class TForm_ChangeGoods;
}
namespace trade {
class GoodsLineEditorWidget;
}

class TForm_ChangeGoods : public QDialog {
    Q_OBJECT

public:
    explicit TForm_ChangeGoods(QWidget* parent = nullptr);
    ~TForm_ChangeGoods() override;

    QString TradeNo; // set by the opener before the dialog is shown

    trade::GoodsLineEditorWidget* lineEditor() const { return m_lines; }

    bool FormShow();     // the working lines from the trade
    void BitBtn1Click(); // 确定[&O]

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TForm_ChangeGoods* ui;
    trade::GoodsLineEditorWidget* m_lines;
};
