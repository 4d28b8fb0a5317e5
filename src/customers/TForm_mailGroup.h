#pragma once
// "新建邮件": one mail to every address of the queue 群发, straight to each domain's exchanger, through
// the shop's SMTP server, or as one link for the desktop's mail program. Each address's outcome is
// written to its row as soon as it is known; the sending runs on a worker and can be stopped after the
// current address.

#include "customers/MailTransport.h"

#include <QDialog>
#include <atomic>
#include <memory>

class QStandardItemModel;

namespace Ui {
class TForm_mailGroup;
}

class TForm_mailGroup : public QDialog {
    Q_OBJECT

public:
    explicit TForm_mailGroup(QWidget* parent = nullptr);
    ~TForm_mailGroup() override;

    bool FormShow();
    void SpeedButton4Click(); // 增加
    void SpeedButton5Click(); // 删除
    void SpeedButton6Click(); // 清空
    void SpeedButton7Click(); // 发送

    // Direct delivery's exchanger lookup and port, the SMTP server's extra certificates (tests).
    customers::DirectOptions directOptions;
    QString smtpCaFile;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void reloadQueue(qint64 selectId = 0);
    void chooseCustomer();
    void setBusy(bool busy);
    void showState(int row, const QString& state);

    std::unique_ptr<Ui::TForm_mailGroup> ui;
    QStandardItemModel* m_queue;
    QList<QWidget*> m_lockWhileSending;
    std::atomic<bool> m_stopRequested{false};
    bool m_sending = false;
    bool m_shown = false;
    bool m_opened = false;
};
