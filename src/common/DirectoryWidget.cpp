/*
 * Ties a list of names, one edit and the record buttons to the directory functions. Each list item
 * carries its row's id, which renaming and deleting use, and the edit shows the selected name
 * while browsing. RecordMode calls the hooks set here, and refusals leave them as AppError. The
 * constructor does not fill the list, so the window has to call reload() itself.
 */
#include "common/DirectoryWidget.h"

#include "common/FormUi.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

using namespace Qt::Literals::StringLiterals;

DirectoryController::DirectoryController(DirectorySpec spec, QListWidget* list, QLineEdit* edit,
                                         QAbstractButton* newButton, QAbstractButton* modifyButton,
                                         QAbstractButton* deleteButton, QWidget* window)
    : QObject(window), m_spec(std::move(spec)), m_list(list), m_edit(edit), m_newButton(newButton),
      m_modifyButton(modifyButton), m_mode(new RecordMode(newButton, modifyButton, deleteButton, window))
{
    // Enter in the name moves to the button that saves; Enter there presses it.
    EnterPressesOnlyTheFocusedButton(window);
    // Taken from m_spec, because the parameter spec has been moved from by now.
    m_mode->setRight(m_spec.editRight);
    m_mode->setEditors({m_edit});
    // A rename reads the selected row only when it saves, so the selection must not move after the
    // change began.
    m_mode->setLockedWhileEditing({m_list});
    m_mode->onAdd = [this] {
        m_edit->clear();
        m_edit->setFocus();
    };
    m_mode->onChange = [this] {
        if (currentId() == 0)
            throw AppError(u"没有可以修改的记录！"_s);
        m_edit->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_list, &QListWidget::currentRowChanged, this, &DirectoryController::showCurrent);
    // The list is read again only here, because showCurrent leaves the edit alone while editing.
    // The exchange empties m_savedId first, so a later return to browsing without a save, as after
    // abandoning, does not reload.
    connect(m_mode, &RecordMode::modeChanged, this, [this](RecordMode::Mode mode) {
        if (mode == RecordMode::Browse && m_savedId) {
            const qint64 id = std::exchange(m_savedId, 0);
            reload(id);
        }
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &DirectoryController::editReturnPressed);
}

qint64 DirectoryController::currentId() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void DirectoryController::reload(qint64 selectId)
{
    m_list->clear();
    int select = 0;
    for (const DirectoryEntry& e : DirectoryEntries(MainDb(), m_spec)) {
        auto* item = new QListWidgetItem(e.name, m_list);
        item->setData(Qt::UserRole, e.id);
        // The item is already appended at this point: for the third entry count() is 3 and its row
        // 2.
        if (e.id == selectId)
            select = m_list->count() - 1;
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(select);
    // Needed for an empty list, where no row gets selected and the edit must still be cleared.
    showCurrent();
}

void DirectoryController::showCurrent()
{
    // A row change or reload during editing would otherwise overwrite the typed name.
    if (m_mode->editing())
        return;
    const QListWidgetItem* item = m_list->currentItem();
    m_edit->setText(item ? item->text() : QString());
}

void DirectoryController::save(RecordMode::Mode mode)
{
    try {
        qint64 id = currentId();
        if (mode == RecordMode::Adding)
            id = AddDirectoryName(MainDb(), CurrentSession(), m_spec, m_edit->text());
        else
            RenameDirectoryName(MainDb(), CurrentSession(), m_spec, id, m_edit->text());
        m_savedId = id; // shown once the mode is back to browsing
    } catch (const AppError&) {
        m_edit->setFocus();
        throw;
    }
}

void DirectoryController::deleteCurrent()
{
    // Tested before the question, so that nobody is asked to confirm deleting from an empty list.
    if (m_list->count() == 0)
        throw AppError(m_spec.nothingToDelete);
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    DeleteDirectoryName(MainDb(), CurrentSession(), m_spec, currentId());
    reload();
}

void DirectoryController::editReturnPressed()
{
    // Enter goes to the button that saves (or to "修改" while browsing).
    if (m_newButton->isEnabled())
        m_newButton->setFocus();
    else
        m_modifyButton->setFocus();
}
