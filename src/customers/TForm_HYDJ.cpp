/*
 * Maintains the member levels, each with a name, a rule and a discount factor, through a
 * RecordMode that calls back here for adding, changing, saving, deleting and abandoning.
 * m_changingId names the level being edited, 0 for a new one. The factor can be typed just while
 * the discount rule is chosen; choosing another accepted rule sets it to 1. A save checks and
 * writes the record and leaves its id in m_savedId, and the return to browsing then reloads the
 * grid on that level.
 */
#include "customers/TForm_HYDJ.h"
#include "ui_TForm_HYDJ.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MemberLevels.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

TForm_HYDJ::TForm_HYDJ(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_HYDJ), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    m_model->setHorizontalHeaderLabels({u"会员等级"_s, u"优惠措施"_s, u"折扣"_s});
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->setColumnWidth(0, 100);
    ui->DBGrid1->setColumnWidth(1, 100);
    ui->DBGrid1->setColumnWidth(2, 60);
    ui->DBGrid1->verticalHeader()->hide();

    m_mode = new RecordMode(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, this);
    m_mode->setRight(rights::DirectoryEdit);
    // DBEdit2 is not among the editors because its read-only state depends on the rule as well as
    // the mode; lockDiscount sets it.
    m_mode->setEditors({ui->DBEdit1, ui->DBComboBox1});
    m_mode->setLockedWhileEditing({ui->DBGrid1});
    m_mode->onAdd = [this] {
        m_changingId = 0;
        // Clearing the combo by code must not run the handlers meant for the operator's own
        // choice.
        const QSignalBlocker block(ui->DBComboBox1);
        ui->DBEdit1->clear();
        ui->DBComboBox1->setCurrentText(QString());
        // The factor starts empty: choosing a rule fills it ("1", or the operator's factor for "折扣"),
        // and a level saved without one is refused by the discount check.
        ui->DBEdit2->clear();
        ui->DBEdit1->setFocus();
    };
    m_mode->onChange = [this] {
        // With no level listed, "修改" writes a new one, as the empty list offers nothing to change.
        m_changingId = currentId();
        ui->DBEdit1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_HYDJ::modeChanged);

    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TForm_HYDJ::showCurrent);
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, &TForm_HYDJ::DBEdit1KeyPress);
    // Three signals for one field: any change of text, a pick from the list, and Enter. The combo
    // has to be editable in the form, as lineEdit() is null otherwise.
    connect(ui->DBComboBox1, &QComboBox::currentTextChanged, this, &TForm_HYDJ::DBComboBox1Change);
    connect(ui->DBComboBox1, &QComboBox::activated, this, &TForm_HYDJ::DBComboBox1Click);
    connect(ui->DBComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TForm_HYDJ::DBComboBox1KeyPress);
    connect(ui->DBEdit2, &QLineEdit::returnPressed, this, &TForm_HYDJ::DBEdit2KeyPress);
    // Leaving the combo and clicking the factor have no signal of their own, so both are caught as
    // events.
    ui->DBComboBox1->installEventFilter(this);
    ui->DBEdit2->installEventFilter(this);

    lockDiscount(true);
    FormShow();
}

TForm_HYDJ::~TForm_HYDJ() { delete ui; }

void TForm_HYDJ::FormShow() { reload(0); }

// Refills the grid and selects the level with selectId; if it is not found, the row at fallbackRow
// or the last row, whichever comes first.
void TForm_HYDJ::reload(qint64 selectId, int fallbackRow)
{
    m_model->removeRows(0, m_model->rowCount());
    int select = -1;
    for (const customers::MemberLevel& level : customers::MemberLevelRows(MainDb())) {
        auto* name = new QStandardItem(level.name);
        // The id travels with the name item, where currentId reads it back for changing and
        // deleting.
        name->setData(level.id, Qt::UserRole);
        auto* factor = new QStandardItem(level.discount.toString());
        factor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow({name, new QStandardItem(level.rule), factor});
        if (level.id == selectId)
            select = m_model->rowCount() - 1;
    }
    if (select < 0)
        select = qMin(fallbackRow, m_model->rowCount() - 1);
    if (select >= 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(select, 0));
    showCurrent();
}

qint64 TForm_HYDJ::currentId() const
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    return current.isValid() ? m_model->item(current.row(), 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TForm_HYDJ::showCurrent()
{
    // A row change during editing must not overwrite what has been typed.
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid1->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const auto text = [&](int column) { return row >= 0 ? m_model->item(row, column)->text() : QString(); };
    const QSignalBlocker block(ui->DBComboBox1);
    ui->DBEdit1->setText(text(0));
    ui->DBComboBox1->setCurrentText(text(1));
    ui->DBEdit2->setText(text(2));
}

// Spaces around the rule are ignored, so a padded entry still counts as the discount rule.
bool TForm_HYDJ::discountRule() const { return ui->DBComboBox1->currentText().trimmed() == customers::RuleDiscount; }

void TForm_HYDJ::lockDiscount(bool locked) { ui->DBEdit2->setReadOnly(locked); }

// The button that started the edit also saves it; null while browsing.
QAbstractButton* TForm_HYDJ::saveButton() const
{
    if (m_mode->mode() == RecordMode::Adding)
        return ui->BitBtn1;
    if (m_mode->mode() == RecordMode::Changing)
        return ui->BitBtn2;
    return nullptr;
}

// Each refusal leaves by an exception before the write, so m_savedId is set after a successful
// save and not otherwise. Name and factor refusals first put the focus on the field concerned.
void TForm_HYDJ::save(RecordMode::Mode mode)
{
    Db& db = MainDb();
    if (auto refusal = customers::CheckMemberLevelName(db, ui->DBEdit1->text(), m_changingId)) {
        ui->DBEdit1->setFocus();
        throw AppError(*refusal);
    }
    // The discount check ends with its question: a zero factor is confirmed before the rule is looked at.
    const customers::DiscountCheck discount = customers::CheckMemberLevelDiscount(ui->DBEdit2->text());
    if (discount.refusal) {
        ui->DBEdit2->setFocus();
        throw AppError(*discount.refusal);
    }
    if (discount.needsZeroConfirmation()
        && !Msg::askOkCancel(customers::ZeroDiscountQuestion, QString::fromUtf16(StartupTitle))) {
        ui->DBEdit2->setFocus(); // the record stays as typed, unsaved
        throw Stopped();
    }
    if (auto refusal = customers::CheckMemberLevelRule(ui->DBComboBox1->currentText()))
        throw AppError(*refusal);
    // The grid is not reloaded here: showCurrent does nothing during editing, so modeChanged does
    // it once the mode is back to Browse.
    m_savedId = customers::SaveMemberLevel(db, CurrentSession(), m_changingId, ui->DBEdit1->text(),
                                           ui->DBComboBox1->currentText(), discount.value);
    m_savedFrom = mode;
}

void TForm_HYDJ::modeChanged(RecordMode::Mode mode)
{
    if (mode != RecordMode::Browse) {
        lockDiscount(!discountRule()); // a new level starts without a rule, so locked
        return;
    }
    lockDiscount(true);
    // Zero here means nothing was saved, as after an abandoned edit, and the grid is left alone.
    // The exchange clears the id as it is used: after saving level 7 this calls reload(7), and the
    // next return to Browse does not reload for it again.
    if (m_savedId) {
        reload(std::exchange(m_savedId, 0));
        (m_savedFrom == RecordMode::Adding ? ui->BitBtn1 : ui->BitBtn2)->setFocus();
    }
}

void TForm_HYDJ::deleteCurrent()
{
    if (m_model->rowCount() == 0)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // Read before the deletion, so the level that moves up into the same row is selected next.
    // With no current row, -1 becomes 0.
    const int row = ui->DBGrid1->currentIndex().row();
    customers::DeleteMemberLevel(MainDb(), CurrentSession(), currentId());
    reload(0, qMax(row, 0));
}

// Tells the operator of a bad rule while the fields are being filled in. Unlike save it does not
// throw: it shows the message, locks the factor and returns the focus to the combo, and callers
// stop on false.
bool TForm_HYDJ::ruleAccepted()
{
    if (auto refusal = customers::CheckMemberLevelRule(ui->DBComboBox1->currentText())) {
        Msg::info(*refusal);
        lockDiscount(true);
        ui->DBComboBox1->setFocus();
        return false;
    }
    return true;
}

void TForm_HYDJ::DBEdit1KeyPress() { ui->DBComboBox1->setFocus(); }

void TForm_HYDJ::DBComboBox1Change(const QString& text)
{
    // Text set while browsing is not a choice and must leave the factor as loaded.
    if (!m_mode->editing())
        return;
    // Runs on each change of the text, so the focus jumps to the factor as soon as the entry
    // equals the member price rule, without Enter.
    if (text == customers::RuleMemberPrice) {
        lockDiscount(true);
        ui->DBEdit2->setFocus();
        // Read-only stops typing but not setText, so the locked field can still be filled.
        ui->DBEdit2->setText(u"1"_s);
    }
}

// A pick from the list leaves the focus in the combo. The discount rule unlocks the factor without
// altering it, so a 1 left by an earlier rule stays until it is overtyped.
void TForm_HYDJ::DBComboBox1Click()
{
    if (!m_mode->editing() || !ruleAccepted())
        return;
    if (discountRule()) {
        lockDiscount(false);
    } else {
        ui->DBEdit2->setText(u"1"_s);
        lockDiscount(true);
    }
}

// Same outcome as a pick from the list, but Enter also moves on to the factor; a refused rule
// keeps the focus in the combo.
void TForm_HYDJ::DBComboBox1KeyPress()
{
    if (!m_mode->editing() || !ruleAccepted())
        return;
    if (discountRule()) {
        lockDiscount(false);
    } else {
        lockDiscount(true);
        ui->DBEdit2->setText(u"1"_s);
    }
    ui->DBEdit2->setFocus();
}

void TForm_HYDJ::DBComboBox1Exit()
{
    if (!m_mode->editing())
        return;
    // Going to the save button leaves the rule to the save's own check (one message, not two).
    QWidget* next = QApplication::focusWidget();
    if (next && next == saveButton())
        return;
    // The result is not needed: a refusal has already shown its message and brought the focus
    // back.
    ruleAccepted();
}

void TForm_HYDJ::DBEdit2Click()
{
    // When leaving the rule refused it, the focus is back there and its message already shown.
    if (!m_mode->editing() || !ui->DBEdit2->hasFocus() || !ruleAccepted())
        return;
    // A click does not unlock the factor; under any rule but the discount one it restores the 1.
    if (!discountRule())
        ui->DBEdit2->setText(u"1"_s);
}

void TForm_HYDJ::DBEdit2KeyPress()
{
    // Enter in the factor moves to the save button without pressing it, and does nothing while
    // browsing.
    if (QAbstractButton* button = saveButton())
        button->setFocus();
}

bool TForm_HYDJ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == ui->DBComboBox1) {
        // The combo's own list and a message box take the focus without leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Qt has already moved the focus when FocusOut arrives, so this is the widget receiving
        // it, or null.
        QWidget* next = QApplication::focusWidget();
        const bool staysInCombo = next == ui->DBComboBox1 || next == ui->DBComboBox1->lineEdit();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !staysInCombo)
            DBComboBox1Exit();
    } else if (event->type() == QEvent::MouseButtonPress && watched == ui->DBEdit2) {
        DBEdit2Click();
    }
    // The event is passed on, so the field still handles its own focus loss or mouse press after
    // the checks here.
    return QWidget::eventFilter(watched, event);
}
