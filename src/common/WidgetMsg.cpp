#include "common/WidgetMsg.h"

#include "common/NestedLoop.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {
QWidget* owner() { return QApplication::activeWindow(); }
} // namespace

void WidgetMessageGateway::information(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner());
    box.button(QMessageBox::Ok)->setText(u"确定"_s);
    const NestedLoopScope loop(text);
    box.exec();
}

bool WidgetMessageGateway::question(const QString& caption, const QString& text, Buttons buttons, Default answer)
{
    const bool okCancel = buttons == Buttons::OkCancel;
    const auto yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const auto no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
    QMessageBox box(QMessageBox::Question, caption, text, yes | no, owner());
    box.button(yes)->setText(okCancel ? u"确定"_s : u"是"_s);
    box.button(no)->setText(okCancel ? u"取消"_s : u"否"_s);
    box.setDefaultButton(answer == Default::Yes ? yes : no);
    box.setEscapeButton(no);
    const NestedLoopScope loop(text);
    return box.exec() == yes;
}

QString WidgetMessageGateway::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    const NestedLoopScope loop(caption);
    return QFileDialog::getOpenFileName(owner(), caption, dir, filter);
}

QString WidgetMessageGateway::saveFileName(const QString& caption, const QString& dir, const QString& filter,
                                           Overwrite overwrite)
{
    const NestedLoopScope loop(caption);
    return QFileDialog::getSaveFileName(owner(), caption, dir, filter, nullptr,
                                        overwrite == Overwrite::CallerDecides ? QFileDialog::DontConfirmOverwrite
                                                                              : QFileDialog::Options());
}

std::optional<QString> WidgetMessageGateway::inputText(const QString& caption, const QString& label,
                                                       const QString& text)
{
    bool ok = false;
    const NestedLoopScope loop(label);
    const QString result = QInputDialog::getText(owner(), caption, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return result;
}

std::optional<unsigned> WidgetMessageGateway::colour(const QString& caption, unsigned initial)
{
    const NestedLoopScope loop(caption);
    const QColor c = QColorDialog::getColor(QColor::fromRgba(initial), owner(), caption);
    if (!c.isValid())
        return std::nullopt;
    return c.rgba();
}
