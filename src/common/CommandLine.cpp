#include "common/CommandLine.h"

#include "common/Globals.h"

#include <QString>
#include <algorithm>
#include <cstdio>

std::optional<int> AnswerCommandLine(const CommandLine& command, int argc, const char* const* argv)
{
    const auto takesValue = [&](std::string_view option) {
        return std::find(command.valueOptions.begin(), command.valueOptions.end(), option)
            != command.valueOptions.end();
    };
    const auto refuse = [&](const char* what, std::string_view option) {
        std::fprintf(stderr, "%s: %s '%.*s'\n%s", command.name, what, int(option.size()), option.data(),
                     command.usage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(command.usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", command.name, qUtf8Printable(QString::fromUtf16(AppVersion)));
            return 0;
        }
        if (arg.size() < 2 || arg[0] != '-')
            continue; // an argument of the command itself ("-" alone names the standard streams)
        const std::string_view option = arg.substr(0, arg.find('='));
        if (!takesValue(option))
            return refuse("unknown option", arg);
        if (option.size() == arg.size() && ++i == argc)
            return refuse("missing value of", arg);
    }
    return std::nullopt;
}
