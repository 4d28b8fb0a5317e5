#pragma once
// The message gateway of the running program: Qt's message boxes and dialogs, with the system's button
// texts.

#include "common/Msg.h"

class WidgetMessageGateway final : public MessageGateway {
public:
    void information(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text, Buttons buttons, Default answer) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter,
                         Overwrite overwrite) override;
    std::optional<QString> inputText(const QString& caption, const QString& label,
                                     const QString& text) override;
    std::optional<unsigned> colour(const QString& caption, unsigned initial) override;
};
