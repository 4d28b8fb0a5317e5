#pragma once
// "客户信息": the customer directory. The list of 客户 under the class tree's or the member-level
// tree's choice, narrowed by a search or shown as the blacklist; the current customer's 附注 below it;
// and every command on the current customer or on the listed ones.

#include "common/ChildWindowWidget.h"
#include "customers/CustomerList.h"

#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QTreeWidgetItem;
class SqlListModel;

namespace Ui {
class TForm_Customer;
}

class TForm_Customer : public QWidget, public FinishingWindow {
    Q_OBJECT

public:
    explicit TForm_Customer(QWidget* parent = nullptr);
    ~TForm_Customer() override;

    // Opening: every customer by 网名, both trees filled and expanded.
    void FormShow();

    SqlListModel* listModel() const { return m_model; }
    const customers::CustomerListQuery& listQuery() const { return m_query; }
    // The 流水号 of the current row; 0 when the list is empty.
    qint64 currentSerial() const;
    void selectRow(int row);

    // The trees, the search, the mode box.
    void TreeView1Click(QTreeWidgetItem* node); // class tree
    void TreeView2Click(QTreeWidgetItem* node); // member-level tree
    void SpeedButton1Click();                   // 查询
    void ComboBox1Change();                     // a mode chosen

    // The current customer.
    void editCustomer();      // double click, Enter, "资料编辑", "编辑记录"
    void tradeStatistics();   // 交易统计
    void redeemPoints();      // 消费积分
    void mailContact();       // 邮件联系
    void sendTextMessage();   // 发送短信
    void openChat();          // the QQ picture button
    void setMarked(bool marked);           // 做标记 / 撤销标记
    void setBlacklisted(bool blacklisted); // 打入黑名单 / 撤销黑名单
    void refreshList();                    // 刷新

    // The listed customers.
    void massMail();      // 群发邮件
    void printLetters();  // 信签, 打印信签
    void printDetails();  // 明细, 交易明细 (pop-up)
    void printList();     // 列表
    void exportExcel();   // Excel
    void exportHtml();    // Html

    // The pop-up menu of the list, its items enabled for the current row.
    QMenu* popupMenu() const { return m_popup; }
    void preparePopup();

    // The notes typed last.
    bool finishWork() override { return saveNotes(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openList(const customers::CustomerListQuery& query, qint64 selectSerial = 0);
    void reloadKeepingRow();
    void loadTrees();
    void rowChanged();
    void updateStatus();
    void showNotes();
    bool saveNotes();
    bool hasRow() const;
    QVariant currentValue(const QString& field) const;
    void sortByTitle(int column);

    std::unique_ptr<Ui::TForm_Customer> ui;
    SqlListModel* m_model;
    customers::CustomerListQuery m_query;
    customers::CustomerBaseChoice m_base;
    qint64 m_notesSerial = 0; // the customer whose 附注 the memo shows

    QMenu* m_popup;
    QMenu* m_classMenu;
    QAction* m_mark;
    QAction* m_unmark;
    QAction* m_black;
    QAction* m_unblack;
};
