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

// What a refusal says, in either language.
struct Words {
    const char* english;
    const char* chinese;
};
constexpr Words UnknownOption{"unknown option", "未知的选项"};
constexpr Words MissingValue{"missing value of", "选项缺少值"};
constexpr Words NotText{"argument is not UTF-8 text", "参数不是 UTF-8 文本"};

bool InChinese(const CommandLine& command)
{
    return command.language == CommandLine::Language::Chinese;
}

// Writes the answer on the standard output: 0 when all of it got there, else 1 with the reason on the
// standard error (a closed output or a full disk must not pass for an answer given).
int Answer(const QByteArray& text, const CommandLine& command)
{
    const bool written = std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) == std::size_t(text.size());
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout))
        return 0;
    if (InChinese(command))
        std::fputs("无法写入标准输出。\n", stderr);
    else
        std::fprintf(stderr, "%s: cannot write to the standard output\n", command.name);
    return 1;
}

} // namespace

std::optional<int> AnswerCommandLine(const CommandLine& command, int argc, const char* const* argv)
{
    const auto takesValue = [&](std::string_view option) {
        return std::find(command.valueOptions.begin(), command.valueOptions.end(), option)
            != command.valueOptions.end();
    };
    const auto refuse = [&](const Words& what, std::string_view option) {
        if (InChinese(command))
            std::fprintf(stderr, "%s：%s\n%s", what.chinese, Shown(option).c_str(), command.usage);
        else
            std::fprintf(stderr, "%s: %s '%s'\n%s", command.name, what.english, Shown(option).c_str(), command.usage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Answer(command.usage, command);
        if (arg == "--version")
            return Answer(QByteArray(command.name) + ' ' + QString::fromUtf16(AppVersion).toUtf8() + '\n', command);
        // Every argument becomes text: a name that is not would name another file or folder.
        if (!QByteArrayView(arg.data(), qsizetype(arg.size())).isValidUtf8())
            return refuse(NotText, arg);
        if (arg.size() < 2 || arg[0] != '-')
            continue; // an argument of the command itself ("-" alone names the standard streams)
        const std::string_view option = arg.substr(0, arg.find('='));
        if (!takesValue(option))
            return refuse(UnknownOption, arg);
        // An empty value is no value: "--appdir=" must not stand for the current folder.
        if (option.size() == arg.size() ? ++i == argc || argv[i][0] == '\0' : option.size() + 1 == arg.size())
            return refuse(MissingValue, option);
        if (option.size() == arg.size() && !QByteArrayView(argv[i]).isValidUtf8())
            return refuse(NotText, argv[i]);
    }
    return std::nullopt;
}
