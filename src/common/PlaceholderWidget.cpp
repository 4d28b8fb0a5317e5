#include "common/PlaceholderWidget.h"

#include "common/DialogWidget.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

QWidget* MakePlaceholderWindow(const QString& windowClass, const QString& caption, QWidget* owner, bool dialog)
{
    // With dialog false the owner is not used: the widget has no parent, so the caller must free
    // it or give it one.
    QWidget* w = dialog ? static_cast<QWidget*>(new QDialog(owner)) : new QWidget;
    w->setObjectName(windowClass);
    w->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(w);
    auto* text = new QLabel(u"“%1”的功能尚未完成，将在以后的版本中提供。"_s.arg(caption), w);
    text->setObjectName(u"PlaceholderText"_s);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    if (auto* d = qobject_cast<QDialog*>(w)) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, d);
        buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
        QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
        layout->addWidget(buttons);
    }
    w->resize(480, 240);
    return w;
}

void ShowPlaceholderDialog(const QString& windowClass, const QString& caption, QWidget* owner)
{
    // Deleting the dialog on return also takes it off its owner's child list, so it is not freed
    // twice.
    std::unique_ptr<QWidget> w(MakePlaceholderWindow(windowClass, caption, owner, true));
    ExecDialog(static_cast<QDialog&>(*w));
}
