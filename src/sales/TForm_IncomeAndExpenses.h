#pragma once
// The cash book "日常收支": the entries of a date range, newest first, with the range's income,
// expense and difference; entries added, changed and deleted through the money book; a day-by-day
// chart of income and expense; the list printed and exported.

#include "common/RecordModeWidget.h"

#include <QDate>
#include <QWidget>

class SqlListModel;
namespace money {
class LedgerGrid;
}
class QChart;
class QLineSeries;

namespace Ui {
class TForm_IncomeAndExpenses;
}

class TForm_IncomeAndExpenses : public QWidget {
    Q_OBJECT

public:
    explicit TForm_IncomeAndExpenses(QWidget* parent = nullptr);
    ~TForm_IncomeAndExpenses() override;

    void FormShow();
    void BitBtn1Click();     // 查询
    void suiButton4Click();  // 确定[&O]: the chart again
    void SpeedButton1Click(); // 打印
    void SpeedButton2Click(); // Excel
    RecordMode* mode() const { return m_mode; }
    QLineSeries* incomeSeries() const { return m_income; }
    QLineSeries* expenseSeries() const { return m_expense; }
    QChart* chart() const { return m_chart; }

private:
    void setupChart();
    void drawChart(const QDate& from, const QDate& to);
    void showCurrent();
    void rowChanged();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    void directionChanged(const QString& text);
    void fillItems(const QStringList& names);
    qint64 currentId() const;

    Ui::TForm_IncomeAndExpenses* ui;
    SqlListModel* m_model;
    money::LedgerGrid* m_grid;
    RecordMode* m_mode;
    QChart* m_chart = nullptr;
    QLineSeries* m_income = nullptr;
    QLineSeries* m_expense = nullptr;
    QDate m_from, m_to; // the range the list shows
    qint64 m_changingId = 0;
    qint64 m_savedId = 0;
};
