#pragma once
// "用户管理": the super user's editor of the operator accounts. The grid lists login name, kind and
// display name (never a password or its hash); the edits, the kind and the 24 right boxes belong to
// the record being added or changed and are written only by "保存[&S]".

#include "common/RecordModeWidget.h"

#include <QDialog>

class QCheckBox;
class QStandardItemModel;

namespace Ui {
class TForm_storeroomList;
}

namespace admin {
enum class UserField;
}

class TForm_storeroomList : public QDialog {
    Q_OBJECT

public:
    explicit TForm_storeroomList(QWidget* parent = nullptr);
    ~TForm_storeroomList() override;

    RecordMode* mode() const { return m_mode; }

public Q_SLOTS:
    // Every way of closing passes the rule that rows without a super user keep the dialog open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload(qint64 selectId);
    qint64 currentId() const;
    void showCurrent();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    void modeChanged(RecordMode::Mode mode);
    void focusField(admin::UserField field);
    quint32 tickedRights() const;
    void showRights(quint32 rights);

    // The Enter chain: each field is checked, then the focus moves on.
    void nameEntered();
    void loginEntered();
    void passwordEntered();
    void passwordRepeatEntered();
    void rankEntered();

    Ui::TForm_storeroomList* ui;
    QStandardItemModel* m_model;
    RecordMode* m_mode;
    QList<QCheckBox*> m_rightBoxes; // in the order of the right columns' bits
    qint64 m_changingId = 0;
    qint64 m_savedId = 0;
    bool m_passwordEdited = false;
};
