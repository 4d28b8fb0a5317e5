#pragma once
// "客户回访": the visits due. Opening brings the visits up to date; the operator reaches the customer
// by text message, mail or otherwise, notes the satisfaction and remarks, and closes or cancels the
// visit. A closed or cancelled visit stays on show, with its new state, until the list is opened again.

#include "common/ChildWindowWidget.h"

#include <QHash>
#include <QWidget>

class QLineEdit;
class SqlListModel;

namespace Ui {
class TForm_backsee;
}

class TForm_backsee : public QWidget, public FinishingWindow {
    Q_OBJECT

public:
    explicit TForm_backsee(QWidget* parent = nullptr);
    ~TForm_backsee() override;

    void FormShow();
    void suiButton1Click(); // 短信回访
    void suiButton2Click(); // 邮件回访
    void suiButton3Click(); // 其它回访
    void suiButton4Click(); // 完成关闭
    void suiButton5Click(); // 取消回访

    SqlListModel* model() const { return m_visits; }
    // The satisfaction, remarks and customer fields typed last.
    bool finishWork() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ADOQuery1AfterScroll();
    void DBGrid2TitleClick(int column);
    void updateStatus();
    int currentRow() const;
    qint64 currentId() const;
    QString currentValue(const QString& field) const;
    bool saveNotesIfChanged();
    bool customerFieldLeft(QLineEdit* edit, const QString& column);
    void reloadKeepingRow();

    Ui::TForm_backsee* ui;
    SqlListModel* m_visits;
    SqlListModel* m_goods;
    QHash<QLineEdit*, QString> m_customerColumns;
    QHash<QLineEdit*, QString> m_shownCustomer; // as read, to write only what the operator changed
    qint64 m_notesId = 0;
    QString m_shownSatisfaction;
    QString m_shownRemarks;
    bool m_showing = false;
    bool m_sorting = false; // a title click reads the list again: it keeps the current row
};
