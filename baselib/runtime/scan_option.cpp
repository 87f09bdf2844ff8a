// The scanner of multi-character command-line options.
#include "baselib/runtime/scan_option.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "winlib/getopt.h"

namespace {

// The command's name for reports: argv[0] after its last separator.
const char *commandName(char **argv) {
    const char *cmd = argv && argv[0] ? argv[0] : "";
    for (const char *p = cmd; *p; p++) {
        if (*p == '/' || *p == '\\')
            cmd = p + 1;
    }
    return cmd;
}

void report(char **msgBuf, const char *fmt, const char *cmd, std::string_view opt) {
    char text[QWZ_SCAN_MSG_SIZE];
    int optLen = static_cast<int>(std::min<std::size_t>(opt.size(), QWZ_SCAN_MSG_SIZE));
    // fmt holds "%s" for the command, then "%.*s" for the option.
    std::snprintf(text, sizeof text, fmt, cmd, optLen, opt.data());
    if (msgBuf != nullptr && *msgBuf != nullptr) {
        std::memcpy(*msgBuf, text, std::strlen(text) + 1);
    } else {
        std::fputs(text, stderr);
    }
}

}  // namespace

const char *scanOption(int argc, char **argv, const char *optionList, char **msgBuf) {
    static char found[256];
    static char colon[] = ":";
    if (argv == nullptr || nt::optind < 1 || nt::optind >= argc || argv[nt::optind] == nullptr ||
        argv[nt::optind][0] != '-') {
        return nullptr;
    }
    const char *word = argv[nt::optind];
    if (std::strcmp(word, "--") == 0) {
        nt::optind++;
        return nullptr;
    }
    std::string_view name(word + 1);
    nt::optarg = nullptr;
    const char *cmd = commandName(argv);

    std::string_view rest(optionList ? optionList : "");
    while (!rest.empty()) {
        std::size_t sep = rest.find_first_of("|:");
        if (sep == std::string_view::npos) {
            return colon;  // an entry without a separator ends the search
        }
        std::string_view entry = rest.substr(0, sep);
        bool takesArg = rest[sep] == ':';
        rest.remove_prefix(sep + 1);

        if (entry == name) {
            if (takesArg) {
                if (nt::optind + 1 >= argc || argv[nt::optind + 1] == nullptr) {
                    report(msgBuf, "%s: option requires an argument -- %.*s\n", cmd, name);
                    return colon;
                }
                nt::optarg = argv[nt::optind + 1];
                nt::optind += 2;
            } else {
                nt::optind++;
            }
            std::snprintf(found, sizeof found, "%.*s", static_cast<int>(entry.size()),
                          entry.data());
            return found;
        }
        if (name.substr(0, entry.size()) == entry) {
            if (!takesArg) {
                report(msgBuf, "%s: option cannot have an argument -- %.*s\n", cmd, entry);
                return colon;
            }
            nt::optarg = const_cast<char *>(word + 1 + entry.size());
            nt::optind++;
            std::snprintf(found, 16, "%.*s", static_cast<int>(entry.size()), entry.data());
            return found;
        }
    }
    report(msgBuf, "%s: illegal option -- %.*s\n", cmd, name);
    return colon;
}
