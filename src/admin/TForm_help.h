#pragma once
// The operator's manual: the contents (or the pages a search found) beside the page. One window for the
// whole run, shown again and turned to the page asked for; links between pages stay in the window, links
// to the web open in the desktop's browser.

#include <QWidget>

namespace Ui {
class TForm_help;
}
class QListWidgetItem;

class TForm_help : public QWidget {
    Q_OBJECT

public:
    explicit TForm_help(QWidget* parent = nullptr);
    ~TForm_help() override;

    // Shows the manual's window (created the first time, owned by `owner`) at the page.
    static TForm_help* Open(QWidget* owner, const QString& file);
    // The window while it exists.
    static TForm_help* Current();

    void showPage(const QString& file);
    QString currentPage() const;
    // Lists the pages holding every word of the text; an empty text lists the contents again.
    void search(const QString& text);

private:
    void fillContents();
    void itemChosen(QListWidgetItem* item);
    void linkClicked(const QUrl& link);

    Ui::TForm_help* ui;
    QString m_found; // the words of the last search, selected on the page shown from its list
};
