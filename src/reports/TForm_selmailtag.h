#pragma once
// "请选择打印的范围": the print-scope dialog of the trade lists. The opener sets the members, shows it
// modally and frees it; nothing is read back. "确定[&O]" prints the chosen trades (address labels
// of their customers, the trade list report or the send-goods sheets) and leaves the dialog open for
// another print; "取消[&C]" closes it.

#include "reports/PrintScope.h"

#include <QDialog>

namespace Ui {
class TForm_selmailtag;
}

class TForm_selmailtag : public QDialog {
    Q_OBJECT

public:
    explicit TForm_selmailtag(QWidget* parent = nullptr);
    ~TForm_selmailtag() override;

    // The opener sets both.
    reports::OpeningList Step = reports::OpeningList::TradeSearch;
    reports::PrintKind PrintKind = reports::PrintKind::TradeList;
    QString CustomerNetName; // 客户编码 of the current trade (address labels)
    qint32 TradeSerial = 0; // 流水号 of the current trade (trade list, send-goods sheet)

    reports::PrintScope Scope() const;

    void BitBtn1Click(); // 确定[&O]

private:
    void print();

    Ui::TForm_selmailtag* ui;
};
