#pragma once
// "消费积分": the redemption history of one customer and the redemption of points. The directory sets
// NetName and Points, shows the dialog modally and reads NewPoints (-1: nothing was redeemed). Each
// redemption writes its history row and the customer's new 积分 at once.

#include <QDialog>
#include <memory>

class QTableWidget;

namespace Ui {
class TForm_score;
}

class TForm_score : public QDialog {
    Q_OBJECT

public:
    explicit TForm_score(QWidget* parent = nullptr);
    ~TForm_score() override;

    QString NetName;
    qint64 Points = 0;
    qint64 NewPoints = -1;

    // Opening: the history, the points, the focus in "兑现积分：". Runs once, when first shown.
    void FormShow();
    void BitBtn1Click(); // 积分兑现

    QTableWidget* history() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadHistory();

    std::unique_ptr<Ui::TForm_score> ui;
    qint64 m_current = 0;
    bool m_opened = false;
};
