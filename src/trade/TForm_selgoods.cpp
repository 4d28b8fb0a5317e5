#include "trade/TForm_selgoods.h"
#include "ui_TForm_selgoods.h"

#include "common/Guard.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/Money.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString AllClasses = u"全部"_s;

// The rows the list shows, by what the operator has set; every value is bound.
struct ListQuery {
    QString fromWhere;
    QVariantList params;
};

// The class box: "全部" lists the whole catalogue, any other text the goods of that class.
ListQuery byClass(const QString& classText)
{
    if (classText == AllClasses)
        return {u"FROM 商品目录"_s, {}};
    return {u"FROM 商品目录 WHERE 类别 = ?"_s, {classText.trimmed()}};
}

// A typed text is looked for anywhere inside each of these, over the whole catalogue whatever the
// class box says (助记码 holds the name's pinyin initials).
const QStringList SearchFields{u"商品编号"_s, u"商品名称"_s, u"助记码"_s, u"规格"_s};

ListQuery bySearch(const QString& typed)
{
    ListQuery q{u"FROM 商品目录 WHERE "_s, {}};
    QStringList conditions;
    for (const QString& field : SearchFields) {
        conditions << field + u" LIKE ? ESCAPE '\\'"_s;
        q.params << LikeContains(typed);
    }
    q.fromWhere += conditions.join(u" OR "_s);
    return q;
}

const QList<ListColumn> Columns{
    {u"商品编号"_s, {}, schema::ColType::Text, 60, false},
    {u"商品名称"_s, {}, schema::ColType::Text, 300, true},
    {u"类别"_s, {}, schema::ColType::Text, 80, false},
    {u"规格"_s, {}, schema::ColType::Text, 66, false},
    {u"单位"_s, {}, schema::ColType::Text, 40, false},
};

// Read for the result members only.
const QStringList ExtraFields{u"警戒库存"_s, u"零售价"_s, u"批发价"_s, u"会员价"_s, u"进货价"_s};

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TForm_selgoods::TForm_selgoods(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_selgoods)
    , m_list(new SqlListModel(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    {
        const QSignalBlocker block(ui->ComboBox1);
        ui->ComboBox1->setEditText(AllClasses);
    }

    m_list->setColumns(Columns);
    m_list->setExtraFields(ExtraFields);
    ui->DBGrid1->setModel(m_list);
    QHeaderView* titles = ui->DBGrid1->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionsClickable(true);
    for (int i = 0; i < Columns.size(); ++i)
        titles->resizeSection(i, Columns[i].width);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(ui->ComboBox1, &QComboBox::editTextChanged, this, &TForm_selgoods::suitempComboBox1Change);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TForm_selgoods::Edit1Change);
    connect(titles, &QHeaderView::sectionClicked, this, &TForm_selgoods::DBGrid1TitleClick);
    // Every load and every title click starts on the first row.
    connect(m_list, &QAbstractItemModel::modelReset, this, &TForm_selgoods::showFirstRow);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_selgoods::showStock);

    ui->Edit1->installEventFilter(this);
    ui->DBGrid1->installEventFilter(this);
    ui->DBGrid1->viewport()->installEventFilter(this);
    ui->Edit1->setFocus();
}

TForm_selgoods::~TForm_selgoods() { delete ui; }

void TForm_selgoods::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

bool TForm_selgoods::eventFilter(QObject* watched, QEvent* event)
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

void TForm_selgoods::FormShow()
{
    guarded([this] {
        QStringList classes;
        QSqlQuery q = MainDb().exec(u"SELECT 类别 FROM 商品分类目录 ORDER BY id"_s);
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
void TForm_selgoods::fitColumns()
{
    QHeaderView* titles = ui->DBGrid1->horizontalHeader();
    const QAbstractItemView* grid = ui->DBGrid1; // sizeHintForColumn is public only here
    for (int i = 0; i < Columns.size(); ++i) {
        const int wanted = qMax(titles->sectionSizeHint(i), grid->sizeHintForColumn(i));
        titles->resizeSection(i, qBound(Columns[i].width, wanted, 2 * Columns[i].width));
    }
}

void TForm_selgoods::suitempComboBox1Change() { loadByClass(); }

// The search text stays in its box: a new class lists the whole class.
void TForm_selgoods::loadByClass()
{
    const ListQuery q = byClass(ui->ComboBox1->currentText());
    guarded([&] { m_list->setQuery(q.fromWhere, q.params, u"id"_s, u"商品编号"_s); });
}

void TForm_selgoods::Edit1Change()
{
    // The text is searched for exactly as typed, blanks included.
    const QString typed = ui->Edit1->text();
    if (typed.isEmpty()) {
        loadByClass();
        return;
    }
    const ListQuery q = bySearch(typed);
    guarded([&] { m_list->setQuery(q.fromWhere, q.params, u"id"_s, u"商品编号"_s); });
}

void TForm_selgoods::DBGrid1TitleClick(int column)
{
    guarded([&] { m_list->sortByColumn(column); });
}

void TForm_selgoods::showFirstRow()
{
    if (m_list->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_list->index(0, 0));
    showStock();
}

void TForm_selgoods::showStock()
{
    QString stock = u"0"_s;
    const int row = ui->DBGrid1->currentIndex().row();
    if (row >= 0 && row < m_list->rowCount())
        guarded([&] {
            const QVariant v = MainDb().scalar(u"SELECT 库存 FROM 库存 WHERE 商品编号 = ?"_s,
                                               {m_list->value(row, u"商品编号"_s).toString()});
            if (v.isValid() && !v.isNull())
                stock = v.toString();
        });
    ui->Label3->setText(tr("该商品当前库存：") + stock);
}

void TForm_selgoods::DBGrid1DblClick()
{
    GoodsCode.clear();
    GoodsName.clear();
    Spec.clear();
    GoodsClass.clear();
    MeasureUnit.clear();
    RetailPrice.clear();
    WholesalePrice.clear();
    MemberPrice.clear();
    PurchasePrice.clear();
    WarnStock = 0;
    if (m_list->rowCount() > 0) {
        const int row = qMax(0, ui->DBGrid1->currentIndex().row());
        const auto text = [&](const QString& field) { return m_list->value(row, field).toString(); };
        const auto price = [&](const QString& field) { return Money::fromDb(m_list->value(row, field)).toString(); };
        GoodsCode = text(u"商品编号"_s);
        GoodsName = text(u"商品名称"_s);
        Spec = text(u"规格"_s);
        GoodsClass = text(u"类别"_s);
        MeasureUnit = text(u"单位"_s);
        WarnStock = m_list->value(row, u"警戒库存"_s).toInt();
        RetailPrice = price(u"零售价"_s);
        WholesalePrice = price(u"批发价"_s);
        MemberPrice = price(u"会员价"_s);
        PurchasePrice = price(u"进货价"_s);
    }
    accept();
}
