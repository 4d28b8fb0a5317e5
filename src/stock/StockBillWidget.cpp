#include "stock/StockBillWidget.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "trade/TForm_selgoods.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

StockBillWidget::StockBillWidget(Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_lines(kind == Kind::StockIn ? 18 : 15)
{
    const QStringList titles = kind == Kind::StockIn
        ? QStringList{QString(), u"商品编号"_s, u"商品名称"_s, u"所属类别"_s, u"单位"_s, u"规格"_s, u"数目"_s,
                      u"单价"_s, u"总金额"_s, u"备注"_s}
        : QStringList{QString(), u"商品编号"_s, u"商品名称"_s, u"所属类别"_s, u"单位"_s, u"规格"_s, u"数目"_s,
                      u"单价"_s, u"备注"_s};
    const QList<int> widths = kind == Kind::StockIn ? QList<int>{24, 80, 220, 72, 40, 64, 40, 48, 56, 100}
                                                    : QList<int>{24, 90, 220, 72, 48, 64, 40, 48, 100};
    StringGrid1 = new QTableWidget(m_lines, int(titles.size()), this);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    StringGrid1->setHorizontalHeaderLabels(titles);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int c = 0; c < widths.size(); ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    m_warn.resize(m_lines);
    m_filling = true;
    for (int r = 0; r < m_lines; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        StringGrid1->setItem(r, 0, number);
        for (int c = 1; c < titles.size(); ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem);
    }
    m_filling = false;

    m_pickerButton = new QPushButton(u"..."_s, StringGrid1->viewport());
    m_pickerButton->setObjectName(kind == Kind::StockIn ? u"BitBtn4"_s : u"BitBtn6"_s);
    m_pickerButton->setFixedSize(22, StringGrid1->verticalHeader()->defaultSectionSize() - 2);
    m_pickerButton->setFocusPolicy(Qt::NoFocus);
    m_pickerButton->hide();
    connect(m_pickerButton, &QPushButton::clicked, this, [this] { guarded([this] { pickGoods(); }); });

    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(u"suiEdit1"_s);
    connect(suiEdit1, &QLineEdit::returnPressed, this, [this] { guarded([this] { barcodeEntered(); }); });

    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { cellSelected(row, column); });
    connect(StringGrid1, &QTableWidget::itemChanged, this, &StockBillWidget::itemChanged);
}

void StockBillWidget::finishLayout(QLayout* header, QLayout* buttons, const QString& heading, const QString& note)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(heading, this);
    title->setObjectName(u"Label_title"_s);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addLayout(header);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);
    auto* hint = new QLabel(note, this);
    hint->setObjectName(u"Label_note"_s);
    hint->setWordWrap(true);
    layout->addWidget(hint);
}

int StockBillWidget::lastColumn() const { return StringGrid1->columnCount() - 1; }

LineCells StockBillWidget::lineCells(int line) const
{
    LineCells cells;
    for (int c = 0; c <= lastColumn(); ++c)
        cells.append(cell(line, c));
    return cells;
}

QString StockBillWidget::cell(int line, int column) const
{
    const QTableWidgetItem* item = StringGrid1->item(line - 1, column);
    return item ? item->text() : QString();
}

void StockBillWidget::setCell(int line, int column, const QString& text)
{
    if (QTableWidgetItem* item = StringGrid1->item(line - 1, column))
        item->setText(text);
}

void StockBillWidget::setPickerLine(int line) { m_pickerLine = std::clamp(line, 1, m_lines); }

void StockBillWidget::cellSelected(int row, int column)
{
    if (row < 0)
        return;
    if (column == CodeColumn) {
        const QRect r = StringGrid1->visualRect(StringGrid1->model()->index(row, column));
        m_pickerButton->move(r.right() - m_pickerButton->width() + 1, r.top() + 1);
        m_pickerButton->raise();
        m_pickerButton->show();
        setPickerLine(row + 1);
    } else {
        m_pickerButton->hide();
    }
    if (m_kind == Kind::StockIn && column >= QuantityColumn && column <= AmountColumn)
        updateAmount(row + 1);
}

void StockBillWidget::itemChanged(QTableWidgetItem* item)
{
    if (m_filling || !item)
        return;
    const int line = item->row() + 1;
    const int column = item->column();
    guarded([&] {
        if (column == CodeColumn) {
            // The code is looked up once it is committed: a code that is not found must not leave
            // another item's name or price on the line.
            const QString code = item->text().trimmed();
            if (code.isEmpty())
                return;
            if (const std::optional<GoodsItem> goods = GoodsForCode(MainDb(), CurrentSession(), code))
                fillLine(line, *goods, false);
            else
                clearFilled(line);
        } else if (m_kind == Kind::StockIn && column >= QuantityColumn && column <= AmountColumn) {
            updateAmount(line);
        }
    });
    linesChanged();
}

void StockBillWidget::updateAmount(int line)
{
    if (const std::optional<QString> amount = LineAmountText(cell(line, QuantityColumn), cell(line, PriceColumn))) {
        m_filling = true;
        setCell(line, AmountColumn, *amount);
        m_filling = false;
    }
}

void StockBillWidget::fillLine(int line, const GoodsItem& goods, bool withCode)
{
    m_filling = true;
    if (withCode)
        setCell(line, CodeColumn, goods.code);
    setCell(line, NameColumn, goods.name);
    setCell(line, ClassColumn, goods.goodsClass);
    setCell(line, UnitColumn, goods.unit);
    setCell(line, SpecColumn, goods.size);
    setCell(line, QuantityColumn, u"1"_s);
    if (m_kind == Kind::StockIn) {
        // Without the right to see purchase prices the price stays for the operator to type.
        const QString price = goods.purchasePrice ? goods.purchasePrice->toString() : QString();
        setCell(line, PriceColumn, price);
        setCell(line, AmountColumn, price);
        m_warn[line - 1] = goods.warnStock;
    } else {
        setCell(line, PriceColumn, u"0"_s);
    }
    m_filling = false;
}

void StockBillWidget::clearFilled(int line)
{
    m_filling = true;
    const int last = m_kind == Kind::StockIn ? AmountColumn : PriceColumn;
    for (int c = NameColumn; c <= last; ++c)
        setCell(line, c, QString());
    m_warn[line - 1] = std::nullopt;
    m_filling = false;
}

void StockBillWidget::pickGoods()
{
    TForm_selgoods picker(this);
    picker.exec();
    if (picker.GoodsCode.isEmpty())
        return;
    GoodsItem goods;
    goods.code = picker.GoodsCode;
    goods.name = picker.GoodsName;
    goods.goodsClass = picker.GoodsClass;
    goods.unit = picker.MeasureUnit;
    goods.size = picker.Spec;
    if (MayViewPurchasePrice(CurrentSession()))
        goods.purchasePrice = picker.PurchasePrice;
    goods.warnStock = picker.WarnStock;
    fillLine(m_pickerLine, goods, true);
    linesChanged();
}

void StockBillWidget::barcodeEntered()
{
    const QString text = suiEdit1->text().trimmed();
    if (text.isEmpty())
        return;
    suiEdit1->clear();
    const std::optional<GoodsItem> goods = GoodsForBarcode(MainDb(), CurrentSession(), text);
    if (!goods) {
        Msg::info(u"该条码的商品不存在，请在商品目录增加！"_s);
        return;
    }
    fillLine(m_pickerLine, *goods, true);
    setPickerLine(m_pickerLine + 1);
    linesChanged();
}

void StockBillWidget::clearLines()
{
    m_filling = true;
    for (int line = 1; line <= m_lines; ++line) {
        for (int c = 1; c <= lastColumn(); ++c)
            setCell(line, c, QString());
        m_warn[line - 1] = std::nullopt;
    }
    m_filling = false;
    linesChanged();
}
