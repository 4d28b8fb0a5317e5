/*
 * Hands links, local files and programs to the desktop, or describes them to the hook when one is
 * set. OpenMakerPage passes through OpenInShell's scheme check; OpenOwnFile goes round it, as a
 * file: URL would be refused there.
 */
#include "common/ShellWidget.h"

#include "common/Msg.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {
std::function<void(const QString&)> shellHook;
}

void SetShellHook(std::function<void(const QString&)> hook) { shellHook = std::move(hook); }

void OpenInShell(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s && scheme != u"mailto"_s) {
        Msg::info(u"只能打开以 http、https 或 mailto 开头的地址：%1"_s.arg(url.toString()));
        return;
    }
    // Asked after the scheme check, so a test sees the same refusals as the operator.
    if (shellHook) {
        shellHook(u"open "_s + url.toString());
        return;
    }
    QDesktopServices::openUrl(url);
}

void OpenOwnFile(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (shellHook) {
        shellHook(u"open "_s + url.toString());
        return;
    }
    QDesktopServices::openUrl(url);
}

void OpenMakerPage(const QString& address)
{
    // An empty address has no scheme, so OpenInShell would refuse it with a less helpful message.
    if (address.isEmpty()) {
        Msg::info(u"没有设置发布网站的地址（config.ini 的 [Web] Site）。"_s);
        return;
    }
    OpenInShell(QUrl(address));
}

bool StartFirstProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            continue;
        // The hook gets the name as listed, and only for an installed program.
        if (shellHook) {
            shellHook(u"run "_s + program);
            return true;
        }
        return QProcess::startDetached(path, {});
    }
    return false;
}
