#pragma once
// "确认盘点": who counted, when, and a note, asked before the counts are applied.

#include <QDialog>

namespace Ui {
class TForm_PDInfo;
}

class TForm_PDInfo : public QDialog {
    Q_OBJECT

public:
    explicit TForm_PDInfo(QWidget* parent = nullptr);
    ~TForm_PDInfo() override;

    bool Confirmed = false;
    QString HandledBy; // trimmed
    QString Remark;    // trimmed
    QString CountDate; // yyyy-MM-dd

    void FormShow();
    void suiButton1Click(); // 确认[&O]
    void suiButton2Click(); // 取消[&C]

private:
    Ui::TForm_PDInfo* ui;
};
