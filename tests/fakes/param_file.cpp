// Test tool for the parameters file reader.
#include "tests/fakes/param_file.h"

#include "batchlib/conf/file_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

std::string ParamRead::prefix(int endLine) const {
    return "do_Param: File " + file + " in section Parameters ending at line " +
           std::to_string(endLine) + ": ";
}

std::string ParamRead::expand(const std::string &text, int endLine) const {
    std::string out = text;
    auto put = [&out](const std::string &token, const std::string &with) {
        for (std::size_t at = out.find(token); at != std::string::npos;
             at = out.find(token, at + with.size()))
            out.replace(at, token.size(), with);
    };
    put("{P}", prefix(endLine));
    put("{F}", file);
    put("{L}", std::to_string(endLine));
    return out;
}

bool ParamRead::logged(int level, const std::string &text) const {
    for (const auto &line : log)
        if (line.first == level && line.second == text)
            return true;
    return false;
}

bool ParamRead::nothingRead() const {
    for (const auto &line : log)
        if (line.first == LOG_ERR && line.second.rfind("zjq_readparam:File ", 0) == 0 &&
            line.second.find(": No valid parameters are read") != std::string::npos)
            return true;
    return false;
}

ParamRead readParamFile(const std::string &text) {
    ParamRead r;
    ConfText file(text, "zjq.params");
    r.file = file.path();
    LogCapture capture;
    zjqerrno = 0;
    r.result = zjq_readparam(file.conf());
    r.error = zjqerrno;
    r.rec = r.result != nullptr ? r.result->param : nullptr;
    r.log = LogCapture::lines();
    return r;
}

std::string paramSection(const std::string &body) {
    return "Begin Parameters\n" + body + "End Parameters\n";
}
