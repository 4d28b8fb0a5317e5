/*
 * Prints the trades the operator chooses by radio button as address labels, a trade list or goods
 * sheets. The button click runs print() under a guard; print() combines Scope() with the members
 * Step, PrintKind, CustomerNetName and TradeSerial into a selection, then reads its rows into the
 * form for that kind. Those members must therefore be set before the click.
 */
#include "reports/TForm_selmailtag.h"
#include "ui_TForm_selmailtag.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "reports/ReportRows.h"
#include "reports/TForm_Mailtag.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TForm_tradeList.h"
#include "reports/TemplateSources.h"

using namespace Qt::Literals::StringLiterals;

TForm_selmailtag::TForm_selmailtag(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_selmailtag)
{
    ui->setupUi(this);
    // Replaces the whole set of window flags, so a title bar button not listed here is not
    // requested.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_selmailtag::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_selmailtag::~TForm_selmailtag()
{
    delete ui;
}

// Falls back to the current trade when none of the buttons 2 to 4 is checked.
reports::PrintScope TForm_selmailtag::Scope() const
{
    if (ui->RadioButton2->isChecked())
        return reports::PrintScope::All;
    if (ui->RadioButton3->isChecked())
        return reports::PrintScope::Marked;
    if (ui->RadioButton4->isChecked())
        return reports::PrintScope::Unmarked;
    return reports::PrintScope::Current;
}

void TForm_selmailtag::BitBtn1Click()
{
    // An error ends this print only; the dialog stays open for the next one.
    guarded([this] { print(); });
}

void TForm_selmailtag::print()
{
    // An empty result means there is nothing to print; the dialog stays open for another choice.
    const std::optional<reports::PrintSelection> selection
        = reports::SelectForPrint(Step, PrintKind, Scope(), CustomerNetName, TradeSerial);
    if (!selection)
        return;
    Db& db = MainDb();
    switch (PrintKind) {
    case reports::PrintKind::AddressLabels: {
        // The sender is the same on each label, so it is set as fixed label text before the
        // preview rather than read from the selected rows.
        const reports::Sender sender = reports::ReadSender(db);
        TForm_Mailtag tag(this);
        tag.Open(db, selection->sql(), selection->values);
        tag.SetLabel(u"QRLabel4"_s, sender.address + u"  "_s + sender.name);
        tag.SetLabel(u"QRLabel5"_s, sender.postcode);
        tag.Preview();
        break;
    }
    case reports::PrintKind::TradeList: {
        TForm_tradeList list(this);
        list.Open(db, selection->sql(), selection->values);
        list.Preview();
        break;
    }
    case reports::PrintKind::SendGoodsSheets: {
        TemplateDocument sheet;
        sheet.templateFile = u"SndGood1.frf"_s;
        // The rows must be read before the detail, since GoodsLinesOf looks up the goods lines for
        // exactly these rows.
        sheet.rows = reports::ReadRows(db, selection->sql(), selection->values, selection->tables);
        sheet.detail = reports::GoodsLinesOf(db, *sheet.rows);
        sheet.memos = templates::MemoTexts(sheet.templateFile, { u"制单日期："_s + DateText(Today()) });
        TForm_PackageBill holder(this);
        holder.Print(6, sheet);
        break;
    }
    }
}
