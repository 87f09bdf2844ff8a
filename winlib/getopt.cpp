// The single-letter option scanner of the command-line programs.
#include "winlib/getopt.h"

#include <cstdio>
#include <cstring>

namespace nt {

int optind = 1;
int opterr = 1;
int optopt = 0;
char *optarg = nullptr;

}  // namespace nt

namespace {

char emptyText[1] = "";

// The scanner's own state; the public variables are copies of it.
char *scanPos = emptyText;  // inside the argument being scanned
int nextIndex = 1;
int printErrors = 1;
int lastLetter = 0;
char *lastArg = nullptr;

int publish(int result) {
    nt::optind = nextIndex;
    nt::opterr = printErrors;
    nt::optopt = lastLetter;
    nt::optarg = lastArg;
    return result;
}

// The program name of the messages: the first word after its last '/'.
const char *programName(int argc, char *const argv[]) {
    if (argc < 1 || argv[0] == nullptr)
        return "";
    const char *slash = std::strrchr(argv[0], '/');
    return slash != nullptr ? slash + 1 : argv[0];
}

}  // namespace

int nt::getopt(int argc, char *const argv[], const char *optstring) {
    if (*scanPos == '\0') {
        if (nextIndex >= argc || argv[nextIndex] == nullptr || argv[nextIndex][0] != '-') {
            scanPos = emptyText;
            return publish(-1);
        }
        char *word = argv[nextIndex];
        if (word[1] == '-') {
            ++nextIndex;
            scanPos = emptyText;
            return publish(-1);
        }
        // A lone '-' leaves the position on the dash itself.
        scanPos = word[1] != '\0' ? word + 1 : word;
    }

    lastLetter = static_cast<unsigned char>(*scanPos++);
    const char *spec =
        lastLetter == ':' || optstring == nullptr ? nullptr : std::strchr(optstring, lastLetter);
    if (spec == nullptr) {
        if (lastLetter == '-')
            return publish(-1);
        if (*scanPos == '\0')
            ++nextIndex;
        if (printErrors)
            std::fprintf(stderr, "%s: illegal option -- %c\n", programName(argc, argv), lastLetter);
        return publish('?');
    }

    if (spec[1] == ':' && spec[2] != ':') {
        if (*scanPos != '\0') {
            lastArg = scanPos;
        } else {
            ++nextIndex;
            if (nextIndex >= argc) {
                scanPos = emptyText;
                if (printErrors)
                    std::fprintf(stderr, "%s: option requires an argument -- %c\n",
                                 programName(argc, argv), lastLetter);
                return publish('?');
            }
            lastArg = argv[nextIndex];
        }
        scanPos = emptyText;
        ++nextIndex;
    } else if (spec[1] == ':') {
        lastArg = *scanPos != '\0' ? scanPos : nullptr;
        scanPos = emptyText;
        ++nextIndex;
    } else {
        lastArg = nullptr;
        if (*scanPos == '\0')
            ++nextIndex;
    }
    return publish(lastLetter);
}

char *ungetOptArg() {
    --nextIndex;
    if (lastArg != nullptr)
        scanPos = lastArg;
    return lastArg;
}
