/*
 * Walks the arguments once, left to right: each is matched against the option names, then handed
 * to `words` if it does not look like an option, and otherwise reported as unknown. The first
 * refused or unknown argument stops the walk, so no later argument is taken.
 */
#include "tools/options/ToolOptions.h"

#include <cctype>
#include <cstdio>

namespace {

// Shared by options and words: prints the entry's own refusal text with the refused value and
// gives the bad-option exit code.
int refuse(const ToolOption& option, const std::string& value) {
    std::printf("ERROR: %s: '%s' (see --help)\n", option.refusal.c_str(), value.c_str());
    return 2;
}

}  // namespace

std::optional<int> parseToolOptions(int argc, const char* const* argv, const char* help,
                                    const std::vector<ToolOption>& options, const std::optional<ToolOption>& words) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::puts(help);
            return 0;
        }
        const ToolOption* option = nullptr;
        // The loop does not break, so if two entries share a name the last one is used.
        for (const ToolOption& candidate : options)
            if (candidate.name == arg) option = &candidate;
        // A word that looks like an option but is none ("--bogus", "-x"; "-5" is a number).
        const bool optionLike = arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])) &&
                                arg[1] != '.';
        // An option with nothing after it is reported here, before any value is read past the end
        // of argv.
        if (option && i + 1 >= argc) {
            std::printf("ERROR: option %s needs a value (see --help)\n", arg.c_str());
            return 2;
        }
        if (option) {
            // The ++i consumes the value, so it is not read again as a word. A value is taken as
            // it stands, even one that starts with '-', as in "--out -x".
            const std::string value = argv[++i];
            if (!option->take(value)) return refuse(*option, value);
        } else if (words && !optionLike) {
            if (!words->take(arg)) return refuse(*words, arg);
        } else {
            std::printf("ERROR: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    return std::nullopt;
}
