#pragma once
// "历史盘点": the stocktakings done, newest first, in the strip at the bottom, and the lines of the one
// chosen above them. Nothing can be changed here.

#include <QWidget>

class SqlListModel;

namespace Ui {
class TForm_PDHistory;
}

class TForm_PDHistory : public QWidget {
    Q_OBJECT

public:
    explicit TForm_PDHistory(QWidget* parent = nullptr);
    ~TForm_PDHistory() override;

    void FormShow();
    SqlListModel* headers() const { return m_headers; }
    SqlListModel* lines() const { return m_lines; }

private:
    void headerChanged();

    Ui::TForm_PDHistory* ui;
    SqlListModel* m_headers;
    SqlListModel* m_lines;
};
