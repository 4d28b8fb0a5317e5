#include "trade/TForm_selCustomer.h"
#include "ui_TForm_selCustomer.h"

#include "common/Guard.h"
#include "common/SqlListModel.h"
#include "data/Db.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString AllClasses = u"全部"_s;

// The rows the list shows, by what the operator has set; every value is bound.
struct ListQuery {
    QString fromWhere;
    QVariantList params;
};

// The class box: "全部" lists every customer (a class missing from the directory included), any
// other text the customers of that class.
ListQuery byClass(const QString& classText)
{
    if (classText == AllClasses)
        return {u"FROM 客户"_s, {}};
    return {u"FROM 客户 WHERE 类别 = ?"_s, {classText.trimmed()}};
}

// A typed text is looked for anywhere inside each of these, over all customers whatever the class
// box says (助记码 holds the name's pinyin initials).
const QStringList SearchFields{u"网名"_s, u"姓名"_s, u"助记码"_s, u"城市"_s,
                               u"地址"_s, u"电话号码"_s, u"电子邮件地址"_s, u"QQ"_s};

ListQuery bySearch(const QString& typed)
{
    ListQuery q{u"FROM 客户 WHERE "_s, {}};
    QStringList conditions;
    for (const QString& field : SearchFields) {
        conditions << field + u" LIKE ? ESCAPE '\\'"_s;
        q.params << LikeContains(typed);
    }
    q.fromWhere += conditions.join(u" OR "_s);
    return q;
}

// Online names are read the way the operator reads names.
const QString DefaultOrder = u"网名 COLLATE zh"_s;

const QList<ListColumn> Columns{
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
};

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TForm_selCustomer::TForm_selCustomer(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_selCustomer)
    , m_list(new SqlListModel(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // Centred on the screen rather than on the opener.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    {
        const QSignalBlocker block(ui->ComboBox1);
        ui->ComboBox1->setEditText(AllClasses);
    }

    m_list->setColumns(Columns);
    ui->DBGrid1->setModel(m_list);
    QHeaderView* titles = ui->DBGrid1->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionsClickable(true);
    for (int i = 0; i < Columns.size(); ++i)
        titles->resizeSection(i, Columns[i].width);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(ui->ComboBox1, &QComboBox::editTextChanged, this, &TForm_selCustomer::suitempComboBox1Change);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TForm_selCustomer::Edit1Change);
    connect(titles, &QHeaderView::sectionClicked, this, &TForm_selCustomer::DBGrid1TitleClick);
    // Every load and every title click starts on the first row.
    connect(m_list, &QAbstractItemModel::modelReset, this, &TForm_selCustomer::showFirstRow);

    ui->Edit1->installEventFilter(this);
    ui->DBGrid1->installEventFilter(this);
    ui->DBGrid1->viewport()->installEventFilter(this);
    ui->Edit1->setFocus();
}

TForm_selCustomer::~TForm_selCustomer() { delete ui; }

void TForm_selCustomer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

bool TForm_selCustomer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Edit1 && isEnter(event)) {
        ui->DBGrid1->setFocus();
        return true;
    }
    // Enter in the list and a double click anywhere in it choose the current row; on an empty list
    // they close the picker with nothing chosen.
    if (watched == ui->DBGrid1 && isEnter(event)) {
        DBGrid1DblClick();
        return true;
    }
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The row under the pointer, even when the press before did not make it current.
        const QModelIndex under = ui->DBGrid1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (under.isValid())
            ui->DBGrid1->setCurrentIndex(under);
        DBGrid1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_selCustomer::FormShow()
{
    guarded([this] {
        QStringList classes;
        QSqlQuery q = MainDb().exec(u"SELECT 类别 FROM 客户类别目录 ORDER BY id"_s);
        while (q.next())
            classes << q.value(0).toString();
        // Without classes the box keeps no items and its text "全部".
        if (!classes.isEmpty()) {
            const QSignalBlocker block(ui->ComboBox1);
            ui->ComboBox1->clear();
            ui->ComboBox1->addItems(classes);
            ui->ComboBox1->addItem(AllClasses);
            ui->ComboBox1->setCurrentIndex(ui->ComboBox1->count() - 1);
        }
    });
    suitempComboBox1Change();
    fitColumns();
}

// The columns start at their usual widths and widen (up to twice) to what the titles and the first
// rows need; later loads keep them, so they do not jump while the operator types.
void TForm_selCustomer::fitColumns()
{
    QHeaderView* titles = ui->DBGrid1->horizontalHeader();
    const QAbstractItemView* grid = ui->DBGrid1; // sizeHintForColumn is public only here
    for (int i = 0; i < Columns.size(); ++i) {
        const int wanted = qMax(titles->sectionSizeHint(i), grid->sizeHintForColumn(i));
        titles->resizeSection(i, qBound(Columns[i].width, wanted, 2 * Columns[i].width));
    }
}

void TForm_selCustomer::suitempComboBox1Change() { loadByClass(); }

// The search text stays in its box: a new class lists the whole class.
void TForm_selCustomer::loadByClass()
{
    const ListQuery q = byClass(ui->ComboBox1->currentText());
    guarded([&] { m_list->setQuery(q.fromWhere, q.params, u"流水号"_s, DefaultOrder); });
}

void TForm_selCustomer::Edit1Change()
{
    // The text is searched for exactly as typed, blanks included.
    const QString typed = ui->Edit1->text();
    if (typed.isEmpty()) {
        loadByClass();
        return;
    }
    const ListQuery q = bySearch(typed);
    guarded([&] { m_list->setQuery(q.fromWhere, q.params, u"流水号"_s, DefaultOrder); });
}

void TForm_selCustomer::DBGrid1TitleClick(int column)
{
    guarded([&] { m_list->sortByColumn(column); });
}

void TForm_selCustomer::showFirstRow()
{
    if (m_list->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_list->index(0, 0));
}

void TForm_selCustomer::DBGrid1DblClick()
{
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
    if (m_list->rowCount() > 0) {
        const int row = qMax(0, ui->DBGrid1->currentIndex().row());
        const auto text = [&](const QString& field) { return m_list->value(row, field).toString(); };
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
    accept();
}
