#include "common/CommandLine.h"

#include "common/Globals.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The argument as it can be shown: bytes that are no UTF-8 text as \xNN.
std::string Shown(std::string_view arg)
{
    std::string out;
    qsizetype at = 0;
    while (at < qsizetype(arg.size())) {
        // The longest stretch from here that is text.
        qsizetype end = qsizetype(arg.size());
        while (end > at && !QByteArrayView(arg.data() + at, end - at).isValidUtf8())
            --end;
        out.append(arg.data() + at, std::size_t(end - at));
        if (end < qsizetype(arg.size())) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(static_cast<unsigned char>(arg[std::size_t(end)])));
            out += hex;
            ++end;
        }
        at = end;
    }
    return out;
}

// Writes the answer on the standard output: 0 when all of it got there, else 1 with the reason on the
// standard error (a closed output or a full disk must not pass for an answer given).
int Answer(const QByteArray& text, const char* name)
{
    const bool written = std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) == std::size_t(text.size());
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "%s: cannot write to the standard output\n", name);
    return 1;
}

} // namespace

std::optional<int> AnswerCommandLine(const CommandLine& command, int argc, const char* const* argv)
{
    const auto takesValue = [&](std::string_view option) {
        return std::find(command.valueOptions.begin(), command.valueOptions.end(), option)
            != command.valueOptions.end();
    };
    const auto refuse = [&](const char* what, std::string_view option) {
        std::fprintf(stderr, "%s: %s '%s'\n%s", command.name, what, Shown(option).c_str(), command.usage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Answer(command.usage, command.name);
        if (arg == "--version")
            return Answer(QByteArray(command.name) + ' ' + QString::fromUtf16(AppVersion).toUtf8() + '\n', command.name);
        // Every argument becomes text: a name that is not would name another file or folder.
        if (!QByteArrayView(arg.data(), qsizetype(arg.size())).isValidUtf8())
            return refuse("argument is not UTF-8 text", arg);
        if (arg.size() < 2 || arg[0] != '-')
            continue; // an argument of the command itself ("-" alone names the standard streams)
        const std::string_view option = arg.substr(0, arg.find('='));
        if (!takesValue(option))
            return refuse("unknown option", arg);
        // An empty value is no value: "--appdir=" must not stand for the current folder.
        if (option.size() == arg.size() ? ++i == argc || argv[i][0] == '\0' : option.size() + 1 == arg.size())
            return refuse("missing value of", option);
        if (option.size() == arg.size() && !QByteArrayView(argv[i]).isValidUtf8())
            return refuse("argument is not UTF-8 text", argv[i]);
    }
    return std::nullopt;
}
