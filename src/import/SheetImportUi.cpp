/*
 * Runs the column-mapping window of a sheet import. Showing it reads the sheet into m_sheet and
 * offers the column names in the boxes; the import button passes the chosen names, in box order,
 * to ImportSheet together with the rows. bindControls has to run before the window is shown, since
 * it fills m_boxes.
 */
#include "import/SheetImportUi.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/TForm_Importprocess.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

SheetImportDialog::SheetImportDialog(import::ImportKind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {}

void SheetImportDialog::bindControls()
{
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // A box's position is its meaning: ComboBox1 belongs to the first label, and each label needs
    // its box.
    for (qsizetype i = 0; i < import::MappingLabels(m_kind).size(); ++i)
        m_boxes << findChild<QComboBox*>(u"ComboBox%1"_s.arg(i + 1));
    m_generate = findChild<QCheckBox*>(u"suiCheckBox1"_s);
    connect(findChild<QPushButton*>(u"suiButton1"_s), &QPushButton::clicked, this,
            [this] { guarded([this] { suiButton1Click(); }); });
    connect(findChild<QPushButton*>(u"suiButton2"_s), &QPushButton::clicked, this,
            [this] { guarded([this] { suiButton2Click(); }); });
}

void SheetImportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the window again after hiding it does not reread the sheet or clear the choices.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SheetImportDialog::FormShow()
{
    m_shown = true;
    // Drops earlier rows first, so a failed read cannot leave them importable.
    m_sheet = {};
    for (QComboBox* box : std::as_const(m_boxes)) {
        box->clear();
        box->setEditText({});
    }
    // A sheet that cannot be read leaves the boxes empty; nothing can be imported then.
    guarded([this] {
        m_sheet = import::OpenWorkbook(ExcelConnStr)->readSheet(SheetName);
        for (QComboBox* box : std::as_const(m_boxes)) {
            box->addItems(m_sheet.columns);
            // Qt selects the first item added to an empty box; this undoes it, leaving unmapped
            // boxes blank.
            box->setCurrentIndex(-1);
            box->setEditText({});
        }
    });
}

void SheetImportDialog::suiButton1Click()
{
    import::ImportRequest request;
    for (QComboBox* box : std::as_const(m_boxes))
        request.boxes << box->currentText();
    request.generateKeys = m_generate->isChecked();
    // Goods count two steps per row: 10 rows make 20.
    const int tables = m_kind == import::ImportKind::Goods ? 2 : 1;
    int imported = 0;
    {
        ProgressRun progress(this, int(m_sheet.rows.size()) * tables);
        // If this throws, the rows are kept for another try.
        imported = import::ImportSheet(MainDb(), CurrentSession(), m_kind, m_sheet, request,
                                       [&progress] { progress.step(); });
    }
    // The rows are in the books now; the same press again must not bring them a second time.
    m_sheet.rows.clear();
    Msg::info(u"成功导入：%1条记录！"_s.arg(imported));
}

void SheetImportDialog::suiButton2Click() { reject(); }
