#pragma once
// The report centre "报表中心": the operator picks one of seven template files and opens it in the
// template designer.

#include "reports/engine/Report.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class TForm_reportEdit;
}

class TForm_reportEdit : public QDialog {
    Q_OBJECT

public:
    explicit TForm_reportEdit(QWidget* parent = nullptr);
    ~TForm_reportEdit() override;

    // The template files of the seven choices, in their order (RadioButton1 … RadioButton7).
    static const QStringList& TemplateFiles();

    void suiButton1Click(); // 编辑[&E]

    report::Report frReport1;

private:
    Ui::TForm_reportEdit* ui;
};
