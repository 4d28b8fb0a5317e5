#pragma once
// The second step of the spreadsheet import, shared by the customer and the goods import windows: the
// chosen sheet is read when the window is shown, its column names fill every mapping box, and
// "确定[&O]" appends the sheet's rows through the import service. The window stays open afterwards;
// the rows it read are then used up, so a second press imports none.

#include "import/SheetSource.h"
#include "import/SpreadsheetImport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

class SheetImportDialog : public QDialog {
    Q_OBJECT

public:
    QString ExcelConnStr; // the workbook's path
    QString SheetName;

    void FormShow();
    void suiButton1Click();
    void suiButton2Click();

protected:
    SheetImportDialog(import::ImportKind kind, QWidget* parent);
    // After setupUi: finds the boxes and buttons by their names and connects them.
    void bindControls();
    void showEvent(QShowEvent* event) override;

private:
    import::ImportKind m_kind;
    QList<QComboBox*> m_boxes;
    QCheckBox* m_generate = nullptr;
    import::SheetTable m_sheet;
    bool m_shown = false;
};
