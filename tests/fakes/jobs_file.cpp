// Jobs files.  A jobs file holds one block per job, in the order the master
// sends them:
//
//   # exited with code 3
//   job 1237
//   status      EXIT
//   submitTime  1700100180
//   exHosts     hostd
//   exitStatus  0x300
//   command     sleep 10
//
// A block opens with "job <number>" and holds "key value" lines; each key is
// the name of a SampleJob member (fake_jobs.h), and every member a block
// does not name keeps the value of a default SampleJob.  Values by kind:
//   texts (user, queue, command ...)       the rest of the line
//   exHosts                                blank-separated host names
//   whole numbers (submitTime, reason ...) decimal, or hexadecimal after 0x
//   pendReasons, reasonInfo, limits        blank-separated whole numbers
//                                          (limits takes all twelve)
//   reasonEntries                          blank-separated detailed reason
//                                          entries, REASON or REASON@HOST
//   cpuTime, idleFactor                    decimal fractions
//   status                                 PEND PSUSP RUN SSUSP USUSP EXIT DONE
// Blank lines and lines whose first non-blank is '#' are skipped.  Members
// with inner structure (affinity, GPU allocations, usage per host, the
// resources and objects of reason entries, processes, the host file) are not
// written here.  An
// unknown key, a missing or unreadable value, a key named twice in a block,
// a key before the first job line or two blocks of one job ID fail with the
// file and line, so that a typo cannot silently leave a default.
#include "tests/fakes/jobs_file.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <variant>

#include "batchlib/records/job_info.h"
#include "batchlib/records/submit_job_req.h"

namespace fakes {

namespace {

// An int member read as a state word.
struct StatusMember {
    int SampleJob::*member;
};

using Member = std::variant<std::string SampleJob::*, std::vector<std::string> SampleJob::*,
                            int SampleJob::*, std::int64_t SampleJob::*, float SampleJob::*,
                            std::vector<int> SampleJob::*, std::vector<std::int64_t> SampleJob::*,
                            std::vector<SampleJob::ReasonEntry> SampleJob::*, StatusMember>;

struct Key {
    const char *name;
    Member member;
};

const Key kKeys[] = {
    {"arrayIndex", &SampleJob::arrayIndex},
    {"user", &SampleJob::user},
    {"status", StatusMember{&SampleJob::status}},
    {"queue", &SampleJob::queue},
    {"fromHost", &SampleJob::fromHost},
    {"exHosts", &SampleJob::exHosts},
    {"jobName", &SampleJob::jobName},
    {"command", &SampleJob::command},
    {"project", &SampleJob::project},
    {"jobGroup", &SampleJob::jobGroup},
    {"app", &SampleJob::app},
    {"serviceClass", &SampleJob::serviceClass},
    {"licenseProject", &SampleJob::licenseProject},
    {"jobDescription", &SampleJob::jobDescription},
    {"submitTime", &SampleJob::submitTime},
    {"startTime", &SampleJob::startTime},
    {"endTime", &SampleJob::endTime},
    {"pendReasons", &SampleJob::pendReasons},
    {"reason", &SampleJob::reason},
    {"subreasons", &SampleJob::subreasons},
    {"exitStatus", &SampleJob::exitStatus},
    {"cpuTime", &SampleJob::cpuTime},
    {"jobPid", &SampleJob::jobPid},
    {"additionalInfo", &SampleJob::additionalInfo},
    {"cwd", &SampleJob::cwd},
    {"reasonInfo", &SampleJob::reasonInfo},
    {"reasonEntries", &SampleJob::reasonEntries},
    {"candidateEntries", &SampleJob::candidateEntries},
    {"mainReason", &SampleJob::mainReason},
    {"numProcessors", &SampleJob::numProcessors},
    {"limits", &SampleJob::limits},
    {"submitOptions", &SampleJob::submitOptions},
    {"fwdCluster", &SampleJob::fwdCluster},
    {"fwdJobId", &SampleJob::fwdJobId},
    {"forwardTime", &SampleJob::forwardTime},
    {"pendState", &SampleJob::pendState},
    {"usageMem", &SampleJob::usageMem},
    {"usageSwap", &SampleJob::usageSwap},
    {"usageUtime", &SampleJob::usageUtime},
    {"usageStime", &SampleJob::usageStime},
    {"threads", &SampleJob::threads},
    {"rusageTime", &SampleJob::rusageTime},
    {"idleFactor", &SampleJob::idleFactor},
    {"maxMem", &SampleJob::maxMem},
    {"avgMem", &SampleJob::avgMem},
};

const Key *findKey(std::string_view name) {
    for (const Key &k : kKeys) {
        if (name == k.name)
            return &k;
    }
    return nullptr;
}

const struct {
    const char *word;
    int status;
} kStates[] = {
    {"PEND", JOB_STAT_PEND},   {"PSUSP", JOB_STAT_PSUSP}, {"RUN", JOB_STAT_RUN},
    {"SSUSP", JOB_STAT_SSUSP}, {"USUSP", JOB_STAT_USUSP}, {"EXIT", JOB_STAT_EXIT},
    {"DONE", JOB_STAT_DONE},
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> wordsOf(std::string_view s) {
    std::vector<std::string_view> words;
    while (!(s = trimmed(s)).empty()) {
        std::size_t end = 0;
        while (end < s.size() && !isBlank(s[end])) end++;
        words.push_back(s.substr(0, end));
        s.remove_prefix(end);
    }
    return words;
}

// A whole number filling the whole word: decimal (with an optional '-') or
// hexadecimal after 0x.
template <class T>
bool readNumber(std::string_view word, T *out) {
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    const char *end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, *out, base);
    return !word.empty() && ec == std::errc() && at == end;
}

bool readNumber(std::string_view word, float *out) {
    const char *end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, *out);
    return !word.empty() && ec == std::errc() && at == end;
}

template <class T>
bool readNumbers(std::string_view value, std::vector<T> *out) {
    std::vector<T> numbers;
    for (std::string_view w : wordsOf(value)) {
        if (!readNumber(w, &numbers.emplace_back()))
            return false;
    }
    *out = std::move(numbers);
    return true;
}

// Detailed reason entries, each REASON or REASON@HOST.
bool readReasonEntries(std::string_view value, std::vector<SampleJob::ReasonEntry> *out) {
    std::vector<SampleJob::ReasonEntry> entries;
    for (std::string_view w : wordsOf(value)) {
        SampleJob::ReasonEntry &e = entries.emplace_back();
        const std::size_t at = w.find('@');
        if (at != std::string_view::npos) {
            e.host = w.substr(at + 1);
            w = w.substr(0, at);
            if (e.host.empty())
                return false;
        }
        if (!readNumber(w, &e.reason))
            return false;
    }
    *out = std::move(entries);
    return true;
}

// Sets the member from the value text; "" when it reads, else what is wrong.
std::string setMember(SampleJob &job, const Member &member, std::string_view value) {
    const std::string bad = "bad value '" + std::string(value) + "'";
    return std::visit(
        [&](auto m) -> std::string {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, StatusMember>) {
                for (const auto &s : kStates) {
                    if (value == s.word) {
                        job.*m.member = s.status;
                        return "";
                    }
                }
                return bad + ", not a state word";
            } else {
                auto &field = job.*m;
                using F = std::remove_reference_t<decltype(field)>;
                if constexpr (std::is_same_v<F, std::string>) {
                    field = value;
                    return "";
                } else if constexpr (std::is_same_v<F, std::vector<std::string>>) {
                    field.clear();
                    for (std::string_view w : wordsOf(value)) field.emplace_back(w);
                    return "";
                } else if constexpr (std::is_arithmetic_v<F>) {
                    return readNumber(value, &field) ? "" : bad;
                } else if constexpr (std::is_same_v<F, std::vector<SampleJob::ReasonEntry>>) {
                    return readReasonEntries(value, &field) ? "" : bad;
                } else {
                    return readNumbers(value, &field) ? "" : bad;
                }
            }
        },
        member);
}

}  // namespace

bool parseJobsText(const std::string &text, const std::string &name, std::vector<SampleJob> *jobs,
                   std::string *error) {
    std::vector<SampleJob> parsed;
    std::vector<int> jobLines;         // line of each block's job line
    std::set<std::string_view> named;  // keys of the current block
    std::istringstream in(text);
    int number = 0;
    auto fail = [&](int at, const std::string &what) {
        *error = name + ":" + std::to_string(at) + ": " + what;
        return false;
    };
    for (std::string line; std::getline(in, line);) {
        number++;
        const std::string_view s = trimmed(line);
        if (s.empty() || s.front() == '#')
            continue;
        std::size_t keyEnd = 0;
        while (keyEnd < s.size() && !isBlank(s[keyEnd])) keyEnd++;
        const std::string_view key = s.substr(0, keyEnd);
        const std::string_view value = trimmed(s.substr(keyEnd));
        if (key == "job") {
            SampleJob job;
            if (!readNumber(value, &job.jobNumber) || job.jobNumber <= 0)
                return fail(number, "bad job number '" + std::string(value) + "'");
            parsed.push_back(job);
            jobLines.push_back(number);
            named.clear();
            continue;
        }
        const Key *k = findKey(key);
        if (k == nullptr)
            return fail(number, "unknown key '" + std::string(key) + "'");
        if (parsed.empty())
            return fail(number, "'" + std::string(key) + "' before the first job line");
        if (value.empty())
            return fail(number, "'" + std::string(key) + "' needs a value");
        if (!named.insert(k->name).second)
            return fail(number, "'" + std::string(key) + "' named twice in one job");
        const std::string wrong = setMember(parsed.back(), k->member, value);
        if (!wrong.empty())
            return fail(number, wrong + " for '" + std::string(key) + "'");
        // The record carries the limits only when all of them are given.
        const std::size_t limits = parsed.back().limits.size();
        if (key == "limits" && limits != static_cast<std::size_t>(ZQV_RLIM_NLIMITS))
            return fail(number, "'limits' takes " + std::to_string(ZQV_RLIM_NLIMITS) +
                                    " values, not " + std::to_string(limits));
    }
    std::map<std::int64_t, int> seen;  // job ID: its block's line
    for (std::size_t i = 0; i < parsed.size(); i++) {
        const auto [at, fresh] = seen.emplace(parsed[i].jobId(), jobLines[i]);
        if (!fresh)
            return fail(jobLines[i], "job " + std::to_string(parsed[i].jobNumber) +
                                         " again (first at line " + std::to_string(at->second) +
                                         ")");
    }
    *jobs = std::move(parsed);
    return true;
}

bool readJobsFile(const std::string &path, std::vector<SampleJob> *jobs, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseJobsText(text.str(), path, jobs, error);
}

}  // namespace fakes
