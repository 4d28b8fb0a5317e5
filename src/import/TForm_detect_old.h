#pragma once
// "Quorvel1.6－升级数据", the question at start-up when a version 1.6 installation is registered: the
// operator types the upgrade word to go on, or cancels (with "不再提示" to stop the question).

#include <QDialog>

namespace Ui {
class TForm_detect_old;
}

class TForm_detect_old : public QDialog {
    Q_OBJECT

public:
    explicit TForm_detect_old(QWidget* parent = nullptr);
    ~TForm_detect_old() override;

    qint32 UpgradeConfirmed = 0;
    bool DontAskAgain = false;

    void BitBtn1Click();
    void BitBtn2Click();

private:
    Ui::TForm_detect_old* ui;
    QString m_word;
};
