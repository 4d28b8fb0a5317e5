#pragma once
// "交易查询": trades of every state, found by the search modes of the step lists or by the state tree,
// with the goods lines and remarks of the current trade, marks, the printouts and exports of the list,
// and the popup's corrections (forced state changes and the profit refresh). The list shows a changed
// row with its new values without reading the list again.

#include "common/SqlListModel.h"
#include "trade/TradeActions.h"

#include <QWidget>

class QAction;
class QMenu;
class QTableView;

namespace Ui {
class TForm_TradeSearch;
}

class TForm_TradeSearch : public QWidget {
    Q_OBJECT

public:
    // The colours of a selected row, which the delegate draws instead of the style's highlight.
    static constexpr int SelectedForegroundRole = Qt::UserRole + 1;
    static constexpr int SelectedBackgroundRole = Qt::UserRole + 2;

    explicit TForm_TradeSearch(QWidget* parent = nullptr);
    ~TForm_TradeSearch() override;

    SqlListModel* listModel() const { return m_model; }
    SqlListModel* goodsModel() const { return m_goods; }
    QMenu* popupMenu() const { return m_menu; }
    // What "列表" prints: the list as shown (the last search, mode change or tree choice).
    const trade::TradeListQuery& shownQuery() const { return m_shown; }

    int currentRow() const;
    bool hasCurrentTrade() const { return currentRow() >= 0; }
    QString currentTradeNo() const;
    QVariant currentValue(const QString& field) const;
    void selectRow(int row);

    void BitBtn1Click();      // 查询, Enter in the search box
    void ComboBox1Change();   // a mode chosen
    void TreeView1Click();    // a node of the state tree
    void sortByTitle(int column);
    void PopupMenu1Popup();   // marks and check marks of the popup

    void N1Click();           // 刷新
    void N4Click();           // 显示明细, double click
    void markTrade(bool marked); // 做标记 / 撤销标记
    void changeTradeState(const QString& target); // 联系客户, 收款发货, 等待完成
    void N11Click();          // 已经完成
    void N13Click();          // 交易取消
    void N15Click();          // 刷新毛利

    void SpeedButton1Click(); // 列表
    void SpeedButton2Click(); // 明细
    void SpeedButton5Click(); // 发货单
    void SpeedButton6Click(); // 出库单
    void SpeedButton3Click(); // Excel
    void SpeedButton4Click(); // Html

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openQuery(const trade::TradeListQuery& query);
    void showCurrentRow();
    void updateStatus();
    void showChangedRow();
    void reloadKeepingTrade();
    bool act(const std::function<void()>& work);
    void saveRemarks();
    void exportList(bool html);
    QVariant rowRole(const SqlListModel& model, int row, int role) const;

    Ui::TForm_TradeSearch* ui;
    SqlListModel* m_model;
    SqlListModel* m_goods;
    QMenu* m_menu;
    QAction* m_markItem;
    QAction* m_unmarkItem;
    QList<QPair<QString, QAction*>> m_stateItems; // the 交易状态 each item stands for
    trade::TradeListQuery m_shown;
    QString m_memoTradeNo;
    bool m_selecting = false;
    bool m_statisticsChecked = false;
};
