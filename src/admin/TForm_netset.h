#pragma once
// "网络设置": whether the feedback goes through an HTTP proxy, and which.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TForm_netset : public QDialog {
    Q_OBJECT

public:
    explicit TForm_netset(QWidget* parent = nullptr);

    // Given before showing and read back after the dialog closes, however it closed.
    QString UseProxy = QStringLiteral("false"); // "true" or "false"
    QString ProxyServer;
    int ServerPort = 0;

    void BitBtn1Click(); // 确定[&O]

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
};
