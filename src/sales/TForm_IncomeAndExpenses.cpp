/*
 * Runs the cash book window: a date-range list, an entry form and a chart with its own range.
 * Queries, sorting and selection go through m_model and m_grid; m_mode runs the entry and calls
 * back into save and deleteCurrent. While no entry is being written, the fields mirror the current
 * row. A save leaves its key in m_savedId, and the return to Browse uses it to reload the list and
 * find the row again. Input errors are thrown as AppError after the focus has gone to the field
 * concerned.
 */
#include "sales/TForm_IncomeAndExpenses.h"
#include "ui_TForm_IncomeAndExpenses.h"

#include "common/Clock.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "money/MoneyBook.h"
#include "reports/ListExportUi.h"
#include "sales/IncomeItems.h"
#include "sales/LedgerForms.h"
#include "sales/LedgerGridUi.h"
#include "sales/TForm_report_IncomeAndExpenses.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor IncomeLine(0, 128, 64);
const QColor IncomePoint(0, 128, 0);
const QColor ExpenseColour(255, 0, 0);

} // namespace

TForm_IncomeAndExpenses::TForm_IncomeAndExpenses(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_IncomeAndExpenses), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    m_model->setColumns({{u"日期"_s, {}, schema::ColType::Date, 90},
                         {u"收支类型"_s, u"收/支"_s, schema::ColType::Text, 50},
                         {u"项目"_s, {}, schema::ColType::Text, 120},
                         {u"金额"_s, {}, schema::ColType::Currency, 90},
                         {u"摘要"_s, {}, schema::ColType::Text, 220}});
    m_model->rowRole = [](const SqlListModel& model, int row, int role) -> QVariant {
        if (role != Qt::ForegroundRole)
            return {};
        return model.value(row, u"收支类型"_s).toString() == u"支"_s ? QColor(Qt::red) : QColor(Qt::darkGreen);
    };
    m_grid = new money::LedgerGrid(ui->DBGrid1, m_model, [this] { rowChanged(); }, this);
    ui->DBGrid1->setStyleSheet(u"QTableView::item:selected { color: white; }"_s);

    m_mode = new RecordMode(ui->suiButton1, ui->suiButton2, ui->suiButton3, this);
    m_mode->setRight(rights::CashBook);
    m_mode->setEditors({ui->suiDBEdit1, ui->suiDBComboBox2, ui->suiDBComboBox1, ui->suiDBEdit2, ui->suiDBEdit5});
    // The list and the query button are locked during an entry, so that the row being changed
    // stays current and its list is not replaced.
    m_mode->setLockedWhileEditing({ui->DBGrid1, ui->BitBtn1});
    m_mode->onAdd = [this] {
        m_changingId = 0;
        for (QLineEdit* e : {ui->suiDBEdit1, ui->suiDBEdit2, ui->suiDBEdit5})
            e->clear();
        ui->suiDBComboBox2->setCurrentText(QString());
        ui->suiDBComboBox1->setCurrentText(QString());
        ui->suiDBEdit1->setFocus();
    };
    // The key is taken when the change begins, and save writes to that key. On an empty list it is
    // 0 and the entry is added instead.
    m_mode->onChange = [this] {
        m_changingId = currentId();
        ui->suiDBEdit1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    // Reloading waits for Browse because showCurrent does nothing while an entry is being written.
    // Reading m_savedId and zeroing it in one step makes the reload run once per save; an
    // abandoned entry returns to Browse with 0 and leaves the list alone.
    connect(m_mode, &RecordMode::modeChanged, this, [this](RecordMode::Mode mode) {
        if (mode == RecordMode::Browse && m_savedId) {
            const qint64 id = std::exchange(m_savedId, 0);
            guarded([&] {
                m_model->reload();
                m_grid->selectId(id);
                ui->StatusPanel0->setText(money::CashCountText(m_model->totalCount()));
            });
        }
    });

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_IncomeAndExpenses::BitBtn1Click);
    connect(ui->suiButton4, &QPushButton::clicked, this, &TForm_IncomeAndExpenses::suiButton4Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm_IncomeAndExpenses::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_IncomeAndExpenses::SpeedButton2Click);
    connect(ui->suiDBComboBox2, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_mode->editing())
            guarded([&] { directionChanged(text); });
    });
    // Enter walks through the entry; in the summary it saves.
    connect(ui->suiDBEdit1, &QLineEdit::returnPressed, ui->suiDBComboBox2, [this] { ui->suiDBComboBox2->setFocus(); });
    connect(ui->suiDBComboBox2->lineEdit(), &QLineEdit::returnPressed, this, [this] { ui->suiDBComboBox1->setFocus(); });
    connect(ui->suiDBComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] { ui->suiDBEdit2->setFocus(); });
    connect(ui->suiDBEdit2, &QLineEdit::returnPressed, this, [this] { ui->suiDBEdit5->setFocus(); });
    money::LedgerGrid::saveOnEnter(ui->suiDBEdit5, m_mode, ui->suiButton1, ui->suiButton2);
    ui->suiDBEdit1->setToolTip(u"双击选择日期"_s);
    money::LedgerGrid::pickDateOnDoubleClick(ui->suiDBEdit1, m_mode, ui->suiDBComboBox2);

    // Both steps come last: FormShow draws into the series that setupChart makes, and its query
    // ends in showCurrent, which asks m_mode.
    setupChart();
    FormShow();
}

TForm_IncomeAndExpenses::~TForm_IncomeAndExpenses() { delete ui; }

void TForm_IncomeAndExpenses::setupChart()
{
    m_chart = new QChart();
    m_chart->setTitle(u"日常收支统计"_s);
    m_income = new QLineSeries(m_chart);
    m_income->setName(u"收"_s);
    m_income->setPen(QPen(IncomeLine, 2));
    m_expense = new QLineSeries(m_chart);
    m_expense->setName(u"支"_s);
    m_expense->setPen(QPen(ExpenseColour, 2));
    for (QLineSeries* s : {m_income, m_expense}) {
        s->setPointsVisible(true);
        m_chart->addSeries(s);
    }
    auto* view = new QChartView(m_chart, ui->ChartHolder);
    view->setObjectName(u"Chart1"_s);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(ui->ChartHolder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

// Sets both ranges, the list's (pickers 1 and 2) and the chart's (3 and 4), from the first of this
// month to today: on 17 May, 1 May to 17 May. The pickers must be set before BitBtn1Click, which
// reads them.
void TForm_IncomeAndExpenses::FormShow()
{
    const QDate today = Today();
    const QDate first(today.year(), today.month(), 1);
    ui->DateTimePicker1->setDate(first);
    ui->DateTimePicker3->setDate(first);
    ui->DateTimePicker2->setDate(today);
    ui->DateTimePicker4->setDate(today);
    guarded([&] {
        BitBtn1Click();
        drawChart(first, today);
        fillItems(money::IncomeItemNames(MainDb(), QString()));
    });
}

// Redraws both series for the range. The series objects stay, as the accessors hand them out, and
// only their points are replaced; the axes are built anew because their labels and ranges depend
// on the data. The loop runs over the income points and reads the expense points by the same
// index, so the two lists must be equally long.
void TForm_IncomeAndExpenses::drawChart(const QDate& from, const QDate& to)
{
    const money::CashChart points = money::CashChartPoints(MainDb(), from, to);
    m_income->clear();
    m_expense->clear();
    // removeAxis gives the axis back to the caller, so it has to be deleted here or each redraw
    // would leave three behind.
    for (QAbstractAxis* axis : m_chart->axes())
        m_chart->removeAxis(axis), delete axis;

    // Each series on its own horizontal axis, labelled with the day of the month.
    auto* top = new QCategoryAxis;
    auto* bottom = new QCategoryAxis;
    for (QCategoryAxis* axis : {top, bottom}) {
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Leaves half a step of room on each side: 31 points run from -0.5 to 30.5. Without a
        // point the range is -0.5 to 0.5, so it never becomes empty.
        axis->setRange(-0.5, qMax<qsizetype>(points.income.size(), 1) - 0.5);
    }
    double high = 0;
    for (int i = 0; i < points.income.size(); ++i) {
        const money::ChartPoint& in = points.income[i];
        const money::ChartPoint& out = points.expense[i];
        m_income->append(in.x, in.y.toDouble());
        m_expense->append(out.x, out.y.toDouble());
        m_income->setPointConfiguration(i, {{QXYSeries::PointConfiguration::Color, IncomePoint}});
        m_expense->setPointConfiguration(i, {{QXYSeries::PointConfiguration::Color, ExpenseColour}});
        // The zero-width spaces, one more per position, keep labels apart when the same day number
        // occurs in two months; the reader sees no difference.
        top->append(in.label + QString(i, QChar(0x200B)), i); // a category's label must be unique
        bottom->append(out.label + QString(i, QChar(0x200B)), i);
        high = std::max({high, in.y.toDouble(), out.y.toDouble()});
    }
    auto* values = new QValueAxis;
    // Leaves a tenth of headroom above the highest point, 200 giving 220. With nothing above 0 the
    // axis runs to 1 instead of collapsing to 0 to 0.
    values->setRange(0, high > 0 ? high * 1.1 : 1);
    m_chart->addAxis(top, Qt::AlignTop);
    m_chart->addAxis(bottom, Qt::AlignBottom);
    m_chart->addAxis(values, Qt::AlignLeft);
    // attachAxis works only with an axis the chart already holds, hence after addAxis. Both series
    // share the value axis, which makes their heights comparable.
    m_income->attachAxis(top);
    m_income->attachAxis(values);
    m_expense->attachAxis(bottom);
    m_expense->attachAxis(values);
}

void TForm_IncomeAndExpenses::suiButton4Click()
{
    guarded([&] {
        const QDate from = ui->DateTimePicker3->date();
        const QDate to = ui->DateTimePicker4->date();
        if (to < from) {
            ui->DateTimePicker3->setFocus();
            throw AppError(u"日期不正确,请重新选择!"_s);
        }
        m_chart->setTitle(u"日常收支统计"_s);
        drawChart(from, to);
    });
}

void TForm_IncomeAndExpenses::BitBtn1Click()
{
    guarded([&] {
        const QDate from = ui->DateTimePicker1->date();
        const QDate to = ui->DateTimePicker2->date();
        if (to < from) {
            ui->DateTimePicker1->setFocus();
            throw AppError(u"日期不正确,请重新选择!"_s);
        }
        // Remembered for printing, which must match the list even when the pickers have been moved
        // since.
        m_from = from;
        m_to = to;
        m_model->setQuery(u"FROM 日常收支 WHERE 日期 >= ? AND 日期 <= ?"_s, {DateText(from), DateText(to)}, u"id"_s,
                          u"日期 DESC"_s);
        m_model->reload();
        if (m_model->totalCount() > 0)
            ui->DBGrid1->setCurrentIndex(m_model->index(0, 0));
        // Called directly so that the fields and the row panel are brought up to date for an empty
        // list as well, where no row becomes current.
        rowChanged();
        ui->StatusPanel0->setText(money::CashCountText(m_model->totalCount()));
        ui->StatusPanel2->setText(money::CashTotalsText(money::CashRangeTotals(MainDb(), from, to)));
    });
}

qint64 TForm_IncomeAndExpenses::currentId() const { return m_grid->currentId(); }

void TForm_IncomeAndExpenses::rowChanged()
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    // Rows are counted from 1 here: index 4 is passed as 5, and 0 stands for no current row.
    ui->StatusPanel1->setText(money::CashRowText(current.isValid() ? current.row() + 1 : 0));
    showCurrent();
}

void TForm_IncomeAndExpenses::showCurrent()
{
    // A row change during an entry must not overwrite what has been typed.
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid1->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const auto text = [&](const QString& field) { return row >= 0 ? m_model->value(row, field).toString() : QString(); };
    // Without the block, setting the direction would emit currentTextChanged for a mere display.
    const QSignalBlocker block(ui->suiDBComboBox2);
    ui->suiDBEdit1->setText(text(u"日期"_s));
    ui->suiDBComboBox2->setCurrentText(text(u"收支类型"_s));
    ui->suiDBComboBox1->setCurrentText(text(u"项目"_s));
    ui->suiDBEdit2->setText(row >= 0 ? Money::fromDb(m_model->value(row, u"金额"_s)).toString() : QString());
    ui->suiDBEdit5->setText(text(u"摘要"_s));
}

void TForm_IncomeAndExpenses::fillItems(const QStringList& names)
{
    if (names.isEmpty())
        return; // no item of that kind: the names of the previous choice stay
    // clear also empties the box's text, so it is kept and put back, even when the new names do
    // not contain it.
    const QString current = ui->suiDBComboBox1->currentText();
    ui->suiDBComboBox1->clear();
    ui->suiDBComboBox1->addItems(names);
    ui->suiDBComboBox1->setCurrentText(current);
}

void TForm_IncomeAndExpenses::directionChanged(const QString& text)
{
    fillItems(money::IncomeItemNames(MainDb(), text));
}

// Checks date, direction and amount in turn; the first failure puts the focus on its field and
// throws, so nothing is written. m_savedId is set only after the money book call has returned, and
// the modeChanged handler picks it up.
void TForm_IncomeAndExpenses::save(RecordMode::Mode mode)
{
    const QDate date = ParseDateText(ui->suiDBEdit1->text().trimmed());
    if (!date.isValid()) {
        ui->suiDBEdit1->setFocus();
        throw AppError(u"请选择日期!"_s);
    }
    const auto direction = money::DirectionFromText(ui->suiDBComboBox2->currentText());
    if (!direction) {
        ui->suiDBComboBox2->setFocus();
        throw AppError(u"该类型不存在,请重新选择！"_s);
    }
    if (const auto refusal = money::AmountRefusal(ui->suiDBEdit2->text())) {
        ui->suiDBEdit2->setFocus();
        throw AppError(*refusal);
    }
    money::CashEntry entry;
    entry.date = date;
    entry.direction = *direction;
    entry.amount = money::AmountOf(ui->suiDBEdit2->text());
    entry.summary = ui->suiDBEdit5->text().trimmed();
    entry.item = ui->suiDBComboBox1->currentText().trimmed();
    if (mode == RecordMode::Adding || m_changingId == 0) {
        m_savedId = money::AddCashEntry(MainDb(), CurrentSession(), entry);
        Msg::info(u"日常支出信息添加成功！"_s);
    } else {
        money::ChangeCashEntry(MainDb(), CurrentSession(), m_changingId, entry);
        m_savedId = m_changingId;
        Msg::info(u"日常支出信息修改成功！"_s);
    }
}

void TForm_IncomeAndExpenses::deleteCurrent()
{
    if (m_model->totalCount() == 0 || currentId() == 0) {
        Msg::info(u"当前没有记录资料!"_s);
        return;
    }
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // The position has to be read before the reload. Deleting index 7 of eight rows leaves 0 to 6,
    // so selectNear takes 6.
    const int row = ui->DBGrid1->currentIndex().row();
    money::DeleteCashEntry(MainDb(), CurrentSession(), currentId());
    m_model->reload();
    m_grid->selectNear(row);
    rowChanged();
    ui->StatusPanel0->setText(money::CashCountText(m_model->totalCount()));
}

void TForm_IncomeAndExpenses::SpeedButton1Click()
{
    guarded([&] {
        if (m_model->totalCount() == 0)
            return;
        TForm_report_IncomeAndExpenses report(this);
        // The report runs its own SELECT with the list's stored range and title sort, so paper and
        // screen agree in range and order.
        report.Open(MainDb(),
                    u"SELECT 日期, 收支类型, 项目, 金额, 摘要 FROM 日常收支 WHERE 日期 >= ? AND 日期 <= ? ORDER BY "_s
                        + m_grid->orderText(u"日期 DESC"_s),
                    {DateText(m_from), DateText(m_to)});
        report.Preview();
    });
}

void TForm_IncomeAndExpenses::SpeedButton2Click()
{
    guarded([&] {
        const auto rows = listexport::ModelRows(*m_model);
        listexport::RunExcelExport(this, listexport::ListWindow::CashBook, *rows);
    });
}
