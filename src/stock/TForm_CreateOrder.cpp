/*
 * Turns the two check boxes into a GenerationRule and generates a purchase order from it. The same
 * rule goes to the count of goods already on open orders and to the generation, so the question
 * and the order rest on one choice. Refusals are thrown as AppError inside guarded.
 */
#include "stock/TForm_CreateOrder.h"
#include "ui_TForm_CreateOrder.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/PurchaseOrders.h"

using namespace Qt::Literals::StringLiterals;
using namespace stock;

TForm_CreateOrder::TForm_CreateOrder(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_CreateOrder)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_CreateOrder::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_CreateOrder::~TForm_CreateOrder() { delete ui; }

void TForm_CreateOrder::suiButton1Click()
{
    guarded([this] {
        const GenerationRule rule{ui->suiCheckBox1->isChecked(), ui->suiCheckBox2->isChecked()};
        if (!rule.belowWarnLevel && !rule.belowReserved)
            throw AppError(NoGenerationRule);
        // A second order for goods already on their way is the operator's choice, not a surprise.
        const int ordered = GoodsOnOpenOrders(MainDb(), rule);
        // Cancelling leaves the lambda before GeneratePurchaseOrder runs; with a count of 0 no
        // question is asked.
        if (ordered > 0
            && !Msg::askOkCancel(u"有%1种货品已在未入库的采购单中，确定还要生成采购单吗？"_s.arg(ordered)))
            return;
        const GenerationResult r = GeneratePurchaseOrder(MainDb(), CurrentSession(), rule);
        // An empty number means that no order was made.
        if (r.number.isEmpty())
            throw AppError(NothingToOrder);
        Msg::info(u"采购单生成完毕，单号："_s + r.number);
    });
}
