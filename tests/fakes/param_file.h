// Test tool for the parameters file reader: reads a fixture text as a
// parameters file and hands back the record, the lines logged and zjqerrno.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct batchParamRec;

struct ParamRead {
    bool ok = false;                               // the section (or file) was read
    int error = 0;                                 // zjqerrno after the read
    batchParamRec *rec = nullptr;                  // the record read; valid until the next read
    std::string file;                              // the file name the messages give
    std::vector<std::pair<int, std::string>> log;  // (level, text) in order

    // "do_Param: File <file> in section Parameters ending at line <n>: ".
    std::string prefix(int endLine) const;
    // True when a line of the log equals level and text exactly.
    bool logged(int level, const std::string &text) const;
};

// Reads text as a parameters file: the record is released and given its
// defaults, then the first Parameters section of the text is read.
ParamRead readParamFile(const std::string &text);

// "Begin Parameters\n" + body + "End Parameters\n".
std::string paramSection(const std::string &body);
