#pragma once
// The fields of one customer as the record editor and the new-customer entry show them: labelled
// edits and lists in a grid, read and written as a CustomerRecord, with the Enter chain that checks the
// field just left and moves on. The windows own the buttons and the modes; both start from
// CustomerFormDialog.

#include "customers/CustomerEditing.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class CustomerFormWidget;
}

class CustomerFormWidget : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool points = false;    // "消费积分：", always read-only (the editor)
        bool blacklist = false; // the check box "黑名单" (the editor)
    };
    explicit CustomerFormWidget(QWidget* parent = nullptr);
    ~CustomerFormWidget() override;
    // The fields a window does without are taken off the form.
    void setOptions(Options options);

    void setRecord(const customers::CustomerRecord& record);
    customers::CustomerRecord record() const;
    void clear();
    // The class and member-level lists: the directories' names, in their order.
    void setDirectories(const QStringList& classes, const QStringList& levels);

    // Every control the modes lock and unlock (the points field stays read-only).
    QList<QWidget*> editors() const;
    QWidget* fieldWidget(customers::CustomerField field) const;
    void focusField(customers::CustomerField field);

    // The Enter chain runs while `active` says so. `nameCheck` runs on Enter in 网名 (it knows the
    // row); the chain ends by focusing `last`; the fields after 类别 are chained only when
    // `withAppraisals` (the new-customer entry), otherwise 类别 goes to `last`.
    void setEnterChain(std::function<bool()> active, std::function<void(const QString&)> nameCheck,
                       std::function<QWidget*()> last, bool withAppraisals);

    QLineEdit* netName;
    QLineEdit* name;
    QLineEdit* email;
    QLineEdit* credit;
    QLineEdit* address;
    QLineEdit* phone;
    QLineEdit* contactTime;
    QLineEdit* postCode;
    QLineEdit* qq;
    QLineEdit* city;
    QLineEdit* points; // nullptr without Options::points
    QComboBox* memberLevel;
    QComboBox* customerClass;
    QComboBox* style;
    QComboBox* sensitivity;
    QComboBox* power;
    QComboBox* impression;
    QCheckBox* blacklisted; // nullptr without Options::blacklist
    QPlainTextEdit* notes;

private:
    void chain(QWidget* from, customers::CustomerField field, std::function<QWidget*()> next);

    std::unique_ptr<Ui::CustomerFormWidget> ui;
    std::function<bool()> m_active;
    std::function<void(const QString&)> m_nameCheck;
    qint64 m_serial = 0;
    qint64 m_points = 0;
};

// A dialog around the form: on its first showing (or an earlier FormShow) the class and member-level
// lists are read, then the dialog takes its own first steps.
class CustomerFormDialog : public QDialog {
    Q_OBJECT

public:
    void FormShow();
    CustomerFormWidget* form() const { return m_form; }

protected:
    explicit CustomerFormDialog(QWidget* parent = nullptr) : QDialog(parent) {}
    // The form of the dialog's .ui, with the fields the dialog shows.
    void useForm(CustomerFormWidget* form, CustomerFormWidget::Options options);
    virtual void opened() = 0;
    void showEvent(QShowEvent* event) override;
    // SaveCustomer; a refusal sends the focus back to the field it names.
    qint64 saveForm(const customers::CustomerRecord& record, customers::SaveOptions options);

    CustomerFormWidget* m_form = nullptr;

private:
    bool m_opened = false;
};
