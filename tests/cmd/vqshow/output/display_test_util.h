// Small helpers of the display tests: batch parameters and display options
// set for one test, and name arrays the test owns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/display_options.h"

// What fn writes to standard output.
template <class Fn>
std::string capture(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// The clock of the display tests: 2026-12-15 10:00:00 UTC, a Tuesday.
inline constexpr std::int64_t T0 = 1797328800;

// Sets (or with null clears) one batch parameter.
inline void setParam(int row, const char *value) {
    std::free(batchParams[row].value);
    batchParams[row].value = value != nullptr ? strdup(value) : nullptr;
}

// Sets one member of the display options the printers read.
template <typename T, typename V>
void setDisplay(T DisplayOptions::*member, V value) {
    DisplayOptions options = displayOptions();
    options.*member = static_cast<T>(value);
    setDisplayOptions(options);
}

// Names the test owns, as a char ** array.
struct names {
    std::vector<std::string> text;
    std::vector<char *> ptr;
    names(std::initializer_list<const char *> list) {
        for (const char *s : list) text.emplace_back(s);
        for (auto &s : text) ptr.push_back(s.data());
    }
    char **data() { return ptr.data(); }
    int size() const { return static_cast<int>(ptr.size()); }
};
