#pragma once
// The options every command of the program answers before it does anything else (before a display is
// needed, before an app dir or a data file is touched): --help or -h prints the usage on the standard
// output, --version the version, both ending with 0 (1 when the output could not be written); an option
// the command does not know, an option's value that is empty or missing, and an argument that is not
// UTF-8 text print the usage on the standard error and end with 2. Every line is in the language of the
// command's usage.

#include <optional>
#include <string_view>
#include <vector>

struct CommandLine {
    const char* name;  // the command's name, as the version line shows it
    const char* usage; // the whole usage text, ending with a line break
    // The command's own options that take a value, as "--appdir" (also written "--appdir=DIR").
    std::vector<std::string_view> valueOptions;
    // The language of the usage, and so of the refusals: a command whose every other line is Chinese
    // refuses in Chinese too.
    enum class Language { English, Chinese } language = Language::English;
};

// The exit code when the command line has been answered here; nothing when the program goes on.
std::optional<int> AnswerCommandLine(const CommandLine& command, int argc, const char* const* argv);
