#pragma once
// "系统设置": the shop's settings row on three pages. "确定[&O]" writes every value and stays open,
// "取消[&C]" closes without writing; the folder button writes the backup folder at once.

#include <QDialog>

namespace Ui {
class TForm_memolist;
}

class TForm_memolist : public QDialog {
    Q_OBJECT

public:
    explicit TForm_memolist(QWidget* parent = nullptr);
    ~TForm_memolist() override;

    void BitBtn1Click();
    void SpeedButton1Click();

private:
    void load();
    QWidget* editOf(const QString& column) const;

    Ui::TForm_memolist* ui;
};
