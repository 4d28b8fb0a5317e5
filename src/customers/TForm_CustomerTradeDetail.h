#pragma once
// "交易明细": every trade of one customer, the goods lines of the trade under the cursor, its 备注, and
// the totals line. The directory sets NetName and shows the dialog modally.

#include <QDialog>
#include <memory>

class SqlListModel;

namespace Ui {
class TForm_CustomerTradeDetail;
}

class TForm_CustomerTradeDetail : public QDialog {
    Q_OBJECT

public:
    explicit TForm_CustomerTradeDetail(QWidget* parent = nullptr);
    ~TForm_CustomerTradeDetail() override;

    // Every way the dialog ends (关闭, Esc, the title bar) saves a changed 备注 first.
    void done(int result) override;

    QString NetName;

    // Opening: the trades, the first trade's goods lines and 备注, the totals. Runs once, when first
    // shown.
    void FormShow();
    void BitBtn1Click(); // 打印[&P]

    SqlListModel* tradeModel() const { return m_trades; }
    SqlListModel* goodsModel() const { return m_goods; }
    QString totalsText() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTrade();
    void saveRemarks();
    qint64 currentTrade() const;

    std::unique_ptr<Ui::TForm_CustomerTradeDetail> ui;
    SqlListModel* m_trades;
    SqlListModel* m_goods;
    qint64 m_memoTrade = 0; // the trade whose 备注 the memo shows
    bool m_opened = false;
};
