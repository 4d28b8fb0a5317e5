/*
 * Lets the operator pick one customer from a searchable list and copies the row's texts into
 * public members. The shared PickerListWidget drives the search field, the class box and the grid,
 * configured by customerList(); its chosen signal leads to DBGrid1DblClick(), which fills the
 * members and closes the dialog. The opener must call FormShow() to load the list, as nothing here
 * does so on showing.
 */
#include "customers/TForm_selCustomer.h"
#include "ui_TForm_selCustomer.h"

#include "common/SqlListModel.h"
#include "data/Db.h"
#include "stock/PickerListWidget.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names the list, its key field, its order and its columns for the shared picker. The order comes
// from the database dialect because sorting by name is written differently per database.
trade::PickerListWidget::Config customerList()
{
    return {
        .list = trade::PickerList::Customers,
        .keyField = u"流水号"_s,
        // Online names are read the way the operator reads names: by their sort key.
        .defaultOrder = MainDialect().nameOrder(u"网名"_s),
        .columns =
            {
                {u"网名"_s, {}, schema::ColType::Text, 100, true},
                {u"姓名"_s, {}, schema::ColType::Text, 50, true},
                {u"城市"_s, {}, schema::ColType::Text, 50, true},
                {u"地址"_s, {}, schema::ColType::Text, 200, false},
                {u"邮编"_s, {}, schema::ColType::Text, 50, false},
                {u"电话号码"_s, {}, schema::ColType::Text, 100, false},
                {u"电子邮件地址"_s, {}, schema::ColType::Text, 120, false},
                {u"信誉等级"_s, {}, schema::ColType::Text, 64, false},
                {u"QQ"_s, {}, schema::ColType::Text, 100, false},
                {u"联系时间"_s, {}, schema::ColType::Text, 120, false},
                {u"登记时间"_s, {}, schema::ColType::Date, 70, false},
                {u"类别"_s, {}, schema::ColType::Text, 80, false},
                {u"会员等级"_s, {}, schema::ColType::Text, 60, false},
            },
    };
}

} // namespace

TForm_selCustomer::TForm_selCustomer(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_selCustomer)
{
    ui->setupUi(this);
    // Needs the widgets that setupUi() has just created, and must exist before FormShow() is
    // called.
    m_picker = new trade::PickerListWidget(this, ui->Edit1, ui->ComboBox1, ui->DBGrid1, customerList());
    connect(m_picker, &trade::PickerListWidget::chosen, this, &TForm_selCustomer::DBGrid1DblClick);
    // Centred on the screen rather than on the opener.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Frees only the struct of pointers; the widgets it points to are children of the dialog and are
// destroyed with it.
TForm_selCustomer::~TForm_selCustomer() { delete ui; }

void TForm_selCustomer::FormShow() { m_picker->formShow(); }

void TForm_selCustomer::DBGrid1DblClick()
{
    // Cleared first, so that closing without a row leaves NetName empty and no text of an earlier
    // choice survives.
    NetName.clear();
    RealName.clear();
    City.clear();
    Address.clear();
    PostCode.clear();
    Phone.clear();
    Email.clear();
    CreditLevel.clear();
    QQNumber.clear();
    ContactTime.clear();
    CustomerClass.clear();
    MemberLevel.clear();
    if (const int row = m_picker->chosenRow(); row >= 0) {
        // Values are found by field name, not by position, so the columns in customerList() can be
        // reordered without touching these reads.
        const auto text = [&](const QString& field) { return m_picker->list()->value(row, field).toString(); };
        NetName = text(u"网名"_s);
        RealName = text(u"姓名"_s);
        City = text(u"城市"_s);
        Address = text(u"地址"_s);
        PostCode = text(u"邮编"_s);
        Phone = text(u"电话号码"_s);
        Email = text(u"电子邮件地址"_s);
        CreditLevel = text(u"信誉等级"_s);
        QQNumber = text(u"QQ"_s);
        ContactTime = text(u"联系时间"_s);
        CustomerClass = text(u"类别"_s);
        MemberLevel = text(u"会员等级"_s);
    }
    // Accepts even when no row was chosen. The dialog's result alone therefore does not prove a
    // choice; openers have to look at NetName.
    accept();
}
