// Test tool for the parameters file reader: reads a fixture text as a
// parameters file through zjq_readparam and hands back the record, the lines
// logged and zjqerrno.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct batchParamRec;
struct paramsFileConf;

struct ParamRead {
    paramsFileConf *result = nullptr;  // what zjq_readparam returned
    int error = 0;                     // zjqerrno after the read
    // The record read, null when the read failed; the reader's, valid until
    // the next read.
    batchParamRec *rec = nullptr;
    std::string file;                              // the file name the messages give
    std::vector<std::pair<int, std::string>> log;  // (level, text) in order

    // "do_Param: File <file> in section Parameters ending at line <n>: ".
    std::string prefix(int endLine) const;
    // An expected message: "{P}" becomes prefix(endLine), "{F}" the file
    // name and "{L}" the End line's number.
    std::string expand(const std::string &text, int endLine) const;
    // True when a line of the log equals level and text exactly.
    bool logged(int level, const std::string &text) const;
    // True when zjq_readparam reported that no section was read.
    bool nothingRead() const;
};

// Reads text as a parameters file (named zjq.params in a private directory)
// with zjq_readparam.
ParamRead readParamFile(const std::string &text);

// "Begin Parameters\n" + body + "End Parameters\n".
std::string paramSection(const std::string &body);
