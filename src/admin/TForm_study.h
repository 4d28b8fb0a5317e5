#pragma once
// "日积月累": one tip at a time, paged with "下一个[&N]", and whether the tips open at start-up.

#include <QDialog>
#include <QStringList>

namespace Ui {
class TForm_study;
}

class TForm_study : public QDialog {
    Q_OBJECT

public:
    explicit TForm_study(QWidget* parent = nullptr);
    ~TForm_study() override;

    void FormShow();
    void suiButton1Click(); // the next tip, the first again after the last
    void suiCheckBox1Click();

    int currentTip() const { return m_current; }

private:
    void showTip();

    Ui::TForm_study* ui;
    QStringList m_tips;
    int m_current = 0;
};
