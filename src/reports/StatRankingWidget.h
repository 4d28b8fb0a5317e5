#pragma once
// The frame of the three monthly rankings: the month field and the title of the last run at the top,
// the order buttons at its right, the ranked list below (rank in red, the chosen order's measure
// column lime). A run starts when the month is settled and when an order is chosen; its popup prints
// and exports the list.

#include "reports/ListExport.h"
#include "reports/StatMonthWidget.h"
#include "reports/StatRankings.h"

#include <QAbstractTableModel>

class QLabel;
class QMenu;
class QRadioButton;
class QTableView;

namespace Ui {
class StatRankingWidget;
}

class RankingTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setList(stats::RankingList list, int limeColumn);
    const stats::RankingList& list() const { return m_list; }
    int limeColumn() const { return m_lime; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    stats::RankingList m_list;
    int m_lime = -1;
};

class StatRankingWidget : public StatMonthWidget {
    Q_OBJECT

public:
    struct Order {
        QString objectName; // RadioButton1 …
        QString caption;
        int measureColumn;
    };

    QLabel* Panel1;     // the title of the last run
    QTableView* DBGrid1;
    QMenu* PopupMenu1;
    QList<QRadioButton*> orders;

    RankingTableModel* listModel() const { return m_model; }
    // The chosen order's position in the list of orders.
    int chosenOrder() const;
    // The key (商品编号, 交易编号, 网名) of the current row; empty when the list is empty.
    QString currentKey() const;
    void exportList(bool html);
    // "打印": the list as it stands, under the title of its run.
    void printList();

    ~StatRankingWidget() override;

protected:
    StatRankingWidget(const QString& name, const QString& caption, const QList<Order>& orderButtons,
                      const QList<int>& widths, listexport::ListWindow exportWindow, QWidget* parent);
    virtual stats::RankingList run(int month, int order) = 0;
    virtual QString title(int month) const = 0;
    void draw(int month) override;
    // Shows a list again (after the trade detail), the row with this key current.
    void showList(stats::RankingList list, const QString& key);
    int lastMonth() const { return m_lastMonth; }

private:
    Ui::StatRankingWidget* ui;
    RankingTableModel* m_model;
    QList<Order> m_orders;
    QList<int> m_widths;
    listexport::ListWindow m_exportWindow;
    int m_lastMonth = 0;
};
