#include "reports/TForm_staMonth.h"
#include "ui_TForm_staMonth.h"

#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/TForm_Importprocess.h"
#include "data/BackgroundCount.h"
#include "data/ChangeStamp.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"
#include "reports/TForm_monthfee.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TForm_staMonth::TForm_staMonth(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_staMonth)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    // A year typed digit by digit is taken when it is complete (Enter or leaving the field), so no
    // partial year gets rows of its own: the form's field does not track the keyboard.
    CSpinEdit1 = ui->CSpinEdit1;
    BitBtn2 = ui->BitBtn2;

    YearText = QString::number(Today().year());
    {
        const QSignalBlocker quiet(CSpinEdit1);
        CSpinEdit1->setValue(YearText.toInt());
    }
    // A year outside the field's range (a clock far off) is drawn as the field shows it.
    YearText = QString::number(CSpinEdit1->value());
    connect(CSpinEdit1, &QSpinBox::valueChanged, this, [this] { CSpinEdit1Change(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { suitempBitBtn2Click(); });
    Draw();
}

// The sums still read stop on their own thread.
TForm_staMonth::~TForm_staMonth() { delete ui; }

void TForm_staMonth::Draw()
{
    m_sums.reset(); // a year chosen before the last one's sums came
    m_progress.reset();
    guarded([&] {
        const int year = YearText.toInt();
        Db& db = MainDb();
        if (!db.readsBeside()) {
            // The sums of a year are one query; the window is on screen while it runs.
            ProgressRun progress(this, 12);
            stats::RefreshMonthFigures(db, year);
            progress.finish();
            drawRows(year);
            return;
        }
        drawRows(year);
        m_progress = std::make_unique<ProgressRun>(this, 12);
        const auto [sql, params] = stats::MonthFiguresQuery(year);
        m_sums = std::make_unique<BackgroundCount>(db.settings(), sql, params, BackgroundCount::Reads::Rows);
        connect(m_sums.get(), &BackgroundCount::finished, this, [this, year](qint64 rows) { summed(year, rows); });
    });
}

void TForm_staMonth::drawRows(int year)
{
    Chart1->setModel(stats::MonthHistoryChart(stats::ReadMonthRows(MainDb(), year)));
}

void TForm_staMonth::summed(int year, qint64 rows)
{
    const QVariantList values = m_sums->takeValues();
    m_sums.release()->deleteLater(); // it sent this
    const auto done = qScopeGuard([this] { m_progress.reset(); });
    guarded([&] {
        Db& db = MainDb();
        const QString before = DataChangeStamp(db);
        // Not read there (the books closed meanwhile, say): read here.
        if (rows < 0)
            stats::RefreshMonthFigures(db, year);
        else
            stats::WriteMonthFigures(db, year, values);
        if (DataChangeStamp(db) != before)
            drawRows(year);
    });
}

void TForm_staMonth::CSpinEdit1Change()
{
    YearText = QString::number(CSpinEdit1->value());
    Draw();
}

void TForm_staMonth::suitempBitBtn2Click()
{
    TForm_monthfee dialog(this);
    dialog.YearText = YearText;
    dialog.FormShow();
    ExecDialog(dialog);
    Draw();
}
