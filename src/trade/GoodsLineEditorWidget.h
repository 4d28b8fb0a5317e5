#pragma once
// The goods-line editor of the registration window, the trade editor and the exchange dialog: the
// group "商品信息编辑" with its eight edits and three buttons over the grid of lines. The lines live
// in its own GoodsLineModel.

#include "trade/GoodsLines.h"

#include <QWidget>
#include <functional>

class QKeyEvent;

namespace Ui {
class GoodsLineEditorWidget;
}

namespace trade {

class GoodsLineEditorWidget : public QWidget {
    Q_OBJECT

public:
    enum class Mode { ReadOnly, Adding, Modifying };
    // The registration's rules, or the trade editor's: codes looked up in the stock on Enter only, the
    // picker's values always taken, a new line starting with discount 1, the other buttons left
    // enabled while a line is edited, a typed total kept as typed and no total computed while typing.
    // The exchange takes the trade editor's rules, and a line it saves must have a quantity of at
    // least 1 and gets its total computed from quantity, price and discount.
    enum class Rules { Registration, TradeEditor, Exchange };

    explicit GoodsLineEditorWidget(QWidget* parent = nullptr);
    ~GoodsLineEditorWidget() override;

    GoodsLineModel* model() const { return m_model; }
    // Modifying wins when both buttons read "保存[&S]" (possible under the trade editor's rules): Enter
    // in the total edit then saves through the modify button.
    Mode mode() const;
    bool adding() const { return m_adding; }
    bool modifying() const { return m_modifying; }

    void setRules(Rules rules);
    Rules rules() const { return m_rules; }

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
    // price, and the code (which looks the goods up) when the catalogue knows the name. A line being
    // added is saved first; when it fails its checks it stays being added and takes the analysed
    // values. A line being modified is left as it was stored and a new line takes them.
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
    void stockCodeReturnPressed();
    void startAdding();
    void updateButtons();
    bool guardsKey(const QKeyEvent* key) const;
    void totalReturnPressed();
    bool checkNumberEdit(QObject* edit);
    void recomputeTotal(bool withMessages);
    void endEditing(bool adding);

    Ui::GoodsLineEditorWidget* ui;
    GoodsLineModel* m_model;
    Rules m_rules = Rules::Registration;
    bool m_adding = false;
    bool m_modifying = false;
    bool m_computing = false;
    bool m_useMemberPrice = false;
    Money m_discountFactor = Money::fromUnits(1);
};

} // namespace trade
