#pragma once
// The order-registration window: the buyer, the shop and trade method, the postage, the goods lines and
// the analysis of a pasted marketplace mail; "登记[&R]" writes the trade. It lives for the whole run and
// hides instead of closing.

#include "data/Money.h"

#include <QWidget>

namespace trade {
class GoodsLineEditorWidget;
}

namespace Ui {
class TForm_reg;
}

class TForm_reg : public QWidget {
    Q_OBJECT

public:
    explicit TForm_reg(QWidget* parent = nullptr);
    ~TForm_reg() override;

    trade::GoodsLineEditorWidget* lineEditor() const { return m_lines; }

    // Each time the hidden window is shown, after a discard and after a registration.
    void FormShow();
    void ApplyMemberLevel();
    void suitempBitBtn1Click(); // 登记[&R]
    void suiButton2Click();     // 作废[&E]
    void SpeedButton2Click();   // 分析>>
    void Button2Click();        // the customer picker

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList(class QComboBox* box, const QStringList& names, bool setFirst);
    void lookUpNetName();
    void openLink();
    void clearFields();
    bool enterPressed(QObject* watched);

    Ui::TForm_reg* ui;
    trade::GoodsLineEditorWidget* m_lines;
    bool m_hintCleared = false;
};

extern TForm_reg* Form_reg;
