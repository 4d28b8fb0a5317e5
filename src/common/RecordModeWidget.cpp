/*
 * Moves a record form between browsing, adding and changing. The New and Modify buttons double as
 * Save: a first click checks the right, runs the caller's hook and starts editing; a second checks
 * the right again, saves and returns to browsing. Editors, locked widgets, captions and the Esc
 * shortcut all follow from setMode().
 */
#include "common/RecordModeWidget.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text and spin fields turn read-only, so their content can still be selected and copied; other
// widgets, such as a combo box, are disabled instead. A null pointer fails every cast and is
// skipped.
void setWritable(QWidget* w, bool writable)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(!writable);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setReadOnly(!writable);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(!writable);
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        s->setReadOnly(!writable);
    else if (w)
        w->setEnabled(writable);
}

} // namespace

QString RecordMode::newCaption() { return u"新建[&N]"_s; }
QString RecordMode::modifyCaption() { return u"修改[&M]"_s; }
QString RecordMode::saveCaption() { return u"保存[&S]"_s; }
QString RecordMode::discardQuestion() { return u"确定放弃正在编辑的记录吗？"_s; }

RecordMode::RecordMode(QAbstractButton* newButton, QAbstractButton* modifyButton, QAbstractButton* deleteButton,
                       QWidget* window)
    : QObject(window), m_new(newButton), m_modify(modifyButton), m_delete(deleteButton)
{
    m_new->setText(newCaption());
    m_modify->setText(modifyCaption());
    m_delete->setText(u"删除[&D]"_s);
    connect(m_new, &QAbstractButton::clicked, this, &RecordMode::newClicked);
    connect(m_modify, &QAbstractButton::clicked, this, &RecordMode::modifyClicked);
    connect(m_delete, &QAbstractButton::clicked, this, &RecordMode::deleteClicked);
    // Only while a record is edited: otherwise Esc keeps its usual meaning (a dialog closes).
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // Esc counts only while the focus is in this window or one of its children.
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &RecordMode::escapePressed);
}

void RecordMode::setEditors(const QList<QWidget*>& editors)
{
    m_editors.clear();
    for (QWidget* w : editors)
        m_editors.append(w);
    // Brings the new list into the current state at once; this emits modeChanged even though the
    // mode stays the same.
    setMode(m_mode);
}

void RecordMode::setLockedWhileEditing(const QList<QWidget*>& widgets)
{
    m_locked.clear();
    for (QWidget* w : widgets)
        m_locked.append(w);
    setMode(m_mode);
}

void RecordMode::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Browse;
    for (const auto& w : m_editors)
        setWritable(w, editing);
    for (const auto& w : m_locked)
        if (w)
            w->setEnabled(!editing);
    m_new->setText(mode == Adding ? saveCaption() : newCaption());
    m_modify->setText(mode == Changing ? saveCaption() : modifyCaption());
    // In Adding, New reads as Save and Modify is off; in Changing it is the reverse, so a click
    // cannot switch from one kind of edit to the other.
    m_new->setEnabled(mode != Changing);
    m_modify->setEnabled(mode != Adding);
    m_delete->setEnabled(!editing);
    if (m_escape)
        m_escape->setEnabled(editing);
    Q_EMIT modeChanged(mode);
}

void RecordMode::newClicked()
{
    if (m_mode == Adding) {
        // The form returns to Browse only when guarded() reports success, so a refused save keeps
        // the entries open for another try.
        if (guarded([&] {
                RequireRight(CurrentSession(), m_right);
                onSave(Adding);
            }))
            setMode(Browse);
        return;
    }
    guarded([&] {
        RequireRight(CurrentSession(), m_right);
        if (onAdd)
            onAdd();
        // Not reached when the right check or onAdd throws, so the form then stays in Browse.
        setMode(Adding);
    });
}

void RecordMode::modifyClicked()
{
    if (m_mode == Changing) {
        if (guarded([&] {
                RequireRight(CurrentSession(), m_right);
                onSave(Changing);
            }))
            setMode(Browse);
        return;
    }
    guarded([&] {
        RequireRight(CurrentSession(), m_right);
        if (onChange)
            onChange();
        setMode(Changing);
    });
}

void RecordMode::deleteClicked()
{
    guarded([&] {
        RequireRight(CurrentSession(), m_right);
        if (onDelete)
            onDelete();
    });
}

void RecordMode::escapePressed()
{
    // The question also answers false once the program's end is requested, and the edit then stays
    // open.
    if (m_mode != Browse && Msg::askOkCancel(discardQuestion()))
        abandon();
}

void RecordMode::abandon()
{
    if (m_mode == Browse)
        return;
    // The mode changes before the hook runs, so a failing onAbandon still leaves the editors
    // locked, and a nested abandon() returns at once.
    setMode(Browse);
    if (onAbandon)
        guarded(onAbandon);
}
