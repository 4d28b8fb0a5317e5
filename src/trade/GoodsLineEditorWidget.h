#pragma once
// The goods-line editor of the registration window, the trade editor and the exchange dialog: the
// group "商品信息编辑" with its eight edits and three buttons over the grid of lines. The lines live
// in its own GoodsLineModel.

#include "trade/GoodsLines.h"

#include <QWidget>
#include <functional>

namespace Ui {
class GoodsLineEditorWidget;
}

namespace trade {

class GoodsLineEditorWidget : public QWidget {
    Q_OBJECT

public:
    enum class Mode { ReadOnly, Adding, Modifying };

    explicit GoodsLineEditorWidget(QWidget* parent = nullptr);
    ~GoodsLineEditorWidget() override;

    GoodsLineModel* model() const { return m_model; }
    Mode mode() const { return m_mode; }

    // The price rule of the member level in force: the member price instead of the retail price, and
    // the discount factor filled into new lines.
    void setPricing(bool useMemberPrice, Money discountFactor);
    bool usesMemberPrice() const { return m_useMemberPrice; }
    Money discountFactor() const { return m_discountFactor; }

    // Chooses a goods item in the goods picker; false when nothing was chosen. Tests replace it.
    std::function<bool(QWidget* owner, CatalogueGoods* chosen)> pickGoods;

    // Back to the start: no lines, read-only, the three buttons as at first.
    void reset();
    void SetEditMode(const QString& mode); // "ReadOnly" or anything else (writable)

    // A new line filled from an analysed order: the add button's work, then the name, quantity and
    // price, and the code (which looks the goods up) when the catalogue knows the name.
    void startLine(const QString& name, const QString& quantity, const QString& price, const QString& code);

    // The buttons' work, as the operator's clicks run it.
    void SpeedButton12Click(); // 添加 / 保存
    void SpeedButton11Click(); // 修改 / 保存
    void SpeedButton10Click(); // 删除
    void SpeedButton9Click();  // the goods picker

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineTexts texts() const;
    void showLine(int row);
    void showCurrentLine();
    bool saveLine(bool adding);
    void focusField(const QString& field);
    void codeChanged(const QString& text);
    void codeReturnPressed();
    void totalReturnPressed();
    bool checkNumberEdit(QObject* edit);
    void recomputeTotal(bool withMessages);
    void setMode(Mode mode);

    Ui::GoodsLineEditorWidget* ui;
    GoodsLineModel* m_model;
    Mode m_mode = Mode::ReadOnly;
    bool m_useMemberPrice = false;
    Money m_discountFactor = Money::fromUnits(1);
};

} // namespace trade
