#pragma once
// The please-wait box: one instance for the whole run, shown by callers around blocking work.

#include <QDialog>
#include <functional>

namespace Ui {
class TForm_waiting;
}

class TForm_waiting : public QDialog {
    Q_OBJECT

public:
    explicit TForm_waiting(QWidget* parent = nullptr);
    ~TForm_waiting() override;

    // The text below the picture; "处理中，请等待..." until a caller changes it.
    void setText(const QString& text);
    QString text() const;

private:
    Ui::TForm_waiting* ui;
};

extern TForm_waiting* Form_waiting;

// Shows the please-wait box around a piece of blocking work: shown and drawn at once when created,
// hidden when it goes out of scope (also when the work fails). Given `cancel`, the box carries a
// "取消" button that calls it (work that waits on the network for minutes), and takes the input of
// the program while it shows, so that the button can be pressed over a modal window.
class PleaseWait {
public:
    explicit PleaseWait(const QString& text = {}, std::function<void()> cancel = {});
    ~PleaseWait();
    PleaseWait(const PleaseWait&) = delete;
    PleaseWait& operator=(const PleaseWait&) = delete;
};
