// Reader of the MapReduce progress texts that tools post to a job.
#include "cmd/vqshow/output/mr_progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr size_t MAX_TOKEN_PART = 111;

// The counter keys of a progress record and where each is stored.
struct counterKey {
    const char *key;
    int mrProgressRec::*member;
    bool percent;  // read with "%d%%"
};

const counterKey kCounterKeys[] = {
    {"PEND", &mrProgressRec::PEND, false},
    {"RUN", &mrProgressRec::RUN, false},
    {"DONE", &mrProgressRec::DONE, false},
    {"ERROR", &mrProgressRec::ERROR, false},
    {"MAPPEND", &mrProgressRec::MAPPEND, false},
    {"MAPRUN", &mrProgressRec::MAPRUN, false},
    {"MAPDONE", &mrProgressRec::MAPDONE, false},
    {"MAPERROR", &mrProgressRec::MAPERROR, false},
    {"MAPCANCEL", &mrProgressRec::MAPCANCEL, false},
    {"REDUCEPEND", &mrProgressRec::REDUCEPEND, false},
    {"REDUCERUN", &mrProgressRec::REDUCERUN, false},
    {"REDUCEDONE", &mrProgressRec::REDUCEDONE, false},
    {"REDUCEERROR", &mrProgressRec::REDUCEERROR, false},
    {"REDUCECANCEL", &mrProgressRec::REDUCECANCEL, false},
    {"MAPPROGRESS", &mrProgressRec::MAPPROGRESS, true},
    {"REDUCEPROGRESS", &mrProgressRec::REDUCEPROGRESS, true},
};

const counterKey *findCounterKey(std::string_view key) {
    for (const auto &row : kCounterKeys)
        if (key == row.key)
            return &row;
    return nullptr;
}

// Applies one KEY=VALUE token; -1 for MSGDONE, else 0.
int readToken(const char *token, mrProgressRec *rec) {
    const std::string_view text(token);
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return 0;
    const std::string_view key = text.substr(0, eq);
    std::string_view value = text.substr(eq + 1);
    value = value.substr(0, value.find_first_of(" \t\n\r\f\v"));
    if (key.size() > MAX_TOKEN_PART || value.size() > MAX_TOKEN_PART)
        return 0;
    if (key == "MSGDONE")
        return -1;
    if (key == "ID") {
        char *copy = strndup(value.data(), value.size());
        if (copy != nullptr) {
            std::free(rec->ID);
            rec->ID = copy;
        }
        return 0;
    }
    if (const counterKey *row = findCounterKey(key)) {
        const std::string number(value);
        int n = 0;
        if (row->percent) {
            if (std::sscanf(number.c_str(), "%d%%", &n) == 1)
                rec->*row->member = n;
        } else {
            rec->*row->member = std::atoi(number.c_str());
        }
    }
    return 0;
}

}  // namespace

int parseMrProgressText(char *text, mrProgressRec *rec) {
    if (text == nullptr || rec == nullptr)
        return 0;
    char *token = text;
    while (*token != '\0') {
        char *blank = std::strchr(token + 1, ' ');
        if (blank != nullptr)
            *blank = '\0';
        // The last token, with no blank after it, is read as well.
        if (readToken(token, rec) != 0)
            return -1;
        if (blank == nullptr)
            break;
        token = blank + 1;
    }
    return 0;
}
