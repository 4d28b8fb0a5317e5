#pragma once
// "交易查询": trades of every state, found by the search modes of the step lists or by the state tree,
// with the goods lines and remarks of the current trade, marks, the printouts and exports of the list,
// and the popup's corrections (forced state changes and the profit refresh). The list shows a changed
// row with its new values without reading the list again.

#include "common/ChildWindowWidget.h"
#include "trade/TradeActions.h"
#include "trade/TradeGridUi.h"

#include <QWidget>

class QAction;
class QMenu;

namespace Ui {
class TForm_TradeSearch;
}

class TForm_TradeSearch : public QWidget, public FinishingWindow {
    Q_OBJECT

public:
    static constexpr int SelectedForegroundRole = trade::TradeGrid::SelectedForegroundRole;
    static constexpr int SelectedBackgroundRole = trade::TradeGrid::SelectedBackgroundRole;

    explicit TForm_TradeSearch(QWidget* parent = nullptr);
    ~TForm_TradeSearch() override;

    SqlListModel* listModel() const { return m_grid->model(); }
    SqlListModel* goodsModel() const { return m_grid->goods(); }
    QMenu* popupMenu() const { return m_menu; }
    // What "列表" prints: the list as shown (the last search, mode change or tree choice).
    const trade::TradeListQuery& shownQuery() const { return m_shown; }

    int currentRow() const { return m_grid->currentRow(); }
    bool hasCurrentTrade() const { return m_grid->hasCurrentTrade(); }
    QString currentTradeNo() const { return m_grid->currentTradeNo(); }
    QVariant currentValue(const QString& field) const { return m_grid->currentValue(field); }
    // The current trade for an action, as the operator saw it (see TradeGrid::tradeForAction).
    bool tradeForAction() { return m_grid->tradeForAction(); }
    void selectRow(int row) { m_grid->selectRow(row); }

    void BitBtn1Click();      // 查询, Enter in the search box
    void TreeView1Click();    // a node of the state tree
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

    // The remarks typed last.
    bool finishWork() override { return m_grid->saveRemarks(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openQuery(const trade::TradeListQuery& query);
    void showChangedRow();
    bool act(const std::function<void()>& work) { return m_grid->act(work); }
    void exportList(bool html);
    QVariant rowRole(const SqlListModel& model, int row, int role) const;

    Ui::TForm_TradeSearch* ui;
    trade::TradeGrid* m_grid;
    QMenu* m_menu;
    QAction* m_markItem;
    QAction* m_unmarkItem;
    QList<QPair<QString, QAction*>> m_stateItems; // the 交易状态 each item stands for
    trade::TradeListQuery m_shown;
    bool m_statisticsChecked = false;
};
