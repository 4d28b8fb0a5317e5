#pragma once
// The browse / add / change modes of a record editor with the buttons "新建[&N]", "修改[&M]" and
// "删除[&D]": pressing "新建" or "修改" turns its caption into "保存[&S]", makes the editors writable,
// and locks the other buttons and the widgets that must not move under an unsaved record (the list,
// the search) until the save passes or the record is abandoned (Esc, after the operator agrees).

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QShortcut;
class QWidget;

class RecordMode : public QObject {
    Q_OBJECT

public:
    enum Mode { Browse, Adding, Changing };

    RecordMode(QAbstractButton* newButton, QAbstractButton* modifyButton, QAbstractButton* deleteButton,
               QWidget* window);

    // Writable only while adding or changing.
    void setEditors(const QList<QWidget*>& editors);
    // Disabled while adding or changing.
    void setLockedWhileEditing(const QList<QWidget*>& widgets);
    // The right every click of the three buttons needs (none: 0).
    void setRight(quint32 right) { m_right = right; }

    // The window's parts of the work; each runs guarded: an AppError shows its message and keeps the
    // mode (a failed save stays in its mode with the record unsaved).
    std::function<void()> onAdd;        // entering Adding: an empty record in the editors
    std::function<void()> onChange;     // entering Changing
    std::function<void(Mode)> onSave;   // check and save the record
    std::function<void()> onDelete;     // ask and delete the current record
    std::function<void()> onAbandon;    // the record is dropped: show the current row again

    Mode mode() const { return m_mode; }
    bool editing() const { return m_mode != Browse; }
    // Drops the record being added or changed and returns to browsing, without asking.
    void abandon();
    // Esc while adding or changing: asks whether to drop the record, and drops it when agreed.
    void escapePressed();

    static QString discardQuestion();

    static QString newCaption();
    static QString modifyCaption();
    static QString saveCaption();

Q_SIGNALS:
    void modeChanged(RecordMode::Mode mode);

private:
    void newClicked();
    void modifyClicked();
    void deleteClicked();
    void setMode(Mode mode);

    QPointer<QAbstractButton> m_new;
    QPointer<QAbstractButton> m_modify;
    QPointer<QAbstractButton> m_delete;
    QList<QPointer<QWidget>> m_editors;
    QList<QPointer<QWidget>> m_locked;
    QShortcut* m_escape = nullptr;
    quint32 m_right = 0;
    Mode m_mode = Browse;
};
