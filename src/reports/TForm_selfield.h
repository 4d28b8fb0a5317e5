#pragma once
// "请选择输出字段": the trade columns the trade search exports. The opener shows it modally and reads
// FieldMask1 and FieldMask2 afterwards (bits as in reports::ExportFields); both 0: nothing to export,
// which is also what cancelling or closing leaves.

#include <QDialog>

namespace Ui {
class TForm_selfield;
}

class TForm_selfield : public QDialog {
    Q_OBJECT

public:
    explicit TForm_selfield(QWidget* parent = nullptr);
    ~TForm_selfield() override;

    quint32 FieldMask1 = 0;
    quint32 FieldMask2 = 0;

    void BitBtn1Click(); // 确定[&O]
    void BitBtn2Click(); // 取消[&C]

private:
    Ui::TForm_selfield* ui;
};
