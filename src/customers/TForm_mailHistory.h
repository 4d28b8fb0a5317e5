#pragma once
// "历史邮件": the mails kept after sending, by kind in the tree, searched and sorted, with the body of
// the current one below the list.

#include "customers/MailHistory.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTreeWidget;
class SqlListModel;

class TForm_mailHistory : public QWidget {
    Q_OBJECT

public:
    explicit TForm_mailHistory(QWidget* parent = nullptr);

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

    SqlListModel* m_model;
    QTreeWidget* m_tree;
    QComboBox* m_mode;
    QLineEdit* m_text;
    QComboBox* m_sort;
    QTableView* m_grid;
    QPlainTextEdit* m_body;
    QLabel* m_total;
    QLabel* m_current;
    customers::MailHistoryFilter m_searchBase;
    customers::MailHistoryFilter m_shown; // the rows on show: the last search or tree choice
};
