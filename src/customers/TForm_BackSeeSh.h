#pragma once
// "历史回访": the visits that are over (closed, expired, cancelled) by the day they were closed, with
// the customer's opinion and the remarks of the current one, which an operator with 业务回访 may write.

#include "common/ChildWindowWidget.h"

#include <QWidget>

class SqlListModel;

namespace Ui {
class TForm_BackSeeSh;
}

class TForm_BackSeeSh : public QWidget, public FinishingWindow {
    Q_OBJECT

public:
    explicit TForm_BackSeeSh(QWidget* parent = nullptr);
    ~TForm_BackSeeSh() override;

    void FormShow();
    SqlListModel* model() const { return m_model; }
    // Writes the memos of the current visit when they were changed.
    bool saveMemos();
    bool finishWork() override { return saveMemos(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ADOQuery1AfterScroll();
    int currentRow() const;

    Ui::TForm_BackSeeSh* ui;
    SqlListModel* m_model;
    qint64 m_shownId = 0;
    QString m_shownOpinion;
    QString m_shownRemarks;
    bool m_sorting = false; // a title click reads the list again: it keeps the current row
};
