// Test tool for the parameters file reader.
#include "tests/fakes/param_file.h"

#include <strings.h>

#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

// The record the reads fill, released before each read.
batchParamRec &driverRecord() {
    static batchParamRec rec{};
    return rec;
}

}  // namespace

std::string ParamRead::prefix(int endLine) const {
    return "do_Param: File " + file + " in section Parameters ending at line " +
           std::to_string(endLine) + ": ";
}

bool ParamRead::logged(int level, const std::string &text) const {
    for (const auto &line : log)
        if (line.first == level && line.second == text)
            return true;
    return false;
}

ParamRead readParamFile(const std::string &text) {
    ParamRead r;
    ConfText file(text, "zjq.params");
    r.file = file.path();
    batchParamRec &rec = driverRecord();
    freeBatchParamRec(&rec);
    initBatchParamRec(&rec);
    r.rec = &rec;
    LogCapture capture;
    zjqerrno = 0;
    for (char *line = file.nextLine(); line != nullptr; line = file.nextLine()) {
        if (strncasecmp(line, "begin", 5) == 0) {
            r.ok = doParamInto(&rec, file.conf(), r.file.c_str(), &file.lineNum);
            break;
        }
    }
    r.error = zjqerrno;
    r.log = LogCapture::lines();
    return r;
}

std::string paramSection(const std::string &body) {
    return "Begin Parameters\n" + body + "End Parameters\n";
}
