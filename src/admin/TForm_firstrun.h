#pragma once
// The first start of a data file without a super user: nobody could log in, so the first super user
// is set here before the login.

#include <QDialog>

namespace Ui {
class TForm_firstrun;
}

class TForm_firstrun : public QDialog {
    Q_OBJECT

public:
    explicit TForm_firstrun(QWidget* parent = nullptr);
    ~TForm_firstrun() override;

    void BitBtnOKClick();
    // The login name of the super user created, as stored; empty until then.
    QString createdName() const { return m_created; }

private:
    Ui::TForm_firstrun* ui;
    QString m_created;
};
