#pragma once
// "Quorvel1.6－升级数据", the upgrade dialog: OK backs up the data file, takes over the old
// installation's data in one transaction (status line and progress bar follow the steps) and marks the
// upgrade as done; a failure leaves the data file as it was.

#include "import/OldDatabase.h"
#include "import/OldVersionMigration.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TForm_upgrade;
}

class TForm_upgrade : public QDialog {
    Q_OBJECT

public:
    // fromRegistry: the files were found through the registry key (which then learns upgrade = "Yes").
    TForm_upgrade(const import::OldInstall& old, bool fromRegistry, QWidget* parent = nullptr);
    ~TForm_upgrade() override;

    // How the old data file is opened; tests put a stand-in here.
    std::function<std::unique_ptr<import::OldDatabase>(const QString& path)> OpenOldDatabase = import::OpenJetDatabase;

    void FormShow();
    void suitempBitBtn1Click();
    void suitempBitBtn2Click();
    void MigrateOldVersionData(const import::OldDatabase& old);

private:
    Ui::TForm_upgrade* ui;
    import::OldInstall m_old;
    bool m_fromRegistry;
    QStringList m_skipped; // old login names that exist here already
};
