#include "app/ProgramUi.h"
#include "common/CommandLine.h"
#include "common/Msg.h"
#include "common/WidgetMsg.h"
#include "customers/SecretStore.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    const CommandLine commandLine{"quorvel",
                                  "usage: quorvel [--appdir DIR]\n"
                                  "Keeps the books of a small mail-order shop (a desktop program).\n"
                                  "  --appdir DIR  the app dir (settings and books); else $QUORVEL_APPDIR,\n"
                                  "                the program's own folder when it holds config.ini,\n"
                                  "                or ~/.local/share/Quorvel\n"
                                  "  -h, --help    show this help and end\n"
                                  "  --version     show the version and end\n",
                                  {"--appdir"}};
    if (const auto answered = AnswerCommandLine(commandLine, argc, argv))
        return *answered;
    // Without a display Qt would abort with a terse message; say plainly what is missing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "Quorvel needs a graphical display, but none was found (DISPLAY is not set).\n"
                             "Start it on a desktop, or under xvfb-run.\n");
        return 1;
    }
    QApplication app(argc, argv);
    // The desktop finds the program's entry and icon under this name (Wayland has no window class).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    WidgetMessageGateway gateway;
    Msg::InstallGateway(&gateway);
    // Service passwords go to the desktop's keyring in the program (tests keep them in memory).
    KeyringSecretStore keyring;
    InstallSecretStore(&keyring);
    const int code = RunProgram(app);
    InstallSecretStore(nullptr);
    Msg::InstallGateway(nullptr);
    return code;
}
