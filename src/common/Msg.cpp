#include "common/Msg.h"

#include "common/EndRequest.h"
#include "common/Globals.h"
#include "data/Db.h"

#include <cstdio>

namespace {
MessageGateway* gateway = nullptr;
QString title = QString::fromUtf16(StartupTitle);
} // namespace

namespace Msg {

void InstallGateway(MessageGateway* g) { gateway = g; }

void SetTitle(const QString& t) { title = t; }

QString Title() { return title; }

void info(const QString& text)
{
    CheckNoWriteTransaction(text);
    if (EndRequested())
        return;
    if (gateway)
        gateway->information(title, text);
    else
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
}

static bool ask(const QString& text, const QString& caption, MessageGateway::Buttons buttons,
                MessageGateway::Default answer = MessageGateway::Default::Yes)
{
    CheckNoWriteTransaction(text);
    if (EndRequested() || !gateway)
        return false;
    return gateway->question(caption, text, buttons, answer);
}

bool askOkCancel(const QString& text, const QString& caption)
{
    return ask(text, caption, MessageGateway::Buttons::OkCancel);
}

bool askYesNo(const QString& text, const QString& caption)
{
    return ask(text, caption, MessageGateway::Buttons::YesNo);
}

bool confirmDestructive(const QString& text, const QString& caption)
{
    return ask(text, caption, MessageGateway::Buttons::OkCancel, MessageGateway::Default::No);
}

bool confirmDestructiveYesNo(const QString& text, const QString& caption)
{
    return ask(text, caption, MessageGateway::Buttons::YesNo, MessageGateway::Default::No);
}

QString openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    CheckNoWriteTransaction(caption);
    return EndRequested() || !gateway ? QString() : gateway->openFileName(caption, dir, filter);
}

QString saveFileName(const QString& caption, const QString& dir, const QString& filter,
                     MessageGateway::Overwrite overwrite)
{
    CheckNoWriteTransaction(caption);
    return EndRequested() || !gateway ? QString() : gateway->saveFileName(caption, dir, filter, overwrite);
}

std::optional<QString> inputText(const QString& caption, const QString& label, const QString& text)
{
    CheckNoWriteTransaction(label);
    if (EndRequested() || !gateway)
        return std::nullopt;
    return gateway->inputText(caption, label, text);
}

std::optional<unsigned> colour(const QString& caption, unsigned initial)
{
    CheckNoWriteTransaction(caption);
    if (EndRequested() || !gateway)
        return std::nullopt;
    return gateway->colour(caption, initial);
}

} // namespace Msg
