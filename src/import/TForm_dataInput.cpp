/*
 * Lets the operator choose a workbook, a sheet and a data kind, and leaves the choice in public
 * members for the caller. A path picked in the file dialog or typed by hand goes through
 * listSheets(), which fills the sheet box; suiButton1Click() then checks the input and stores the
 * result before accept().
 */
#include "import/TForm_dataInput.h"
#include "ui_TForm_dataInput.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "import/SheetSource.h"

#include <QFileInfo>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

TForm_dataInput::TForm_dataInput(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_dataInput)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(ui->suiEdit1, &QLineEdit::editingFinished, this, [this] { guarded([this] { suiEdit1Exit(); }); });
    connect(ui->suiButton1, &QPushButton::clicked, this, [this] { guarded([this] { suiButton1Click(); }); });
    connect(ui->suiButton2, &QPushButton::clicked, this, [this] { guarded([this] { suiButton2Click(); }); });
    FormShow();
}

TForm_dataInput::~TForm_dataInput() { delete ui; }

void TForm_dataInput::FormShow() { ImportKind = u"0"_s; }

void TForm_dataInput::SpeedButton1Click()
{
    const QString path =
        Msg::openFileName(u"数据导入"_s, {}, u"Excel/CSV 文件 (*.xls *.xlsx *.csv);;xls files (*.xls);;xlsx files (*.xlsx);;csv files (*.csv)"_s);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        Msg::info(u"您要导入的数据不存在！"_s);
        return;
    }
    ui->suiEdit1->setText(QFileInfo(path).absoluteFilePath());
    listSheets(ui->suiEdit1->text());
}

void TForm_dataInput::suiEdit1Exit()
{
    if (ui->suiEdit1->text().isEmpty())
        return;
    listSheets(ui->suiEdit1->text());
}

void TForm_dataInput::listSheets(const QString& path)
{
    // Read before the box is cleared, so that a throw from OpenWorkbook() leaves the old entries
    // standing.
    const QStringList names = import::OpenWorkbook(path)->sheetNames();
    ui->suiComboBox1->clear();
    ui->suiComboBox1->addItems(names);
    // Adding items to an empty combo box selects the first one; undoing that makes the operator
    // choose, since suiButton1Click() refuses an empty sheet name.
    ui->suiComboBox1->setCurrentIndex(-1);
    ui->suiComboBox1->setEditText({});
}

void TForm_dataInput::suiButton1Click()
{
    const QString path = ui->suiEdit1->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Msg::info(u"您要导入的数据不存在！"_s);
        return;
    }
    if (!ui->suiRadioButton1->isChecked() && !ui->suiRadioButton2->isChecked()) {
        Msg::info(u"请选择要导入的数据类型！"_s);
        return;
    }
    SheetName = ui->suiComboBox1->currentText();
    if (SheetName.isEmpty()) {
        Msg::info(u"请选择数据表(Sheet)!"_s);
        ui->suiComboBox1->setFocus();
        return;
    }
    ExcelConnStr = QFileInfo(path).absoluteFilePath();
    // Neither button checked was refused above, so goods not checked means customers, "2".
    ImportKind = ui->suiRadioButton1->isChecked() ? u"1"_s : u"2"_s;
    accept();
}

void TForm_dataInput::suiButton2Click()
{
    ImportKind = u"0"_s;
    reject();
}
