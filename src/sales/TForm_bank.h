#pragma once
// The bank ledger "银行帐": the movements of one bank account or of all, newest first, with the
// account's balance or the range's net total; entries added, changed and deleted through the money
// book, which keeps every stored balance the account's running balance. The balance shown while an
// entry is typed is a preview of what saving will store.

#include "common/RecordModeWidget.h"
#include "data/Money.h"

#include <QVariantList>
#include <QWidget>

class SqlListModel;
namespace money {
class LedgerGrid;
}

namespace Ui {
class TForm_bank;
}

class TForm_bank : public QWidget {
    Q_OBJECT

public:
    explicit TForm_bank(QWidget* parent = nullptr);
    ~TForm_bank() override;

    void FormShow();
    void RefreshLedger();
    void BitBtn1Click();      // 查询
    void SpeedButton1Click(); // 打印
    void SpeedButton2Click(); // Excel
    RecordMode* mode() const { return m_mode; }

private:
    void filterChanged(const QString& text);
    // Opens the list on a condition; the status panel gets the balance of the first row's account.
    void openList(const QString& where, const QVariantList& params);
    void rowChanged();
    void showCurrent();
    void previewBalance();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    qint64 currentId() const;
    bool rangeValid();

    Ui::TForm_bank* ui;
    SqlListModel* m_model;
    money::LedgerGrid* m_grid;
    RecordMode* m_mode;
    QString m_where;
    QVariantList m_params;
    qint64 m_changingId = 0;
    qint64 m_savedId = 0;
    bool m_fillingLists = false;
};
