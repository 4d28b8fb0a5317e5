#pragma once
// "历史邮件": the mails kept after sending, by kind in the tree, searched and sorted, with the body of
// the current one below the list.

#include "customers/MailHistory.h"

#include <QWidget>
#include <memory>

class SqlListModel;

namespace Ui {
class TForm_mailHistory;
}

class TForm_mailHistory : public QWidget {
    Q_OBJECT

public:
    explicit TForm_mailHistory(QWidget* parent = nullptr);
    ~TForm_mailHistory() override;

    void FormShow();
    void search();
    void deleteCurrent();
    void clearAll();

private:
    void show(const customers::MailHistoryFilter& filter, const QString& order);
    void treeClicked();
    void searchModeChanged(const QString& text);
    void sortChanged(int index);
    void currentChanged();

    std::unique_ptr<Ui::TForm_mailHistory> ui;
    SqlListModel* m_model;
    bool m_sorting = false; // a title click reads the list again: it keeps the current row
    customers::MailHistoryFilter m_searchBase;
    customers::MailHistoryFilter m_shown; // the rows on show: the last search or tree choice
};
