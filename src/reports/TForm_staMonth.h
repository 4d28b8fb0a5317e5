#pragma once
// "月经营历程": for one year, each month's turnover and its gross profit less the month's other costs,
// as bars. Every drawing brings the year's rows of 月度情况 up to date; the other costs are typed in
// "月度其它费用". The year's sums read every trade completed in it (a year of a large shop: tens of
// ms): the bars are drawn from the rows as they stand, the sums are read on a connection of their own
// with the progress window on screen, and the bars are drawn again when they changed the rows. Inside
// a transaction, and on a data file shared over the network, the sums are read first, here.

#include <QWidget>

#include <memory>

class BackgroundCount;
class ProgressRun;
class QPushButton;
class QSpinBox;
class StatChartWidget;

namespace Ui {
class TForm_staMonth;
}

class TForm_staMonth : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staMonth(QWidget* parent = nullptr);
    ~TForm_staMonth() override;

    StatChartWidget* Chart1;
    QSpinBox* CSpinEdit1; // the year, 2003 to 2200
    QPushButton* BitBtn2; // 月度其它费用
    QString YearText;

    void Draw();
    void CSpinEdit1Change();
    void suitempBitBtn2Click();

    // True while the year's sums are read elsewhere.
    bool refreshing() const { return m_sums != nullptr; }

private:
    void drawRows(int year);
    void summed(int year, qint64 rows);

    Ui::TForm_staMonth* ui;
    std::unique_ptr<BackgroundCount> m_sums;
    std::unique_ptr<ProgressRun> m_progress; // on screen while the sums are read elsewhere
};
