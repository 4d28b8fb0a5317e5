#pragma once
// The window shape of the three step lists (联系客户, 收款发货, 等待完成): a search bar over the trades
// of one state, the goods lines and remarks of the current trade, a bar of flag check boxes, step
// buttons on the right, a popup menu on the grid and the status panels. Each list configures it with its
// columns, check boxes, buttons and menu; the actions all three share live here.

#include "common/ChildWindowWidget.h"
#include "reports/PrintScope.h"
#include "trade/TradeGridUi.h"

#include <QColor>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;

namespace Ui {
class StepListWidget;
}

namespace trade {

class StepListWidget : public QWidget, public FinishingWindow {
    Q_OBJECT

public:
    static constexpr int SelectedForegroundRole = TradeGrid::SelectedForegroundRole;
    static constexpr int SelectedBackgroundRole = TradeGrid::SelectedBackgroundRole;

    struct Button {
        QString name; // designer name
        QString caption; // empty: a picture button (the chat)
        std::function<void()> action;
        QString hint = {};
    };

    struct CheckBox {
        QString name;
        QString caption;
        QString column; // the 交易 column it shows and edits
        QColor text;
        QColor background = {};
        bool readOnly = false;
        QString hint = {};
    };

    enum class MenuRole { Plain, Mark, Unmark };
    struct MenuItem {
        QString name; // empty: a separator
        QString caption = {};
        std::function<void()> action = {};
        MenuRole role = MenuRole::Plain;
    };

    struct Config {
        QString windowClass; // objectName
        QString caption;
        QString state; // the 交易状态 listed
        reports::OpeningList step = reports::OpeningList::ContactStep; // for the print scopes
        QList<ListColumn> columns;
        QList<CheckBox> checkBoxes;
        QList<Button> toolButtons; // top right
        QList<Button> stepButtons; // right, from the top
        QList<Button> bottomButtons; // right, at the bottom
        QList<MenuItem> menu;
        bool notFoundMessage = true; // "无此记录，请重新输入！" after a search that finds nothing
        bool tradeNumberPanel = false; // panel 2 shows "交易编号：" and the current trade
    };

    explicit StepListWidget(QWidget* parent = nullptr);
    ~StepListWidget() override;

    const QString& state() const { return m_config.state; }
    reports::OpeningList step() const { return m_config.step; }
    SqlListModel* listModel() const { return m_grid->model(); }
    SqlListModel* goodsModel() const { return m_grid->goods(); }
    QMenu* popupMenu() const { return m_menu; }

    // The current trade: its row (-1 on an empty list), its number and any listed field.
    int currentRow() const { return m_grid->currentRow(); }
    bool hasCurrentTrade() const { return m_grid->hasCurrentTrade(); }
    QString currentTradeNo() const { return m_grid->currentTradeNo(); }
    QVariant currentValue(const QString& field) const { return m_grid->currentValue(field); }
    // The current trade for an action, as the operator saw it (see TradeGrid::tradeForAction).
    bool tradeForAction() { return m_grid->tradeForAction(); }

    // The list.
    void openAll(); // opening and "显示全部"
    void BitBtn7Click(); // 查询
    void refreshList() { reloadKeepingTrade(); } // 刷新: the same query, back on the same trade
    // After an action: the same query; the same trade, or the row that took its place when it left.
    void reloadKeepingTrade() { m_grid->reloadKeepingTrade(); }
    void selectRow(int row) { m_grid->selectRow(row); }
    void PopupMenu1Popup(); // enables 做标记 or 撤销标记

    // The actions all three lists share.
    void showTradeDetail(); // double click, 详细情况
    void markTrade(bool marked); // 做标记 / 撤销标记
    void dismissWarning(); // 撤销警告提示
    void sendTradeReminder(); // 交易提醒
    void sendTradeSms(); // 发送短信
    void openQqChat(); // the chat button
    void cancelOpenTrade(); // 交易取消 of the contact and step-3 lists
    void printAddressLabels(); // 打印信签
    void printTradeList(); // 打印列表
    // The remarks of the current trade, when changed (row change, focus out, close).
    void saveRemarks() { m_grid->saveRemarks(); }
    bool finishWork() override { return m_grid->saveRemarks(); }

protected:
    // Builds the configured pieces and opens the list; called once by each list's constructor.
    void configure(const Config& config);
    // Runs an action on the list; a trade that moved on meanwhile is said so and the list reloads.
    bool act(const std::function<void()>& work) { return m_grid->act(work); }
    // The reload after an action that cannot have taken its trade off the list (see TradeGrid).
    void reloadInPlace() { m_grid->reloadInPlace(); }

    void closeEvent(QCloseEvent* event) override;

private:
    void showCheckBoxes();
    void flagClicked(const CheckBox& box, QCheckBox* widget, bool checked);
    QVariant rowRole(const SqlListModel& model, int row, int role) const;
    QPushButton* makeButton(const Button& b);

    Ui::StepListWidget* ui;
    Config m_config;
    TradeGrid* m_grid;
    QMenu* m_menu = nullptr;
    QList<QPair<CheckBox, QCheckBox*>> m_checks;
    QAction* m_markItem = nullptr;
    QAction* m_unmarkItem = nullptr;
};

} // namespace trade
