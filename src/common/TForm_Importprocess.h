#pragma once
// The progress window shown while a loop walks rows: a new one for each use, owned by the calling
// window. ProgressRun follows the callers' protocol: range 0..steps, one step per row, freed at the end.

#include <QDialog>
#include <QPointer>

namespace Ui {
class TForm_Importprocess;
}

class TForm_Importprocess : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Importprocess(QWidget* parent = nullptr);
    ~TForm_Importprocess() override;

    int value() const;
    int maximum() const;
    void setRange(int minimum, int maximum);
    void setValue(int value);

private:
    Ui::TForm_Importprocess* ui;
};

class ProgressRun {
public:
    ProgressRun(QWidget* owner, int steps);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    void step();
    // Work done in one go (a single query) fills the bar at its end.
    void finish();
    // A second loop: back to 0 with its own number of steps.
    void restart(int steps);
    TForm_Importprocess* window() const { return m_window; }

private:
    QPointer<TForm_Importprocess> m_window;
};
