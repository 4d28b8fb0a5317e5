/*
 * Offers the goods list, shows the stock on hand of the current row, and copies the chosen row
 * into public members before the dialog closes. The list itself is handled by a PickerListWidget
 * set up from goodsList(); its signals lead to showStock while browsing and to DBGrid1DblClick on
 * a choice.
 */
#include "stock/TForm_selgoods.h"
#include "ui_TForm_selgoods.h"

#include "common/Guard.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/Money.h"
#include "stock/PickerListWidget.h"
#include "stock/StockLedger.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// DBGrid1DblClick reads ten fields by name, five from the columns and five from extraFields, so a
// field dropped here must be dropped there too.
trade::PickerListWidget::Config goodsList()
{
    return {
        .list = trade::PickerList::Goods,
        .keyField = u"id"_s,
        .defaultOrder = u"商品编号"_s,
        .columns =
            {
                {u"商品编号"_s, {}, schema::ColType::Text, 60, false},
                {u"商品名称"_s, {}, schema::ColType::Text, 300, true},
                {u"类别"_s, {}, schema::ColType::Text, 80, false},
                {u"规格"_s, {}, schema::ColType::Text, 66, false},
                {u"单位"_s, {}, schema::ColType::Text, 40, false},
            },
        .extraFields = {u"警戒库存"_s, u"零售价"_s, u"批发价"_s, u"会员价"_s, u"进货价"_s},
    };
}

} // namespace

TForm_selgoods::TForm_selgoods(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_selgoods)
{
    ui->setupUi(this);
    m_picker = new trade::PickerListWidget(this, ui->Edit1, ui->ComboBox1, ui->DBGrid1, goodsList());
    connect(m_picker, &trade::PickerListWidget::chosen, this, &TForm_selgoods::DBGrid1DblClick);
    // After the picker's own handler has moved to the first row.
    connect(m_picker->list(), &QAbstractItemModel::modelReset, this, &TForm_selgoods::showStock);
    // Needed besides modelReset: a reset clears the current row without signalling a row change,
    // and moving between rows causes no reset.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_selgoods::showStock);
}

TForm_selgoods::~TForm_selgoods() { delete ui; }

void TForm_selgoods::FormShow() { m_picker->formShow(); }

void TForm_selgoods::showStock()
{
    const SqlListModel* list = m_picker->list();
    // The 0 stands when no row is current, when the goods have no stock row and when the read
    // fails, since the label is set outside the guarded block.
    QString onHand = u"0"_s;
    const int row = ui->DBGrid1->currentIndex().row();
    if (row >= 0 && row < list->rowCount())
        guarded([&] {
            if (const auto r = stock::FindStockRow(MainDb(), list->value(row, u"商品编号"_s).toString()))
                onHand = QString::number(r->onHand);
        });
    ui->Label3->setText(tr("该商品当前库存：") + onHand);
}

void TForm_selgoods::DBGrid1DblClick()
{
    // Emptied first, so a choice without a row leaves no item from an earlier one. accept() runs
    // in both cases; GoodsCode, not the dialog result, tells whether something was chosen.
    GoodsCode.clear();
    GoodsName.clear();
    Spec.clear();
    GoodsClass.clear();
    MeasureUnit.clear();
    RetailPrice = {};
    WholesalePrice = {};
    MemberPrice = {};
    PurchasePrice = {};
    WarnStock = 0;
    if (const int row = m_picker->chosenRow(); row >= 0) {
        const SqlListModel* list = m_picker->list();
        const auto text = [&](const QString& field) { return list->value(row, field).toString(); };
        const auto price = [&](const QString& field) { return Money::fromDb(list->value(row, field)); };
        GoodsCode = text(u"商品编号"_s);
        GoodsName = text(u"商品名称"_s);
        Spec = text(u"规格"_s);
        GoodsClass = text(u"类别"_s);
        MeasureUnit = text(u"单位"_s);
        WarnStock = list->value(row, u"警戒库存"_s).toInt();
        RetailPrice = price(u"零售价"_s);
        WholesalePrice = price(u"批发价"_s);
        MemberPrice = price(u"会员价"_s);
        PurchasePrice = price(u"进货价"_s);
    }
    accept();
}
