#include "trade/GoodsLineEditorWidget.h"
#include "ui_GoodsLineEditorWidget.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/NumberText.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/StockLedger.h"
#include "stock/TForm_selgoods.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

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
    FitColumnsToTitles(ui->DBGrid1);
    AcceptWholeNumber(ui->Edit5);
    for (QLineEdit* e : {ui->Edit4, ui->Edit16, ui->Edit17})
        AcceptAmount(e);
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit19, ui->Edit20, ui->Edit5, ui->Edit4, ui->Edit16, ui->Edit17})
        e->installEventFilter(this);
    connect(ui->Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        guarded([&] { codeChanged(text); });
    });
    for (QLineEdit* e : {ui->Edit5, ui->Edit4, ui->Edit16})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // The trade editor computes the total only when one of the three edits is left.
            if (mode() != Mode::ReadOnly && m_rules == Rules::Registration)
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
    updateButtons();
    pickGoods = [](QWidget* owner, CatalogueGoods* chosen) {
        TForm_selgoods picker(owner);
        ExecDialog(picker);
        if (picker.GoodsCode.isEmpty())
            return false;
        chosen->code = picker.GoodsCode;
        chosen->name = picker.GoodsName;
        chosen->spec = picker.Spec;
        chosen->unit = picker.MeasureUnit;
        chosen->retailPrice = picker.RetailPrice;
        return true;
    };
}

GoodsLineEditorWidget::~GoodsLineEditorWidget() { delete ui; }

GoodsLineEditorWidget::Mode GoodsLineEditorWidget::mode() const
{
    if (m_modifying)
        return Mode::Modifying;
    return m_adding ? Mode::Adding : Mode::ReadOnly;
}

void GoodsLineEditorWidget::setRules(Rules rules)
{
    m_rules = rules;
    ui->SpeedButton9->setToolTip(rules != Rules::Registration ? u"点击选择商品"_s : QString());
    updateButtons();
}

void GoodsLineEditorWidget::setPricing(bool useMemberPrice, Money discountFactor)
{
    m_useMemberPrice = useMemberPrice;
    m_discountFactor = discountFactor;
}

void GoodsLineEditorWidget::reset()
{
    m_model->clear();
    m_adding = false;
    m_modifying = false;
    updateButtons();
    showCurrentLine();
}

void GoodsLineEditorWidget::SetEditMode(const QString& mode)
{
    const bool readOnly = mode == u"ReadOnly"_s;
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit16, ui->Edit17, ui->Edit19, ui->Edit20})
        e->setReadOnly(readOnly);
    ui->SpeedButton9->setEnabled(!readOnly);
}

void GoodsLineEditorWidget::updateButtons()
{
    ui->SpeedButton12->setText(m_adding ? SaveCaption : AddCaption);
    ui->SpeedButton11->setText(m_modifying ? SaveCaption : ModifyCaption);
    if (m_rules == Rules::Registration) {
        ui->SpeedButton12->setEnabled(!m_modifying);
        ui->SpeedButton11->setEnabled(!m_adding);
        ui->SpeedButton10->setEnabled(!m_adding && !m_modifying);
    } else {
        // The trade editor and the exchange leave every button usable in every state.
        ui->SpeedButton12->setEnabled(true);
        ui->SpeedButton11->setEnabled(true);
        ui->SpeedButton10->setEnabled(true);
    }
    const bool editing = m_adding || m_modifying;
    ui->DBGrid1->setEnabled(!editing); // the grid waits for the line being edited
    SetEditMode(editing ? u"Write"_s : u"ReadOnly"_s);
}

void GoodsLineEditorWidget::endEditing(bool adding)
{
    (adding ? m_adding : m_modifying) = false;
    updateButtons();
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
    // A line being typed is never overwritten by the grid's current line.
    if (mode() != Mode::ReadOnly)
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
    if (m_rules == Rules::Exchange) {
        // Goods go back or out by whole pieces, and what a line is worth follows from its figures.
        if (line.quantity < 1) {
            Msg::info(u"数量应该为大于0的整数！"_s);
            focusField(u"quantity"_s);
            return false;
        }
        line.total = line.price.times(line.quantity).times(line.discount);
    }
    int row = ui->DBGrid1->currentIndex().row();
    if (adding)
        row = m_model->add(line);
    else
        m_model->replace(row, line);
    endEditing(adding);
    ui->DBGrid1->setCurrentIndex(m_model->index(row, 0));
    showCurrentLine();
    return true;
}

void GoodsLineEditorWidget::startLine(const QString& name, const QString& quantity, const QString& price,
                                      const QString& code)
{
    // The analysed order brings a new line: a modification under way is dropped (its line keeps what
    // was stored), and a line being added is saved first. Once saved, a new line takes the analysed
    // values, so that they can be saved too; a line that fails its checks has been named by its
    // message and takes them as it stands.
    if (m_modifying)
        endEditing(false);
    if (!m_adding || saveLine(true))
        startAdding();
    ui->Edit2->setText(name);
    ui->Edit5->setText(quantity);
    ui->Edit4->setText(price);
    if (!code.isEmpty()) {
        ui->Edit1->setText(code);
        ui->Edit2->setText(name);
    }
    recomputeTotal(false);
}

void GoodsLineEditorWidget::startAdding()
{
    m_adding = true;
    updateButtons();
    const QSignalBlocker block(ui->Edit1);
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit19, ui->Edit20, ui->Edit5, ui->Edit4, ui->Edit16, ui->Edit17})
        e->clear();
    if (m_rules != Rules::Registration)
        ui->Edit16->setText(u"1"_s);
    ui->Edit1->setFocus();
}

void GoodsLineEditorWidget::SpeedButton12Click()
{
    if (m_adding)
        saveLine(true);
    else
        startAdding();
}

void GoodsLineEditorWidget::SpeedButton11Click()
{
    if (m_modifying) {
        saveLine(false);
        return;
    }
    if (m_model->isEmpty() || ui->DBGrid1->currentIndex().row() < 0)
        return;
    m_modifying = true;
    updateButtons();
    ui->Edit1->setFocus();
}

void GoodsLineEditorWidget::SpeedButton10Click()
{
    const int row = ui->DBGrid1->currentIndex().row();
    if (m_model->isEmpty() || row < 0)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // The line being modified is the current one: with it gone there is nothing left to save. A line
    // being added is not in the grid yet and stays as typed.
    if (m_modifying)
        endEditing(false);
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
    if (m_rules != Rules::Registration) {
        // The picker's values replace what the line holds; the price is what is asked next.
        ui->Edit1->setText(g.code);
        ui->Edit2->setText(g.name);
        ui->Edit19->setText(g.spec);
        ui->Edit20->setText(g.unit);
        ui->Edit4->setText(g.retailPrice.toString());
        ui->Edit5->setText(u"1"_s);
        ui->Edit4->setFocus();
        return;
    }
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
    // The trade editor looks a code up only when Enter is pressed.
    if (m_rules != Rules::Registration || text.trimmed().isEmpty())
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
    if (m_rules != Rules::Registration) {
        stockCodeReturnPressed();
        return;
    }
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

void GoodsLineEditorWidget::stockCodeReturnPressed()
{
    // A trade's goods come out of the stock, so the trade editor knows a code by its stock row; one
    // that has none can still be typed by hand.
    const std::optional<stock::StockRow> row = stock::FindStockRow(MainDb(), ui->Edit1->text().trimmed());
    if (!row) {
        Msg::info(u"库存不存在该商品！"_s);
        ui->Edit2->setFocus();
        return;
    }
    ui->Edit2->setText(row->name);
    ui->Edit19->setText(row->spec);
    ui->Edit20->setText(row->unit);
    ui->Edit5->setText(u"1"_s);
    ui->Edit4->setFocus();
}

void GoodsLineEditorWidget::recomputeTotal(bool withMessages)
{
    // A message box, or the focus put back on the edit it names, must not run the checks again.
    if (m_computing)
        return;
    const QScopedValueRollback computing(m_computing, true);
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
    // In the registration a typed total sets the discount; the trade editor keeps the discount typed.
    if (m_rules == Rules::Registration)
        if (const auto discount = DiscountFromTotal(ui->Edit17->text(), ui->Edit5->text(), ui->Edit4->text()))
            ui->Edit16->setText(*discount);
    if (m_modifying)
        SpeedButton11Click();
    else
        SpeedButton12Click();
}

bool GoodsLineEditorWidget::guardsKey(const QKeyEvent* key) const
{
    // Every key that would type, look up or pick: printable text, Backspace, Enter and Ctrl+C (which
    // opens the picker). Keys that only move or close (arrows, Tab, Esc) pass.
    if (isEnter(key) || key->matches(QKeySequence::Copy))
        return true;
    const QString text = key->text();
    return !text.isEmpty() && (text.at(0).isPrint() || key->key() == Qt::Key_Backspace);
}

bool GoodsLineEditorWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == ui->Edit5 || watched == ui->Edit4 || watched == ui->Edit16)
        && mode() != Mode::ReadOnly) {
        // Leaving the edit runs the total's checks with their messages; another window or a popup
        // taking the focus does not leave it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { recomputeTotal(true); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (ui->Edit1->isReadOnly() && watched != ui->Edit17 && guardsKey(key)) {
        Msg::info(ReadOnlyMessage);
        return true;
    }
    if (watched == ui->Edit1 && key->matches(QKeySequence::Copy)) {
        guarded([this] { SpeedButton9Click(); });
        return true;
    }
    if (!isEnter(key))
        return QWidget::eventFilter(watched, event);
    if (watched == ui->Edit1)
        guarded([this] { codeReturnPressed(); });
    else if (watched == ui->Edit2)
        ui->Edit19->setFocus();
    else if (watched == ui->Edit19)
        ui->Edit20->setFocus();
    else if (watched == ui->Edit20)
        ui->Edit5->setFocus();
    else if (watched == ui->Edit5 || watched == ui->Edit4 || watched == ui->Edit16) {
        if (checkNumberEdit(watched)) {
            // The trade editor computes the total as the edit is left, which the move below does.
            if (m_rules == Rules::Registration)
                recomputeTotal(true);
            (watched == ui->Edit5 ? ui->Edit4 : watched == ui->Edit4 ? ui->Edit16 : ui->Edit17)->setFocus();
        }
    } else if (watched == ui->Edit17) {
        totalReturnPressed();
    }
    return true;
}

} // namespace trade
