#pragma once
// "库存商品明细": one stock row with every field, the goods item's pictures in a small gallery (with
// "另存为" and the enlarged view), the detail printout, and "更新[&U]", which writes the edits for an
// operator holding every right. Others see the fields read-only.

#include "stock/StockLedger.h"

#include <QDialog>
#include <optional>

namespace Ui {
class TForm_stock_detail;
class TForm_Picture;
}

class TForm_stock_detail : public QDialog {
    Q_OBJECT

public:
    explicit TForm_stock_detail(QWidget* parent = nullptr);
    ~TForm_stock_detail() override;

    QString GoodsCode;                 // input: the 商品编号 of the row to show
    qint64 StockId = 0;                // input instead, from a list: the row's 流水号, whatever its code holds
    QString CurrentPicturePath;

    void FormShow();
    void movePicture(int step);        // -2 first, -1 previous, +1 next, +2 last
    void suitempBitBtn7Click();        // 另存为
    void suitempBitBtn6Click();        // 打印[&P]
    void suitempBitBtn8Click();        // 更新[&U]
    void enlargePicture();             // double click on the picture
    int pictureCount() const { return int(m_pictures.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void codeChanged();
    void showPicture(int index);
    stock::StockRow editedRow() const;

    Ui::TForm_stock_detail* ui;
    std::optional<stock::StockRow> m_row;
    QStringList m_pictures;
    int m_picture = -1;
};

// The picture viewer: one picture file at its natural size.
class TForm_Picture : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Picture(QWidget* parent = nullptr);
    ~TForm_Picture() override;
    QString PicturePath;
    // Loads the picture; false (after telling the operator) when it cannot be read.
    bool FormShow();

private:
    Ui::TForm_Picture* ui;
};
