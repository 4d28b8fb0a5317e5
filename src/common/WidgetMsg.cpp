#include "common/WidgetMsg.h"

#include "common/NestedLoop.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {
QWidget* owner() { return QApplication::activeWindow(); }

// Messages carry names, file names, cells and answers from outside the program: the box shows its text
// as text, never as HTML (see common/TextOnlyUi.h); no message is the program's own markup. The format
// is set before the text, so that nothing of it is ever taken for HTML.
void SetPlainText(QMessageBox& box, const QString& text)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
}

// Qt's file list writes the times and sizes of files in the desktop's language (the system locale),
// whatever the program's is: our dialogs show them in the program's, as Qt's other widgets do.
class ProgramLocaleFiles final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex file = mapToSource(index);
            if (index.column() == SizeColumn && !files->isDir(file))
                return QLocale().formattedDataSize(files->size(file));
            if (index.column() == TimeColumn)
                return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The columns of Qt's file model.
    static constexpr int SizeColumn = 1;
    static constexpr int TimeColumn = 3;
};

QString AskFileName(const QString& caption, const QString& dir, const QString& filter, QFileDialog::AcceptMode mode,
                    QFileDialog::Options options)
{
    QFileDialog dialog(owner(), caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOptions(options);
    // Only Qt's own dialog has the list; a desktop's dialog speaks the desktop's language.
    dialog.setProxyModel(new ProgramLocaleFiles(&dialog));
    const NestedLoopScope loop(caption);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

void WidgetMessageGateway::information(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, QString(), QMessageBox::Ok, owner());
    SetPlainText(box, text);
    box.button(QMessageBox::Ok)->setText(u"确定"_s);
    const NestedLoopScope loop(text);
    box.exec();
}

bool WidgetMessageGateway::question(const QString& caption, const QString& text, Buttons buttons, Default answer)
{
    const bool okCancel = buttons == Buttons::OkCancel;
    const auto yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const auto no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
    QMessageBox box(QMessageBox::Question, caption, QString(), yes | no, owner());
    SetPlainText(box, text);
    box.button(yes)->setText(okCancel ? u"确定"_s : u"是"_s);
    box.button(no)->setText(okCancel ? u"取消"_s : u"否"_s);
    box.setDefaultButton(answer == Default::Yes ? yes : no);
    box.setEscapeButton(no);
    const NestedLoopScope loop(text);
    return box.exec() == yes;
}

QString WidgetMessageGateway::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return AskFileName(caption, dir, filter, QFileDialog::AcceptOpen, {});
}

QString WidgetMessageGateway::saveFileName(const QString& caption, const QString& dir, const QString& filter,
                                           Overwrite overwrite)
{
    return AskFileName(caption, dir, filter, QFileDialog::AcceptSave,
                       overwrite == Overwrite::CallerDecides ? QFileDialog::DontConfirmOverwrite
                                                             : QFileDialog::Options());
}

std::optional<QString> WidgetMessageGateway::inputText(const QString& caption, const QString& label,
                                                       const QString& text)
{
    QInputDialog dialog(owner());
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText({}); // makes the dialog's label
    // Qt's dialog has no text format of its own: its label is made plain before it gets the text.
    for (QLabel* shown : dialog.findChildren<QLabel*>())
        shown->setTextFormat(Qt::PlainText);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    const NestedLoopScope loop(label);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<unsigned> WidgetMessageGateway::colour(const QString& caption, unsigned initial)
{
    const NestedLoopScope loop(caption);
    const QColor c = QColorDialog::getColor(QColor::fromRgba(initial), owner(), caption);
    if (!c.isValid())
        return std::nullopt;
    return c.rgba();
}
