#pragma once
// "网络设置": whether the feedback goes through an HTTP proxy, and which.

#include <QDialog>

namespace Ui {
class TForm_netset;
}

class TForm_netset : public QDialog {
    Q_OBJECT

public:
    explicit TForm_netset(QWidget* parent = nullptr);
    ~TForm_netset() override;

    // Given before showing and read back after the dialog closes, however it closed.
    QString UseProxy = QStringLiteral("false"); // "true" or "false"
    QString ProxyServer;
    int ServerPort = 0;

    void BitBtn1Click(); // 确定[&O]

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TForm_netset* ui;
};
