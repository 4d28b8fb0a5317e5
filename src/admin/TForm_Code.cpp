/*
 * Shows the postcode table through a model that openList refills from the database. The text of
 * Edit1 and m_sort together decide what is listed, so typing, a title click and an import each
 * change their part and then call openList again.
 */
#include "admin/TForm_Code.h"
#include "ui_TForm_Code.h"

#include "common/FormUi.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "data/Db.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>

using namespace Qt::Literals::StringLiterals;

TForm_Code::TForm_Code(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_Code), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    // The headings are set once; openList removes only the rows, so they survive each refill.
    m_model->setHorizontalHeaderLabels(ZipColumns());
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (const auto& [column, width] : {std::pair{0, 151}, {1, 100}, {2, 80}, {3, 100}})
        ui->DBGrid1->setColumnWidth(column, width);
    ui->StatusBar1->showMessage(u" 欢迎使用"_s);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TForm_Code::Edit1Change);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm_Code::DBGrid1TitleClick);
    connect(ui->ImportButton, &QPushButton::clicked, this, &TForm_Code::ImportButtonClick);
    FormShow();
}

TForm_Code::~TForm_Code() { delete ui; }

void TForm_Code::FormShow()
{
    openList();
    ui->Edit1->setFocus();
}

void TForm_Code::Edit1Change()
{
    openList();
    ui->Edit1->setFocus();
}

void TForm_Code::DBGrid1TitleClick(int column)
{
    // The same title again turns ascending into descending; any other click sorts ascending.
    m_sort.descending = m_sort.column == column && !m_sort.descending;
    // Stored only now, because the line above compares with the column of the previous click.
    // Clicking title 2 three times after title 0 sorts ascending, descending, ascending.
    m_sort.column = column;
    openList();
}

void TForm_Code::ImportButtonClick()
{
    const QString path = Msg::openFileName(u"导入邮编区号"_s, {}, u"CSV 文件 (*.csv *.txt)"_s);
    if (path.isEmpty())
        return;
    int added = 0;
    // added is filled in only when the import succeeds; on failure the list stays as it was and no
    // count is announced.
    if (!guarded([&] { added = ImportZipCsv(RefDb(), path); }))
        return;
    openList();
    Msg::info(u"导入完成，新增%1条记录。"_s.arg(added));
}

void TForm_Code::openList()
{
    // Emptied before the query, so after a failed one the grid is blank and the total below reads
    // 0, rather than showing rows of an earlier filter.
    m_model->removeRows(0, m_model->rowCount());
    guarded([&] {
        const QList<ZipRow> rows = FindZipRows(RefDb(), ui->Edit1->text(), m_sort);
        m_model->setRowCount(static_cast<int>(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const ZipRow& r = rows[i];
            int c = 0;
            // The order must match the headings from ZipColumns; c counts the grid column from 0
            // to 3.
            for (const QString& value : {r.province, r.area, r.areaCode, r.postcode})
                m_model->setItem(i, c++, new QStandardItem(value));
        }
    });
    ui->StatusBar1->showMessage(u" 总条目：%1"_s.arg(m_model->rowCount()));
}
