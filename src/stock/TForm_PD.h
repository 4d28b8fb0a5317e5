#pragma once
// "库存盘点": the stock rows with the count typed for each ("实际库存", the only cell that can be
// typed into; each count is stored as soon as it is committed, so counting may take several days),
// the count sheet, the confirmation that applies every count, and the initialisation that clears them.

#include "stock/Stocktaking.h"

#include <QWidget>

class SqlListModel;
class QAbstractProxyModel;

namespace Ui {
class TForm_PD;
}

class TForm_PD : public QWidget {
    Q_OBJECT

public:
    explicit TForm_PD(QWidget* parent = nullptr);
    ~TForm_PD() override;

    void FormShow();
    void ComboBox1Change();
    void BitBtn1Click();    // 查询
    void BitBtn2Click();    // 盘点初始化
    void suiButton2Click(); // 打印盘点表
    void suiButton1Click(); // 确认处理

    SqlListModel* model() const { return m_model; }

private:
    void openList(const stock::CountFilter& filter);
    void updateStatus();
    void commitPendingEdit();
    qint64 currentId() const;

    Ui::TForm_PD* ui;
    SqlListModel* m_model;
    QAbstractProxyModel* m_counts;
    stock::CountFilter m_filter;
};
