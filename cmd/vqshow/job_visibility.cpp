// The visibility rule of vqshow's job records.
#include "cmd/vqshow/job_visibility.h"

#include <cstring>
#include <string_view>

int isJobVisible(const RunOptions &opts, const char *jobUser) {
    const char *users = opts.secureJobInfoUsers;
    if (users == nullptr || users[0] == '\0')
        return 1;
    if (jobUser != nullptr && std::strcmp(opts.callerUserName, jobUser) == 0)
        return 1;
    // Whole names only: a caller whose name is part of a listed name is
    // not that user.
    std::string_view rest(users);
    const std::string_view caller(opts.callerUserName);
    constexpr std::string_view seps = " \t,";
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(seps);
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(seps);
        std::string_view word = rest.substr(0, end);
        if (word == caller)
            return 1;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return 0;
}
