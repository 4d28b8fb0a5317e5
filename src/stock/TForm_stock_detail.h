#pragma once
// "库存商品明细": one stock row with every field, the goods item's pictures in a small gallery (with
// "另存为" and the enlarged view), the detail printout, and "更新[&U]", which writes the edits for an
// operator holding every right. Others see the fields read-only.

#include "stock/StockLedger.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TForm_stock_detail : public QDialog {
    Q_OBJECT

public:
    explicit TForm_stock_detail(QWidget* parent = nullptr);

    QString GoodsCode;                 // input: the 商品编号 of the row to show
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

    QLineEdit* DBEdit1;
    QLineEdit* DBEdit2;
    QComboBox* DBComboBox1;
    QLineEdit* DBEdit4;
    QLineEdit* DBEdit5;
    QLineEdit* DBEdit6;
    QLineEdit* DBEdit7;
    QLineEdit* DBEdit8;
    QLineEdit* DBEdit9;
    QLineEdit* DBEdit10;
    QPlainTextEdit* DBMemo1;
    QPlainTextEdit* DBMemo2;
    QLabel* Image1;
    QLabel* StaticText1;
    std::optional<stock::StockRow> m_row;
    QStringList m_pictures;
    int m_picture = -1;
};

// The picture viewer: one picture file at its natural size.
class TForm_Picture : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Picture(QWidget* parent = nullptr);
    QString PicturePath;
    // Loads the picture; false (after telling the operator) when it cannot be read.
    bool FormShow();

private:
    QLabel* Image1;
};
