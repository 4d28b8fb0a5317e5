#include "common/Msg.h"

#include "common/EndRequest.h"
#include "common/Globals.h"
#include "data/Db.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
MessageGateway* gateway = nullptr;
QString title = QString::fromUtf16(StartupTitle);
QString lastSaveFolder; // where the last file was saved in this run

// Where a save dialog starts: a proposal with its own existing folder stays as it is; a bare file name
// (or one whose folder is gone) goes into the last folder saved to, else the home folder. Never the
// process's current folder, which depends on how the program was started and which the operator never
// chose.
QString saveDialogStart(const QString& proposed)
{
    const QFileInfo info(proposed);
    if (info.isAbsolute() && (info.isDir() || info.absoluteDir().exists()))
        return proposed;
    const QString folder = QFileInfo(lastSaveFolder).isDir() ? lastSaveFolder : QDir::homePath();
    const QString name = info.isAbsolute() ? info.fileName() : proposed;
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}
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
    if (EndRequested() || !gateway)
        return {};
    const QString chosen = gateway->saveFileName(caption, saveDialogStart(dir), filter, overwrite);
    if (!chosen.isEmpty())
        lastSaveFolder = QFileInfo(chosen).absolutePath();
    return chosen;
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
