#pragma once
// The home page: a maximised child of the main window, behind every function window, with today's
// figures counted once, after the operator has logged in.

#include <QWidget>

struct HomeFigures;

namespace Ui {
class TForm_welcome;
}

class TForm_welcome : public QWidget {
    Q_OBJECT

public:
    explicit TForm_welcome(QWidget* parent = nullptr);
    ~TForm_welcome() override;

    // Counts and shows today's figures.
    void FormShow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFigures(const HomeFigures& figures);

    Ui::TForm_welcome* ui;
    bool m_closed = false; // "×" hides the figures for the rest of the run
};

extern TForm_welcome* Form_welcome;
