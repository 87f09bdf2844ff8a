// subprobe: submits one job built from a request fixture and reports the
// outcome.  The fixture holds one "name value" line per request member (the
// value with C escapes \n, \t, \\ and \"); repeated askedHost and
// excludeUsrGroup lines build the name lists, "rLimit I V" and "rLimit64 I V"
// set limits, "ext ID VALUE" an extension value and "flags N" the flags of
// zjq_submit.  The report (result, zjqerrno, the reply and what the call left
// in the request) goes to the file named second, else to standard output.
// A "call withretry" line submits through zjq_submit_withretry, "call
// savedreq" through zjq_submitSavedReq.
// An interactive or waiting submission runs in a child process, since an
// accepted one ends its process.  Exit status: 0 when a job ID above 0 came
// back, 1 otherwise, 2 for an unusable fixture or a failed initialisation.
// The retry pauses are recorded in the report (pause=N) instead of slept.
//
// subprobe --scan [--modify] [--restart] [--options N] [--msgbuf] [--pack]
// [--zs-arg] [--cmd NAME] -- WORD...: parses the words as the options of a
// submission command (NAME, vqpost by default) with the submission option
// parser, every option listed and every mask open, and prints the result,
// zjqerrno, the message buffer (with --msgbuf) and the request's members
// that are set.  The library is started with zjq_init as a command starts
// it, so a refused option prints the usage and ends the process; -help and
// -V end it too.  Exit status 0 when the parse returned 0, else 1, 2 for a
// failed initialisation.
//
// subprobe --pack [--result] [--calls N] [--plain-parse] PACKFILE [REPORT]:
// submits the lines of a pack file with zjq_submitPack.  Each line holds the options and
// command of one job, words split at blanks (single or double quotes keep a
// word together); empty lines and lines beginning with "#" are skipped.
// Every line is parsed with the submission option parser (every option
// listed, every mask open) into its own request; a line that does not parse
// goes into the pack line table with the parser's message as its error
// text.  --result asks for the result list instead of the printed lines,
// --calls N submits the same pack N times in this process, and
// --plain-parse parses the lines outside pack-file mode, so that options a
// pack file refuses (-I, -K) reach the call.  The report
// holds per call result=, zjqerrno=, accepted= and refused=, and with
// --result per job code=, jobId=, queue=, text= and item=.  Exit status 0
// when the last call returned 1, 1 otherwise, 2 for an unusable pack file or
// a failed initialisation.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/pack_submit.h"
#include "batchlib/submit/saved_request.h"
#include "batchlib/submit/submit_driver.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/submit_retry.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/master_call.h"
#include "tests/fakes/submit_option_list.h"
#include "winlib/getopt.h"
#include "winlib/qwz_errno.h"

extern char **environ;

namespace {

std::list<std::string> gTexts;  // storage of every text the request points at
std::vector<char *> gHosts, gGroups;
std::vector<int> gPauses;      // the retry pauses, recorded instead of slept
std::string gCall = "submit";  // the submission call: submit, withretry or savedreq

void recordPause(int seconds) {
    gPauses.push_back(seconds);
}

char *keep(const std::string &text) {
    return gTexts.emplace_back(text).data();
}

std::string unescape(const std::string &in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

std::string escape(const char *text) {
    if (text == nullptr)
        return "(null)";
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            out += "\\n";
        else if (*p == '\\')
            out += "\\\\";
        else
            out += *p;
    }
    return out;
}

const struct {
    const char *name;
    char *submitJobReq::*member;
} kTexts[] = {
    {"jobName", &submitJobReq::jobName},
    {"queue", &submitJobReq::queue},
    {"resReq", &submitJobReq::resReq},
    {"hostSpec", &submitJobReq::hostSpec},
    {"dependCond", &submitJobReq::dependCond},
    {"timeEvent", &submitJobReq::timeEvent},
    {"inFile", &submitJobReq::inFile},
    {"outFile", &submitJobReq::outFile},
    {"errFile", &submitJobReq::errFile},
    {"command", &submitJobReq::command},
    {"newCommand", &submitJobReq::newCommand},
    {"chkpntDir", &submitJobReq::chkpntDir},
    {"preExecCmd", &submitJobReq::preExecCmd},
    {"mailUser", &submitJobReq::mailUser},
    {"projectName", &submitJobReq::projectName},
    {"loginShell", &submitJobReq::loginShell},
    {"userGroup", &submitJobReq::userGroup},
    {"exceptList", &submitJobReq::exceptList},
    {"rsvId", &submitJobReq::rsvId},
    {"jobGroup", &submitJobReq::jobGroup},
    {"sla", &submitJobReq::sla},
    {"extsched", &submitJobReq::extsched},
    {"warningAction", &submitJobReq::warningAction},
    {"licenseProject", &submitJobReq::licenseProject},
    {"app", &submitJobReq::app},
    {"spsString", &submitJobReq::spsString},
    {"postExecCmd", &submitJobReq::postExecCmd},
    {"cwd", &submitJobReq::cwd},
    {"requeueEValues", &submitJobReq::requeueEValues},
    {"notifyCmd", &submitJobReq::notifyCmd},
    {"jobDescription", &submitJobReq::jobDescription},
    {"flow_id", &submitJobReq::flow_id},
    {"outdir", &submitJobReq::outdir},
    {"networkReq", &submitJobReq::networkReq},
    {"hostFile", &submitJobReq::hostFile},
    {"subEnvVars", &submitJobReq::subEnvVars},
};

const struct {
    const char *name;
    std::uint32_t submitJobReq::*member;
} kWords[] = {
    {"options", &submitJobReq::options},         {"options2", &submitJobReq::options2},
    {"options3", &submitJobReq::options3},       {"options4", &submitJobReq::options4},
    {"delOptions", &submitJobReq::delOptions},   {"delOptions2", &submitJobReq::delOptions2},
    {"delOptions3", &submitJobReq::delOptions3}, {"delOptions4", &submitJobReq::delOptions4},
};

const struct {
    const char *name;
    std::int32_t submitJobReq::*member;
} kInts[] = {
    {"numProcessors", &submitJobReq::numProcessors},
    {"maxNumProcessors", &submitJobReq::maxNumProcessors},
    {"sigValue", &submitJobReq::sigValue},
    {"userPriority", &submitJobReq::userPriority},
    {"warningTimePeriod", &submitJobReq::warningTimePeriod},
    {"runtimeEstimation", &submitJobReq::runtimeEstimation},
    {"initChkpntPeriod", &submitJobReq::initChkpntPeriod},
    {"migThreshold", &submitJobReq::migThreshold},
};

const struct {
    const char *name;
    std::int64_t submitJobReq::*member;
} kLongs[] = {
    {"beginTime", &submitJobReq::beginTime},
    {"termTime", &submitJobReq::termTime},
    {"chkpntPeriod", &submitJobReq::chkpntPeriod},
};

// One fixture line into the request; false when it names nothing known.
bool applyLine(submitJobReq *req, int *flags, const std::string &name, const std::string &value) {
    for (const auto &row : kTexts)
        if (name == row.name) {
            req->*row.member = keep(unescape(value));
            return true;
        }
    for (const auto &row : kWords)
        if (name == row.name) {
            req->*row.member = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
            return true;
        }
    for (const auto &row : kInts)
        if (name == row.name) {
            req->*row.member = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 0));
            return true;
        }
    for (const auto &row : kLongs)
        if (name == row.name) {
            req->*row.member = std::strtoll(value.c_str(), nullptr, 0);
            return true;
        }
    std::istringstream in(value);
    if (name == "askedHost") {
        gHosts.push_back(keep(unescape(value)));
    } else if (name == "excludeUsrGroup") {
        gGroups.push_back(keep(unescape(value)));
    } else if (name == "rLimit" || name == "rLimit64") {
        int index = -1;
        long long v = 0;
        if (!(in >> index >> v) || index < 0 || index >= ZQV_RLIM_NLIMITS)
            return false;
        if (name == "rLimit")
            req->rLimits[index] = static_cast<std::int32_t>(v);
        else
            req->rLimits64[index] = v;
    } else if (name == "ext") {
        unsigned id = 0;
        std::string text;
        if (!(in >> id))
            return false;
        std::getline(in >> std::ws, text);
        addIdValuePair(&req->submitExt, id, unescape(text).c_str());
    } else if (name == "call") {
        if (value != "submit" && value != "withretry" && value != "savedreq")
            return false;
        gCall = value;
    } else if (name == "flags") {
        *flags = static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
    } else {
        return false;
    }
    return true;
}

void report(FILE *out, std::int64_t result, const submitJobReq &req, const submitJobReply &reply) {
    std::fprintf(out, "result=%lld\nzjqerrno=%d\nqwzerrno=%d\n", static_cast<long long>(result),
                 zjqerrno, qwzerrno);
    std::fprintf(out, "reply.jobId=%lld\nreply.queue=%s\nreply.errorText=%s\nreply.errorItem=%d\n",
                 static_cast<long long>(reply.jobId), escape(reply.queue).c_str(),
                 escape(reply.errorText).c_str(), reply.errorItem);
    std::fprintf(out, "req.options=0x%x\nreq.options2=0x%x\nreq.queue=%s\nreq.projectName=%s\n",
                 req.options, req.options2, escape(req.queue).c_str(),
                 escape(req.projectName).c_str());
    std::fprintf(out, "req.jobName=%s\n", escape(req.jobName).c_str());
    std::fprintf(out, "req.extsched=%s\nreq.ext1062=%s\n", escape(req.extsched).c_str(),
                 escape(findIdValue(req.submitExt, 1062)).c_str());
    for (int p : gPauses) std::fprintf(out, "pause=%d\n", p);
}

// What a parse set in the request, one "name=value" line per member.
void reportScan(const submitJobReq &req) {
    for (const auto &row : kWords)
        if (req.*row.member != 0)
            std::printf("req.%s=0x%x\n", row.name, req.*row.member);
    for (const auto &row : kTexts)
        if (req.*row.member != nullptr)
            std::printf("req.%s=%s\n", row.name, escape(req.*row.member).c_str());
    for (const auto &row : kInts)
        if (req.*row.member != 0)
            std::printf("req.%s=%d\n", row.name, req.*row.member);
    for (const auto &row : kLongs)
        if (req.*row.member != 0)
            std::printf("req.%s=%lld\n", row.name, static_cast<long long>(req.*row.member));
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
        if (req.rLimits[i] != SUB_LIMIT_NOT_SET)
            std::printf("req.rLimits[%d]=%d\n", i, req.rLimits[i]);
        if (req.rLimits64[i] != SUB_LIMIT_NOT_SET)
            std::printf("req.rLimits64[%d]=%lld\n", i, static_cast<long long>(req.rLimits64[i]));
    }
    for (int i = 0; req.submitExt != nullptr && i < req.submitExt->count; i++)
        std::printf("req.ext%u=%s\n", req.submitExt->ids[i],
                    escape(req.submitExt->values[i]).c_str());
}

int scanMain(int argc, char **argv) {
    submitJobReq req;
    initSubmitJobReq(&req);
    bool withBuf = false, zsArg = false;
    std::string cmd = "vqpost";
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i++) {
        const std::string a = argv[i];
        if (a == "--modify")
            req.options |= ZJQ_SUB_MODIFY;
        else if (a == "--restart")
            req.options |= ZJQ_SUB_RESTART;
        else if (a == "--options" && i + 1 < argc)
            req.options |= static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        else if (a == "--msgbuf")
            withBuf = true;
        else if (a == "--pack")
            packMode = 1;
        else if (a == "--zs-arg")
            zsArg = true;
        else if (a == "--cmd" && i + 1 < argc)
            cmd = argv[++i];
        else {
            std::fprintf(stderr, "subprobe: bad scan argument <%s>\n", argv[i]);
            return 2;
        }
    }
    std::vector<char *> words{cmd.data()};
    for (i++; i < argc; i++) words.push_back(argv[i]);
    words.push_back(nullptr);
    if (zjq_init(argv[0]) < 0) {
        std::fprintf(stderr, "subprobe: zjq_init failed, zjqerrno=%d\n", zjqerrno);
        return 2;
    }
    std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
    char *bufPtr = buf.data();
    const std::string spec = submitOptionSpec(zsArg);
    nt::optind = 1;
    const int rc = scanSubmitOptions(static_cast<int>(words.size()) - 1, words.data(), spec.c_str(),
                                     &req, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                                     0xffffffffu, 0xffffffffu, withBuf ? &bufPtr : nullptr);
    std::printf("result=%d\nzjqerrno=%d\n", rc, zjqerrno);
    if (withBuf)
        std::printf("msg=%s\n", escape(buf.data()).c_str());
    reportScan(req);
    std::free(req.resReq);
    std::free(req.exceptList);
    freeIdValueList(&req.submitExt);
    return rc == 0 ? 0 : 1;
}

// Frees the texts the library stored in the request on its own (the
// external check's changes are copies the caller owns): every text member
// that is neither one of the fixture's texts nor inside the environment.
void releaseLibraryTexts(submitJobReq &req) {
    auto ours = [](const char *p) {
        for (const std::string &t : gTexts)
            if (p == t.data())
                return true;
        for (char **e = environ; e != nullptr && *e != nullptr; ++e)
            if (p >= *e && p <= *e + std::strlen(*e))
                return true;
        return false;
    };
    for (const auto &row : kTexts) {
        char *p = req.*row.member;
        if (p != nullptr && !ours(p) && row.member != &submitJobReq::command &&
            row.member != &submitJobReq::newCommand)
            std::free(p);
        req.*row.member = nullptr;
    }
}

// The words of one pack line: blanks separate, quotes group.
std::vector<std::string> packLineWords(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The parser's message without its line ends and final full stop.
std::string packLineMessage(const char *msg) {
    std::string text = msg;
    while (!text.empty() && (text.back() == '\n' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = zjq_errmsg();
    return text;
}

int packMain(int argc, char **argv) {
    bool withResult = false, plainParse = false;
    int calls = 1;
    int i = 2;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i++) {
        if (std::strcmp(argv[i], "--result") == 0)
            withResult = true;
        else if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc)
            calls = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--plain-parse") == 0)
            plainParse = true;
        else {
            std::fprintf(stderr, "subprobe: bad pack argument <%s>\n", argv[i]);
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "subprobe: no pack file\n");
        return 2;
    }
    std::ifstream file(argv[i]);
    if (!file) {
        std::fprintf(stderr, "subprobe: cannot read %s\n", argv[i]);
        return 2;
    }
    const char *reportPath = i + 1 < argc ? argv[i + 1] : nullptr;
    if (zjq_init(argv[0]) < 0) {
        std::fprintf(stderr, "subprobe: zjq_init failed, zjqerrno=%d\n", zjqerrno);
        return 2;
    }
    const std::string spec = submitOptionSpec(false);
    std::list<std::vector<char *>> argvs;  // the parsed words, which requests point into
    std::list<submitJobReq> reqs;
    std::vector<submitJobReq *> list;
    std::vector<int> lineNumbers;
    std::vector<char *> lineErrors;
    std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
    packMode = plainParse ? 0 : 1;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const std::vector<std::string> words = packLineWords(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        std::vector<char *> &av = argvs.emplace_back();
        av.push_back(keep("vqpost"));
        for (const std::string &w : words) av.push_back(keep(w));
        av.push_back(nullptr);
        submitJobReq &req = reqs.emplace_back();
        initSubmitJobReq(&req);
        buf.assign(buf.size(), '\0');
        char *bufPtr = buf.data();
        nt::optind = 1;
        const int rc = scanSubmitOptions(static_cast<int>(av.size()) - 1, av.data(), spec.c_str(),
                                         &req, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                                         0xffffffffu, 0xffffffffu, &bufPtr);
        lineNumbers.push_back(number);
        if (rc != 0) {
            lineErrors.push_back(keep(packLineMessage(buf.data())));
            reqs.pop_back();
            continue;
        }
        std::string command;
        for (int w = nt::optind; w < static_cast<int>(av.size()) - 1; ++w)
            command += (command.empty() ? "" : " ") + std::string(av[static_cast<std::size_t>(w)]);
        req.command = keep(command);
        lineErrors.push_back(nullptr);
        list.push_back(&req);
    }
    packMode = 0;
    lineNumbers.push_back(0);
    lineErrors.push_back(nullptr);
    packLineNumbers = lineNumbers.data();
    packLineErrors = lineErrors.data();
    setRetrySleep_(recordPause);

    FILE *out = reportPath != nullptr ? std::fopen(reportPath, "w") : stdout;
    if (out == nullptr)
        return 2;
    int rc = -1;
    for (int c = 0; c < calls; ++c) {
        packSubmitList pack{static_cast<std::uint32_t>(list.size()), list.data()};
        packSubmitResult result{0, nullptr, nullptr};
        int accepted = 0, refused = 0;
        rc = zjq_submitPack(&pack, withResult ? &result : nullptr, &accepted, &refused);
        std::fprintf(out, "result=%d\nzjqerrno=%d\naccepted=%d\nrefused=%d\n", rc, zjqerrno,
                     accepted, refused);
        for (int j = 0; j < result.count; ++j) {
            const submitJobReply *r = result.replies[j];
            std::fprintf(out, "code=%d\n", result.codes[j]);
            if (r == nullptr) {
                std::fprintf(out, "jobId=-\nqueue=-\ntext=-\nitem=-\n");
                continue;
            }
            std::fprintf(out, "jobId=%lld\nqueue=%s\ntext=%s\nitem=%d\n",
                         static_cast<long long>(r->jobId), escape(r->queue).c_str(),
                         escape(r->errorText).c_str(), r->errorItem);
            std::free(r->queue);
            std::free(r->errorText);
            std::free(result.replies[j]);
        }
        std::free(result.codes);
        std::free(result.replies);
    }
    for (int p : gPauses) std::fprintf(out, "pause=%d\n", p);
    if (out != stdout)
        std::fclose(out);
    packLineNumbers = nullptr;
    packLineErrors = nullptr;
    for (submitJobReq &req : reqs) {
        std::free(req.resReq);
        std::free(req.exceptList);
        freeIdValueList(&req.submitExt);
    }
    return rc == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--scan") == 0)
        return scanMain(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--pack") == 0)
        return packMain(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: subprobe FIXTURE [REPORT] | --scan [FLAGS] -- WORD...\n");
        return 2;
    }
    submitJobReq req;
    initSubmitJobReq(&req);
    int flags = 0;
    std::ifstream fixture(argv[1]);
    if (!fixture) {
        std::fprintf(stderr, "subprobe: cannot read %s\n", argv[1]);
        return 2;
    }
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t sp = line.find(' ');
        const std::string name = line.substr(0, sp);
        const std::string value = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (!applyLine(&req, &flags, name, value)) {
            std::fprintf(stderr, "subprobe: bad fixture line <%s>\n", line.c_str());
            return 2;
        }
    }
    if (!gHosts.empty()) {
        req.numAskedHosts = static_cast<int>(gHosts.size());
        req.askedHosts = gHosts.data();
    }
    if (!gGroups.empty()) {
        req.numExcludeUsrGroups = static_cast<int>(gGroups.size());
        req.excludeUsrGroups = gGroups.data();
    }
    const bool handsOver = ((req.options & ZJQ_SUB_INTERACTIVE) != 0 &&
                            (req.options2 & ZJQ_SUB2_INTERACTIVE_DETACH) == 0) ||
                           (req.options2 & ZJQ_SUB2_BLOCK) != 0;
    pid_t child = 0;
    if (handsOver) {
        std::fflush(nullptr);
        child = fork();
        if (child < 0)
            return 2;
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
        }
    }
    // After the fork: the library's threads (the process manager) belong to
    // the process that submits.
    if (zjq_init(argv[0]) < 0) {
        std::fprintf(stderr, "subprobe: zjq_init failed, zjqerrno=%d\n", zjqerrno);
        return 2;
    }
    setRetrySleep_(recordPause);
    submitJobReply reply{};
    const std::int64_t result = gCall == "withretry"  ? zjq_submit_withretry(&req, &reply, flags)
                                : gCall == "savedreq" ? zjq_submitSavedReq(&req, &reply)
                                                      : zjq_submit(&req, &reply, flags);
    FILE *out = argc > 2 ? std::fopen(argv[2], "w") : stdout;
    if (out == nullptr)
        return 2;
    report(out, result, req, reply);
    if (out != stdout)
        std::fclose(out);
    std::free(reply.errorText);
    releaseLibraryTexts(req);
    freeIdValueList(&req.submitExt);
    return result > 0 ? 0 : 1;
}
