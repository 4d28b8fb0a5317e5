#include "admin/TForm_storeroomList.h"
#include "ui_TForm_storeroomList.h"

#include "common/FormUi.h"

#include "admin/UserAccounts.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;
using admin::UserField;

namespace {

// What the masked password edits hold while an account is changed and its password is left alone: no
// password is ever read back, and an edit the operator has not touched keeps the stored hash.
const QString PasswordStandIn(8, u'*');

} // namespace

// The order matters: the grid needs its model before its selection model is connected, and m_mode
// must exist before the closing reload, because showCurrent asks it whether a record is being
// edited.
TForm_storeroomList::TForm_storeroomList(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_storeroomList), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    m_model->setHorizontalHeaderLabels({u"用户名"_s, u"权限"_s, u"姓名"_s});
    ui->DBGrid2->setModel(m_model);
    ui->DBGrid2->setColumnWidth(0, 100);
    ui->DBGrid2->setColumnWidth(1, 80);
    ui->DBGrid2->setColumnWidth(2, 100);
    ui->DBGrid2->verticalHeader()->hide();
    ui->DBGrid2->horizontalHeader()->setStretchLastSection(true);

    // The boxes name their right column in the form; their bits follow the columns' order.
    const QStringList& columns = RightColumns();
    // Resizing fills the list with null pointers, so a right column without a box stays null;
    // tickedRights and showRights skip such entries.
    m_rightBoxes.resize(columns.size());
    for (QCheckBox* box : ui->GroupBox1->findChildren<QCheckBox*>()) {
        // A box's position in RightColumns() is its bit: the box of the third column gets bit 2,
        // worth 4 in the rights mask. A name not found gives -1, which must not be used as an
        // index.
        const qsizetype bit = columns.indexOf(box->property("rightColumn").toString());
        Q_ASSERT(bit >= 0);
        if (bit >= 0)
            m_rightBoxes[bit] = box;
    }

    m_mode = new RecordMode(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, this);
    m_mode->setRight(rights::SuperUser);
    QList<QWidget*> editors{ui->DBEdit1, ui->DBEdit2, ui->DBEdit4, ui->DBEdit3, ui->DBComboBox1};
    for (QCheckBox* box : m_rightBoxes)
        editors.append(box);
    m_mode->setEditors(editors);
    m_mode->setLockedWhileEditing({ui->DBGrid2});
    m_mode->onAdd = [this] {
        m_changingId = 0;
        ui->DBEdit1->clear();
        ui->DBEdit2->clear();
        ui->DBEdit4->clear();
        ui->DBEdit3->clear();
        ui->DBComboBox1->setCurrentIndex(-1);
        ui->DBComboBox1->setEditText(QString());
        showRights(0);
        // Filling the edits by code emits no textEdited, so the flag is set by hand; with it
        // passwordEntered checks the password even if nothing was typed.
        m_passwordEdited = true;
        ui->DBEdit3->setFocus();
    };
    m_mode->onChange = [this] {
        // The id is kept from the start of the change, so save writes to this account without
        // asking the grid again.
        m_changingId = currentId();
        if (m_changingId == 0)
            throw Stopped(); // nothing listed to change
        ui->DBEdit2->setText(PasswordStandIn);
        ui->DBEdit4->setText(PasswordStandIn);
        m_passwordEdited = false;
        ui->DBEdit3->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_storeroomList::modeChanged);

    connect(ui->DBEdit2, &QLineEdit::textEdited, this, [this] {
        // A new password is typed twice: the stand-in of the repeat goes with the first key.
        if (!m_passwordEdited && m_mode->mode() == RecordMode::Changing)
            ui->DBEdit4->clear();
        m_passwordEdited = true;
    });
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_storeroomList::showCurrent);
    connect(ui->DBEdit3, &QLineEdit::returnPressed, this, &TForm_storeroomList::nameEntered);
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, &TForm_storeroomList::loginEntered);
    connect(ui->DBEdit2, &QLineEdit::returnPressed, this, &TForm_storeroomList::passwordEntered);
    connect(ui->DBEdit4, &QLineEdit::returnPressed, this, &TForm_storeroomList::passwordRepeatEntered);
    connect(ui->DBComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TForm_storeroomList::rankEntered);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TForm_storeroomList::reject);

    guarded([this] { reload(0); });
}

TForm_storeroomList::~TForm_storeroomList() { delete ui; }

void TForm_storeroomList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->BitBtn4->setFocus();
}

// Rebuilds the grid from the database and selects the account with selectId; with 0, or an id no
// longer listed, it stays near the former row.
void TForm_storeroomList::reload(qint64 selectId)
{
    // Read before the rows go, since removing them takes the current index away.
    const int previousRow = ui->DBGrid2->currentIndex().row();
    m_model->removeRows(0, m_model->rowCount());
    int select = -1;
    for (const admin::UserAccount& account : admin::UserAccounts(MainDb())) {
        auto* login = new QStandardItem(account.login);
        // The id and the rights mask travel on the login item of column 0, where currentId and
        // showCurrent read them back.
        login->setData(account.id, Qt::UserRole);
        login->setData(account.rights, Qt::UserRole + 1);
        m_model->appendRow({login, new QStandardItem(account.rank), new QStandardItem(account.name)});
        if (account.id == selectId)
            select = m_model->rowCount() - 1;
    }
    // After the last of 5 rows is deleted, previousRow is 4 and 4 rows remain, so row 3 is chosen.
    // With no former row the first is taken; an empty grid gives -1 and selects nothing.
    if (select < 0)
        select = qMin(qMax(previousRow, 0), m_model->rowCount() - 1);
    if (select >= 0)
        ui->DBGrid2->setCurrentIndex(m_model->index(select, 0));
    // Called directly as well, because an empty grid or an unchanged current row may send no
    // signal, and the fields must still follow the new data.
    showCurrent();
}

qint64 TForm_storeroomList::currentId() const
{
    const QModelIndex current = ui->DBGrid2->currentIndex();
    return current.isValid() ? m_model->item(current.row(), 0)->data(Qt::UserRole).toLongLong() : 0;
}

// Fills the fields from the current row, or empties them and unticks the boxes when there is none.
// The password edits are left blank.
void TForm_storeroomList::showCurrent()
{
    // A selection signal during editing would otherwise overwrite what the operator has typed.
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid2->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const auto text = [&](int column) { return row >= 0 ? m_model->item(row, column)->text() : QString(); };
    ui->DBEdit1->setText(text(0));
    // Sets the text rather than an index, so a rank missing from the box's list is still shown.
    ui->DBComboBox1->setEditText(text(1));
    ui->DBEdit3->setText(text(2));
    ui->DBEdit2->clear();
    ui->DBEdit4->clear();
    showRights(row >= 0 ? m_model->item(row, 0)->data(Qt::UserRole + 1).toUInt() : 0);
}

// Builds the mask that showRights takes apart: boxes 0 and 3 ticked give 1 | 8 = 9.
quint32 TForm_storeroomList::tickedRights() const
{
    quint32 rights = 0;
    for (qsizetype bit = 0; bit < m_rightBoxes.size(); ++bit)
        if (m_rightBoxes[bit] && m_rightBoxes[bit]->isChecked())
            rights |= quint32(1) << bit;
    return rights;
}

void TForm_storeroomList::showRights(quint32 rights)
{
    for (qsizetype bit = 0; bit < m_rightBoxes.size(); ++bit)
        if (m_rightBoxes[bit])
            m_rightBoxes[bit]->setChecked((rights >> bit) & 1u);
}

void TForm_storeroomList::focusField(UserField field)
{
    switch (field) {
    case UserField::Login: ui->DBEdit1->setFocus(); break;
    case UserField::Password: ui->DBEdit2->setFocus(); break;
    case UserField::PasswordRepeat: ui->DBEdit4->setFocus(); break;
    case UserField::Name: ui->DBEdit3->setFocus(); break;
    case UserField::Rank: ui->DBComboBox1->setFocus(); break;
    }
}

void TForm_storeroomList::save(RecordMode::Mode mode)
{
    admin::UserInput input;
    input.login = ui->DBEdit1->text();
    input.name = ui->DBEdit3->text();
    input.rank = ui->DBComboBox1->currentText();
    if (mode == RecordMode::Adding || m_passwordEdited) {
        input.password = ui->DBEdit2->text();
        input.passwordRepeat = ui->DBEdit4->text();
    }
    input.rights = tickedRights();
    try {
        // Id 0 asks for a new account. If the call throws, m_savedId keeps its old value and no
        // reload follows from it.
        m_savedId = admin::SaveUserAccount(MainDb(), CurrentSession(), mode == RecordMode::Adding ? 0 : m_changingId,
                                           input);
    } catch (const admin::UserRefused& refused) {
        Msg::info(refused.message());
        focusField(refused.field());
        throw Stopped(); // told; the record stays open
    }
}

void TForm_storeroomList::modeChanged(RecordMode::Mode mode)
{
    if (mode != RecordMode::Browse)
        return;
    m_passwordEdited = false;
    if (m_savedId) {
        // The exchange clears m_savedId before reload runs, so a later return to Browse without a
        // save does not reload again.
        guarded([this] { reload(std::exchange(m_savedId, 0)); });
        ui->BitBtn4->setFocus();
    }
}

void TForm_storeroomList::deleteCurrent()
{
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    if (m_model->rowCount() == 0) {
        Msg::info(u"不存在可删除的用户记录！"_s);
        return;
    }
    admin::DeleteUserAccount(MainDb(), CurrentSession(), currentId());
    reload(0);
}

// Closes only when the check of the user table ran and gave no refusal; if the check itself fails,
// the dialog stays open too.
void TForm_storeroomList::reject()
{
    // An account not saved is dropped: its boxes and edits are written only by "保存".
    m_mode->abandon();
    std::optional<QString> refusal;
    if (!guarded([&] { refusal = admin::UserTableCloseRefusal(MainDb()); }))
        return;
    if (refusal) {
        Msg::info(*refusal);
        return;
    }
    QDialog::reject();
}

void TForm_storeroomList::nameEntered()
{
    if (auto refusal = admin::CheckUserName(ui->DBEdit3->text())) {
        Msg::info(*refusal);
        return;
    }
    ui->DBEdit1->setFocus();
}

void TForm_storeroomList::loginEntered()
{
    if (auto refusal = admin::CheckUserLogin(ui->DBEdit1->text())) {
        Msg::info(*refusal);
        return;
    }
    ui->DBEdit2->setFocus();
}

void TForm_storeroomList::passwordEntered()
{
    if (m_passwordEdited) {
        if (auto refusal = admin::CheckUserPassword(ui->DBEdit2->text())) {
            Msg::info(*refusal);
            return;
        }
    }
    ui->DBEdit4->setFocus();
}

void TForm_storeroomList::passwordRepeatEntered() { ui->DBComboBox1->setFocus(); }

void TForm_storeroomList::rankEntered()
{
    if (auto refusal = admin::CheckUserRank(ui->DBComboBox1->currentText())) {
        Msg::info(*refusal);
        return;
    }
    // Focus goes to the first of the two buttons that is enabled, since a disabled one cannot take
    // it; with neither enabled it stays in the rank box.
    if (ui->BitBtn2->isEnabled())
        ui->BitBtn2->setFocus();
    else if (ui->BitBtn1->isEnabled())
        ui->BitBtn1->setFocus();
}
