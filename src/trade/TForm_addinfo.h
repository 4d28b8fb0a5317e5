#pragma once
// The trade editor "补充交易信息": the contact list opens it for a trade still in "联系客户" to correct
// the customer's contact details, the trade's method, requests, postage and remarks, and its goods
// lines. The lines live in the dialog's own line editor; "确定[&O]" writes everything in one
// transaction and closes, "取消[&C]" closes without writing.

#include "trade/TradeEditing.h"

#include <QDialog>

namespace trade {
class GoodsLineEditorWidget;
}

namespace Ui {
class TForm_addinfo;
}

class TForm_addinfo : public QDialog {
    Q_OBJECT

public:
    explicit TForm_addinfo(QWidget* parent = nullptr);
    ~TForm_addinfo() override;

    // The trade to edit, set by the opener before the dialog is shown.
    QString TradeNo;

    trade::GoodsLineEditorWidget* lineEditor() const { return m_lines; }

    // Loads the trade; false (after saying so) when it is gone or no longer in "联系客户".
    bool FormShow();
    void suitempBitBtn1Click(); // 确定[&O]: save and close

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TForm_addinfo* ui;
    trade::GoodsLineEditorWidget* m_lines;
    trade::TradeData m_data;
};
