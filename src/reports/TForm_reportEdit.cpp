/*
 * Lets the operator tick one of seven report templates and edit it in the template designer. The
 * click handler turns the position of the checked radio button into a file name from
 * TemplateFiles(), looks for it in the report folder and hands the path to DesignTemplate.
 */
#include "reports/TForm_reportEdit.h"
#include "ui_TForm_reportEdit.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "reports/TForm_reportDesigner.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

TForm_reportEdit::TForm_reportEdit(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_reportEdit)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->suiButton1, &QPushButton::clicked, this, [this] { guarded([this] { suiButton1Click(); }); });
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::close);
}

TForm_reportEdit::~TForm_reportEdit()
{
    delete ui;
}

const QStringList& TForm_reportEdit::TemplateFiles()
{
    // Built on the first call and then shared, so the returned reference stays valid. The position
    // is the key: index 3, RadioButton4, gives order.frf.
    static const QStringList files { u"SndGood1.frf"_s, u"billout1.frf"_s, u"billin1.frf"_s, u"order.frf"_s,
        u"sellbill.frf"_s, u"barcode.frf"_s, u"_barcode.frf"_s };
    return files;
}

void TForm_reportEdit::suiButton1Click()
{
    const QRadioButton* choices[] = { ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4,
        ui->RadioButton5, ui->RadioButton6, ui->RadioButton7 };
    QString path;
    for (int i = 0; i < 7; ++i)
        if (choices[i]->isChecked())
            path = QDir(AppPath(u"report"_s)).filePath(TemplateFiles()[i]);
    // The path is still empty when no button is checked; a template missing from the folder ends
    // in the same message.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Msg::info(u"请选择要编辑的报表！"_s);
        return;
    }
    // The next print of the document loads the saved file anew.
    DesignTemplate(path, this);
}
