#include "trade/GoodsLineEditorWidget.h"
#include "ui_GoodsLineEditorWidget.h"

#include "common/DialogWidget.h"
#include "common/Msg.h"
#include "common/NumberText.h"
#include "common/Session.h"
#include "data/Db.h"
#include "trade/TForm_selgoods.h"

#include <QHeaderView>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {
const QString ReadOnlyMessage = u"当前状态为只读状态，请点击“修改”或者“添加”进行编辑！"_s;
const QString AddCaption = u"添加[&A]"_s;
const QString ModifyCaption = u"修改[&M]"_s;
const QString SaveCaption = u"保存[&S]"_s;

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }
} // namespace

GoodsLineEditorWidget::GoodsLineEditorWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::GoodsLineEditorWidget), m_model(new GoodsLineModel(this))
{
    ui->setupUi(this);
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->setColumnWidth(0, 40);
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit19, ui->Edit20, ui->Edit5, ui->Edit4, ui->Edit16, ui->Edit17})
        e->installEventFilter(this);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &GoodsLineEditorWidget::codeChanged);
    for (QLineEdit* e : {ui->Edit5, ui->Edit4, ui->Edit16})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (m_mode != Mode::ReadOnly)
                recomputeTotal(false);
        });
    connect(ui->SpeedButton12, &QPushButton::clicked, this, &GoodsLineEditorWidget::SpeedButton12Click);
    connect(ui->SpeedButton11, &QPushButton::clicked, this, &GoodsLineEditorWidget::SpeedButton11Click);
    connect(ui->SpeedButton10, &QPushButton::clicked, this, &GoodsLineEditorWidget::SpeedButton10Click);
    connect(ui->SpeedButton9, &QToolButton::clicked, this, &GoodsLineEditorWidget::SpeedButton9Click);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &GoodsLineEditorWidget::showCurrentLine);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &GoodsLineEditorWidget::showCurrentLine);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &GoodsLineEditorWidget::showCurrentLine);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GoodsLineEditorWidget::showCurrentLine);
    SetEditMode(u"ReadOnly"_s);
    pickGoods = [](QWidget* owner, CatalogueGoods* chosen) {
        TForm_selgoods picker(owner);
        ExecDialog(picker);
        if (picker.GoodsCode.isEmpty())
            return false;
        chosen->code = picker.GoodsCode;
        chosen->name = picker.GoodsName;
        chosen->spec = picker.Spec;
        chosen->unit = picker.MeasureUnit;
        chosen->retailPrice = Money::parse(picker.RetailPrice).value_or(Money());
        return true;
    };
}

GoodsLineEditorWidget::~GoodsLineEditorWidget() { delete ui; }

void GoodsLineEditorWidget::setPricing(bool useMemberPrice, Money discountFactor)
{
    m_useMemberPrice = useMemberPrice;
    m_discountFactor = discountFactor;
}

void GoodsLineEditorWidget::reset()
{
    m_model->clear();
    setMode(Mode::ReadOnly);
    for (QPushButton* b : {ui->SpeedButton10, ui->SpeedButton11, ui->SpeedButton12})
        b->setEnabled(true);
    showCurrentLine();
}

void GoodsLineEditorWidget::SetEditMode(const QString& mode)
{
    const bool readOnly = mode == u"ReadOnly"_s;
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit16, ui->Edit17, ui->Edit19, ui->Edit20})
        e->setReadOnly(readOnly);
    ui->SpeedButton9->setEnabled(!readOnly);
}

void GoodsLineEditorWidget::setMode(Mode mode)
{
    m_mode = mode;
    ui->SpeedButton12->setText(mode == Mode::Adding ? SaveCaption : AddCaption);
    ui->SpeedButton11->setText(mode == Mode::Modifying ? SaveCaption : ModifyCaption);
    ui->SpeedButton12->setEnabled(mode != Mode::Modifying);
    ui->SpeedButton11->setEnabled(mode != Mode::Adding);
    ui->SpeedButton10->setEnabled(mode == Mode::ReadOnly);
    ui->DBGrid1->setEnabled(mode == Mode::ReadOnly); // the grid waits for the line being edited
    SetEditMode(mode == Mode::ReadOnly ? u"ReadOnly"_s : u"Write"_s);
}

LineTexts GoodsLineEditorWidget::texts() const
{
    return {ui->Edit1->text(), ui->Edit2->text(), ui->Edit19->text(), ui->Edit20->text(),
            ui->Edit5->text(), ui->Edit4->text(), ui->Edit16->text(), ui->Edit17->text()};
}

void GoodsLineEditorWidget::showLine(int row)
{
    const bool has = row >= 0 && row < m_model->rowCount();
    const GoodsLine l = has ? m_model->line(row) : GoodsLine();
    const QSignalBlocker block(ui->Edit1); // showing a line looks nothing up
    ui->Edit1->setText(has ? l.code : QString());
    ui->Edit2->setText(has ? l.name : QString());
    ui->Edit19->setText(has ? l.spec : QString());
    ui->Edit20->setText(has ? l.unit : QString());
    ui->Edit5->setText(has ? QString::number(l.quantity) : QString());
    ui->Edit4->setText(has ? l.price.toString() : QString());
    ui->Edit16->setText(has ? l.discount.toString() : QString());
    ui->Edit17->setText(has ? l.total.toString() : QString());
}

void GoodsLineEditorWidget::showCurrentLine()
{
    if (m_mode != Mode::ReadOnly)
        return;
    int row = ui->DBGrid1->currentIndex().row();
    if (row < 0 && m_model->rowCount() > 0) {
        row = m_model->rowCount() - 1;
        ui->DBGrid1->setCurrentIndex(m_model->index(row, 0));
    }
    showLine(row);
}

void GoodsLineEditorWidget::focusField(const QString& field)
{
    static const QHash<QString, QString> edits{{u"code"_s, u"Edit1"_s},     {u"name"_s, u"Edit2"_s},
                                               {u"quantity"_s, u"Edit5"_s}, {u"price"_s, u"Edit4"_s},
                                               {u"discount"_s, u"Edit16"_s}, {u"total"_s, u"Edit17"_s}};
    if (auto* e = findChild<QLineEdit*>(edits.value(field)))
        e->setFocus();
}

bool GoodsLineEditorWidget::saveLine(bool adding)
{
    GoodsLine line;
    if (const auto failure = CheckLine(texts(), &line)) {
        Msg::info(failure->message);
        focusField(failure->field);
        return false;
    }
    int row = ui->DBGrid1->currentIndex().row();
    if (adding)
        row = m_model->add(line);
    else
        m_model->replace(row, line);
    setMode(Mode::ReadOnly);
    ui->DBGrid1->setCurrentIndex(m_model->index(row, 0));
    showCurrentLine();
    return true;
}

void GoodsLineEditorWidget::startLine(const QString& name, const QString& quantity, const QString& price,
                                      const QString& code)
{
    // A line still being added is saved first; when it does not pass, it stays for the operator.
    if (m_mode == Mode::Adding && !saveLine(true))
        return;
    if (m_mode == Mode::Modifying)
        return;
    SpeedButton12Click();
    ui->Edit2->setText(name);
    ui->Edit5->setText(quantity);
    ui->Edit4->setText(price);
    if (!code.isEmpty()) {
        ui->Edit1->setText(code);
        ui->Edit2->setText(name);
    }
    recomputeTotal(false);
}

void GoodsLineEditorWidget::SpeedButton12Click()
{
    if (m_mode == Mode::Adding) {
        saveLine(true);
        return;
    }
    setMode(Mode::Adding);
    const QSignalBlocker block(ui->Edit1);
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit19, ui->Edit20, ui->Edit5, ui->Edit4, ui->Edit16, ui->Edit17})
        e->clear();
    ui->Edit1->setFocus();
}

void GoodsLineEditorWidget::SpeedButton11Click()
{
    if (m_mode == Mode::Modifying) {
        saveLine(false);
        return;
    }
    if (m_model->isEmpty() || ui->DBGrid1->currentIndex().row() < 0)
        return;
    setMode(Mode::Modifying);
    ui->Edit1->setFocus();
}

void GoodsLineEditorWidget::SpeedButton10Click()
{
    const int row = ui->DBGrid1->currentIndex().row();
    if (m_model->isEmpty() || row < 0)
        return;
    if (!Msg::askOkCancel(u"确定删除吗？"_s))
        return;
    m_model->remove(row);
    if (m_model->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
    showCurrentLine();
}

void GoodsLineEditorWidget::SpeedButton9Click()
{
    if (!pickGoods)
        return;
    CatalogueGoods g;
    if (!pickGoods(this, &g) || g.code.isEmpty())
        return;
    ui->Edit1->setText(g.code); // looks the code up
    ui->Edit2->setText(g.name);
    if (ui->Edit19->text().isEmpty())
        ui->Edit19->setText(g.spec);
    if (ui->Edit20->text().isEmpty())
        ui->Edit20->setText(g.unit);
    if (ui->Edit4->text().isEmpty())
        ui->Edit4->setText(g.retailPrice.toString());
    ui->Edit5->setText(u"1"_s);
    recomputeTotal(false);
    ui->Edit5->setFocus();
}

void GoodsLineEditorWidget::codeChanged(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    const auto g = LookUpGoods(MainDb(), CurrentSession(), text);
    if (!g)
        return;
    ui->Edit2->setText(g->name);
    if (ui->Edit19->text().isEmpty())
        ui->Edit19->setText(g->spec);
    if (ui->Edit20->text().isEmpty())
        ui->Edit20->setText(g->unit);
    if (ui->Edit4->text().trimmed().isEmpty())
        ui->Edit4->setText((m_useMemberPrice ? g->memberPrice : g->retailPrice).toString());
    if (ui->Edit5->text().trimmed().isEmpty())
        ui->Edit5->setText(u"1"_s);
    ui->Edit16->setText(m_discountFactor.toString());
    recomputeTotal(false);
}

void GoodsLineEditorWidget::codeReturnPressed()
{
    const QString code = ui->Edit1->text().trimmed();
    if (code.isEmpty()) {
        SpeedButton9Click();
        return;
    }
    const auto g = LookUpGoods(MainDb(), CurrentSession(), code);
    if (!g) {
        Msg::info(u"商品目录中不存在该商品，请先建立目录！"_s);
        ui->Edit1->setFocus();
        return;
    }
    if (ui->Edit2->text().isEmpty())
        ui->Edit2->setText(g->name);
    if (ui->Edit19->text().isEmpty())
        ui->Edit19->setText(g->spec);
    if (ui->Edit20->text().isEmpty())
        ui->Edit20->setText(g->unit);
    if (ui->Edit4->text().isEmpty())
        ui->Edit4->setText((m_useMemberPrice ? g->memberPrice : g->retailPrice).toString());
    if (ui->Edit5->text().isEmpty())
        ui->Edit5->setText(u"1"_s);
    if (ui->Edit16->text().isEmpty())
        ui->Edit16->setText(m_discountFactor.toString());
    recomputeTotal(false);
    ui->Edit5->setFocus();
}

void GoodsLineEditorWidget::recomputeTotal(bool withMessages)
{
    QString total;
    if (const auto failure = ComputeLineTotal(ui->Edit5->text(), ui->Edit4->text(), ui->Edit16->text(), &total)) {
        if (withMessages) {
            Msg::info(failure->message);
            focusField(failure->field);
        }
        return;
    }
    ui->Edit17->setText(total);
}

bool GoodsLineEditorWidget::checkNumberEdit(QObject* edit)
{
    const auto* e = static_cast<QLineEdit*>(edit);
    if (edit == ui->Edit5 && !ParseWholeNumber(e->text())) {
        Msg::info(u"数量应该为整数！"_s);
        ui->Edit5->setFocus();
        return false;
    }
    if (edit == ui->Edit4 && !ParseNumber(e->text())) {
        Msg::info(u"成交单价应该为数字！"_s);
        ui->Edit4->setFocus();
        return false;
    }
    if (edit == ui->Edit16 && !ParseNumber(e->text())) {
        Msg::info(u"折扣应该为数字！"_s);
        ui->Edit16->setFocus();
        return false;
    }
    return true;
}

void GoodsLineEditorWidget::totalReturnPressed()
{
    if (!ParseNumber(ui->Edit17->text())) {
        Msg::info(u"合计金额应该为数字！"_s);
        ui->Edit17->setFocus();
        return;
    }
    // A typed total sets the discount.
    if (const auto discount = DiscountFromTotal(ui->Edit17->text(), ui->Edit5->text(), ui->Edit4->text()))
        ui->Edit16->setText(*discount);
    if (m_mode == Mode::Modifying)
        SpeedButton11Click();
    else
        SpeedButton12Click();
}

bool GoodsLineEditorWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == ui->Edit5 || watched == ui->Edit4 || watched == ui->Edit16)
        && m_mode != Mode::ReadOnly) {
        recomputeTotal(false);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (ui->Edit1->isReadOnly() && watched != ui->Edit17 && (typed || isEnter(key))) {
        Msg::info(ReadOnlyMessage);
        return true;
    }
    if (watched == ui->Edit1 && key->matches(QKeySequence::Copy)) {
        SpeedButton9Click();
        return true;
    }
    if (!isEnter(key))
        return QWidget::eventFilter(watched, event);
    if (watched == ui->Edit1)
        codeReturnPressed();
    else if (watched == ui->Edit2)
        ui->Edit19->setFocus();
    else if (watched == ui->Edit19)
        ui->Edit20->setFocus();
    else if (watched == ui->Edit20)
        ui->Edit5->setFocus();
    else if (watched == ui->Edit5 || watched == ui->Edit4 || watched == ui->Edit16) {
        if (checkNumberEdit(watched)) {
            recomputeTotal(true);
            (watched == ui->Edit5 ? ui->Edit4 : watched == ui->Edit4 ? ui->Edit16 : ui->Edit17)->setFocus();
        }
    } else if (watched == ui->Edit17) {
        totalReturnPressed();
    }
    return true;
}

} // namespace trade
