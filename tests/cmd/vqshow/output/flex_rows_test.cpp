// Tests of the custom-column rows and JSON records: header row, cells,
// separators, the value buffer, formatter failures and the json-c records.
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/printer_state.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/vqshow/output/flex_fields.h"
#include "cmd/vqshow/output/flex_format.h"

namespace {

// The small record the test columns show.
struct Row {
    const char *jobid;
    const char *stat;
    const char *user;
    const char *mem;
};

int copyOut(const char *text, char *buf, int size) {
    const int len = static_cast<int>(std::strlen(text));
    std::snprintf(buf, static_cast<size_t>(size), "%s", text);
    return len < size ? len : len + 1;
}

void rowsNoKeys(int *) {}
int jobidValue(const void *o, const flexOutputColumn *, char *b, int s) {
    return copyOut(static_cast<const Row *>(o)->jobid, b, s);
}
int statValue(const void *o, const flexOutputColumn *, char *b, int s) {
    return copyOut(static_cast<const Row *>(o)->stat, b, s);
}
int userValue(const void *o, const flexOutputColumn *, char *b, int s) {
    return copyOut(static_cast<const Row *>(o)->user, b, s);
}
int memValue(const void *o, const flexOutputColumn *, char *b, int s) {
    return copyOut(static_cast<const Row *>(o)->mem, b, s);
}
// Fails on a record whose stat is "BAD".
int failingValue(const void *o, const flexOutputColumn *, char *b, int s) {
    if (std::strcmp(static_cast<const Row *>(o)->stat, "BAD") == 0) {
        std::snprintf(b, static_cast<size_t>(s), "no such state");
        return -1;
    }
    return copyOut("ok", b, s);
}

// A 5000-character value, and the buffer sizes every call was given.
std::vector<int> bigSizes;
int bigValue(const void *, const flexOutputColumn *, char *b, int s) {
    bigSizes.push_back(s);
    return copyOut(std::string(5000, 'x').c_str(), b, s);
}
std::vector<int> afterBigSizes;
int afterBigValue(const void *, const flexOutputColumn *, char *b, int s) {
    afterBigSizes.push_back(s);
    return copyOut("tail", b, s);
}
// Always asks for more room than it is given.
int greedyValue(const void *, const flexOutputColumn *, char *b, int s) {
    b[0] = '\0';
    return s + 1;
}
int hrusageValue(const void *, const flexOutputColumn *, char *b, int s) {
    printerState().flexRows.hrusageArray = json_object_new_array();
    json_object_array_add(printerState().flexRows.hrusageArray, json_object_new_string("hostA"));
    return copyOut("hostA", b, s);
}
// The name, width and alignment of the column it is asked for.
int columnValue(const void *, const flexOutputColumn *column, char *b, int s) {
    return copyOut((std::string(column->name) + "/" + std::to_string(column->width) + "/" +
                    std::to_string(column->alignment))
                       .c_str(),
                   b, s);
}
void bracketPrinter(const char *value, const flexOutputColumn *) {
    std::printf("[%s]", value);
}

// The stat text as the record holds it, for the printers to copy.
const char *heldStat(const void *o, std::size_t *n) {
    const char *text = static_cast<const Row *>(o)->stat;
    *n = std::strlen(text);
    return text;
}
// The job ID as held, except for bob's records, whose text only the
// formatter gives.
const char *heldJobidUnlessBob(const void *o, std::size_t *n) {
    const Row *row = static_cast<const Row *>(o);
    if (std::strcmp(row->user, "bob") == 0)
        return nullptr;
    *n = std::strlen(row->jobid);
    return row->jobid;
}

// A held text of 5000 characters.
const char *heldBig(const void *, std::size_t *n) {
    static const std::string big(5000, 'x');
    *n = big.size();
    return big.c_str();
}

// The job ID written into the row while it fits the room, except for bob's
// records, whose text only the formatter gives.
std::size_t rowJobidUnlessBob(const void *o, char *out) {
    const Row *row = static_cast<const Row *>(o);
    const std::size_t n = std::strlen(row->jobid);
    if (std::strcmp(row->user, "bob") == 0 || n > FLEX_ROW_TEXT_ROOM)
        return FLEX_NO_ROW_TEXT;
    std::memcpy(out, row->jobid, n);
    return n;
}

flexOutputField testFields[] = {
    {0, rowsNoKeys, jobidValue, nullptr, 7, {"jobid"}},
    {1, rowsNoKeys, statValue, nullptr, 5, {"stat"}},
    {2, rowsNoKeys, userValue, nullptr, 7, {"user"}},
    {3, rowsNoKeys, memValue, nullptr, 10, {"mem"}},
    {4, rowsNoKeys, failingValue, nullptr, 4, {"bad"}},
    {5, rowsNoKeys, bigValue, nullptr, 4, {"big"}},
    {6, rowsNoKeys, afterBigValue, nullptr, 4, {"after"}},
    {7, rowsNoKeys, greedyValue, nullptr, 4, {"greedy"}},
    {8, rowsNoKeys, hrusageValue, nullptr, 4, {"hrusage"}},
    {9, rowsNoKeys, jobidValue, bracketPrinter, 4, {"job_name"}},
    {10,
     rowsNoKeys,
     statValue,
     nullptr,
     4,
     {"state", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "St"}},
    {11, rowsNoKeys, columnValue, nullptr, 4, {"where"}},
    {12, rowsNoKeys, statValue, nullptr, 4, {"a/b"}},
    // Twins of stat and of a job name column whose texts are also held.
    {13, rowsNoKeys, statValue, nullptr, 5, {"held"}, false, heldStat},
    {14, rowsNoKeys, jobidValue, prtJobNameValue, 4, {"heldname"}, false, heldJobidUnlessBob},
    {15, rowsNoKeys, jobidValue, prtJobNameValue, 4, {"plainname"}},
    {16, rowsNoKeys, bigValue, nullptr, 4, {"heldbig"}, false, heldBig},
    // Twins of the job ID and of a job name column whose texts are also
    // written straight into the row.
    {17, rowsNoKeys, jobidValue, nullptr, 5, {"rowtext"}, true, nullptr, rowJobidUnlessBob},
    {18, rowsNoKeys, jobidValue, prtJobNameValue, 4, {"rowname"}, true, nullptr, rowJobidUnlessBob},
};

const Row job1{"101", "RUN", "alice", "12 G"};
const Row job2{"102", "PEND", "bob", ""};
const Row badJob{"103", "BAD", "carol", "1 K"};

class FlexRows : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(registerFlexFields(testFields, sizeof testFields / sizeof testFields[0]), 0);
    }
    void parse(const char *format, int noHeader = 0) {
        count = parseFlexibleFormat(format, noHeader, &set);
        cols = set.data();
        ASSERT_GT(count, 0) << format;
    }
    // Prints the rows and returns stdout; stderr goes to err.
    std::string rows(const std::vector<const Row *> &jobs) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (const Row *job : jobs) display_flexibleOutput(job, cols, count);
        std::fflush(stdout);
        err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    flexColumnSet set;
    const flexOutputColumn *cols = nullptr;
    int count = 0;
    std::string err;
};

TEST_F(FlexRows, HeaderOnceThenOneSeparatedRowPerJob) {
    parse("jobid stat user:-10 mem:12:G delimiter='^'");
    EXPECT_EQ(rows({&job1, &job2, &job1}),
              "JOBID^STAT^      USER^MEM         \n"
              "101^RUN^     alice^12 G        \n"
              "102^PEND^       bob^     -      \n"
              "101^RUN^     alice^12 G        \n");
    EXPECT_EQ(err, "");
    // Later rows of the process never repeat the header.
    EXPECT_EQ(rows({&job2}), "102^PEND^       bob^     -      \n");
}

TEST_F(FlexRows, NoHeaderAndNoRows) {
    parse("jobid stat", 1);
    EXPECT_EQ(rows({}), "");
    EXPECT_EQ(rows({&job1}), "101 RUN\n");
    testing::internal::CaptureStdout();
    display_flexibleOutput(nullptr, cols, count);
    display_flexibleOutput(&job1, cols, 0);
    display_flexibleOutput(&job1, nullptr, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(FlexRows, FormattersSeeTheColumnTheyPrint) {
    parse("where:-9 WHERE where:", 1);
    EXPECT_EQ(rows({&job1}), "where/9/2 WHERE/0/0 wher\n");
}

// The value the cell tests' field gives.
const char *cellText = "";
int cellTextValue(const void *, const flexOutputColumn *, char *b, int s) {
    return copyOut(cellText, b, s);
}
const flexOutputField cellField{0, rowsNoKeys, cellTextValue, nullptr, 4, {"cell"}};

// The cell of one column as prtColumnValue writes it and as a row whose
// value is written straight into it shows it.
std::vector<std::string> cellBothWays(const char *value, const flexOutputColumn &col) {
    testing::internal::CaptureStdout();
    prtColumnValue(value, &col);
    std::fflush(stdout);
    const std::string alone = testing::internal::GetCapturedStdout();
    flexOutputColumn rowCol = col;
    rowCol.field = &cellField;
    cellText = value;
    static const int record = 0;
    testing::internal::CaptureStdout();
    display_flexibleOutput(&record, &rowCol, 1);
    std::fflush(stdout);
    std::string row = testing::internal::GetCapturedStdout();
    if (!row.empty() && row.back() == '\n')
        row.pop_back();
    return {alone, row};
}

TEST(FlexCells, WidthAlignmentCutAndFill) {
    struct Case {
        const char *value;
        int width;
        int alignment;
        const char *cell;
    };
    const Case cases[] = {
        {"abcdefghij", 4, FLEX_ALIGN_LEFT, "abcd"},
        {"abcdefghij", 4, FLEX_ALIGN_RIGHT, "abcd"},
        {"abcdefghij", 0, FLEX_ALIGN_RIGHT, "abcdefghij"},
        {"ab", 5, FLEX_ALIGN_LEFT, "ab   "},
        {"ab", 5, FLEX_ALIGN_RIGHT, "   ab"},
        {"ab", 5, FLEX_ALIGN_CENTER, " ab  "},
        {"", 5, FLEX_ALIGN_LEFT, "  -  "},
        {"", 4, FLEX_ALIGN_RIGHT, " -  "},
        {"", 0, FLEX_ALIGN_LEFT, "-"},
        {"abc", -3, FLEX_ALIGN_LEFT, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + "/" + std::to_string(c.width));
        flexOutputColumn col{};
        col.width = c.width;
        col.alignment = c.alignment;
        col.fill = '-';
        EXPECT_EQ(cellBothWays(c.value, col), (std::vector<std::string>{c.cell, c.cell}));
    }
    flexOutputColumn huge{};
    huge.width = 100000;
    huge.alignment = FLEX_ALIGN_RIGHT;
    const std::vector<std::string> cells = cellBothWays("x", huge);
    EXPECT_EQ(cells[0], std::string(4095, ' ') + "x");
    EXPECT_EQ(cells[1], cells[0]);
}

// The header row goes out once in the process, before the first row of a
// format with headers: HeaderOnceThenOneSeparatedRowPerJob is the one test
// whose rows have headers; the others print their rows with -noheader, or
// the header row alone, and pass in any order in one process.
TEST_F(FlexRows, PrintOverrideAndHeaderOverride) {
    parse("job_name:3 state:4");
    testing::internal::CaptureStdout();
    prtHeaderRow(cols, count);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "JOB St  ");
    parse("job_name:3 state:4", 1);
    EXPECT_EQ(rows({&job1}), "[101] RUN \n");
}

TEST_F(FlexRows, LargeValueGetsASecondCallAndItsBufferServesTheRest) {
    parse("big after", 1);
    bigSizes.clear();
    afterBigSizes.clear();
    EXPECT_EQ(rows({&job1}), std::string(5000, 'x') + " tail\n");
    EXPECT_EQ(bigSizes, (std::vector<int>{4096, 5001}));
    EXPECT_EQ(afterBigSizes, (std::vector<int>{5001}));
    // The next record starts again in the initial buffer.
    rows({&job1});
    EXPECT_EQ(afterBigSizes.back(), 5001);
    EXPECT_EQ(bigSizes[2], 4096);
}

// A held text longer than the buffer leaves the later columns the room its
// formatter would have left them, in the rows and in the JSON records.
TEST_F(FlexRows, LargeHeldValueGrowsTheBufferOfTheLaterColumns) {
    parse("heldbig after", 1);
    bigSizes.clear();
    afterBigSizes.clear();
    EXPECT_EQ(rows({&job1}), std::string(5000, 'x') + " tail\n");
    EXPECT_EQ(bigSizes, std::vector<int>{});
    EXPECT_EQ(afterBigSizes, (std::vector<int>{5001}));
    std::string text;
    ASSERT_TRUE(displayJobs_JSONText(&job1, cols, count, JSON_C_TO_STRING_PRETTY, &text));
    EXPECT_EQ(afterBigSizes, (std::vector<int>{5001, 5001}));
}

TEST_F(FlexRows, FailingFormatterEndsItsRowAndTheNextJobStartsALine) {
    parse("jobid user bad stat", 1);
    EXPECT_EQ(rows({&job1, &badJob, &job2}), "101 alice ok RUN\n103 carol \n102 bob ok PEND\n");
    EXPECT_EQ(err, "\ndisplay_flexibleOutput: Failed to get the value of bad: no such state.\n");

    parse("greedy jobid", 1);
    EXPECT_EQ(rows({&job1}), "");
    EXPECT_EQ(err,
              "\ndisplay_flexibleOutput: Failed to get the value of greedy after two "
              "attempts.\n");
}

// Serialises the record and parses it back, as a reader of the document would.
json_object *roundTrip(json_object *record) {
    const char *text = json_object_to_json_string_ext(record, JSON_C_TO_STRING_PLAIN);
    json_tokener *tok = json_tokener_new();
    json_object *parsed = json_tokener_parse_ex(tok, text, static_cast<int>(std::strlen(text)));
    EXPECT_EQ(json_tokener_get_error(tok), json_tokener_success) << text;
    json_tokener_free(tok);
    return parsed;
}

std::string member(json_object *obj, const char *key) {
    json_object *v = nullptr;
    if (!json_object_object_get_ex(obj, key, &v) || !json_object_is_type(v, json_type_string))
        return "(not a string)";
    return json_object_get_string(v);
}

TEST_F(FlexRows, JsonRecordsHaveOneStringPerColumnAndTheHrusageArray) {
    parse("jobid user:3 mem hrusage");
    const Row quoted{"104", "RUN", "a\"b\\c\n", ""};
    for (const Row *job : {&job1, &quoted}) {
        printerState().flexRows.hrusageArray = nullptr;
        json_object *record = displayJobs_CJSON(job, cols, count);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(printerState().flexRows.hrusageArray, nullptr);  // taken over by the record
        json_object *parsed = roundTrip(record);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(json_object_object_length(parsed), 4);
        EXPECT_EQ(member(parsed, "JOBID"), job->jobid);
        EXPECT_EQ(member(parsed, "USER"), job->user);  // whole, not cut to the width
        EXPECT_EQ(member(parsed, "MEM"), job->mem);
        json_object *hr = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(parsed, "HRUSAGE", &hr));
        ASSERT_TRUE(json_object_is_type(hr, json_type_array));
        EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(hr, 0)), "hostA");
        json_object_put(parsed);
        json_object_put(record);
    }
}

// The record text written without json-c is the text json-c prints for the
// record displayJobs_CJSON makes, whatever the values hold: characters
// json-c escapes (quote, backslash, slash, controls), ones it leaves (DEL,
// UTF-8), an empty value and a long one.
TEST_F(FlexRows, JsonTextIsWhatJsonCPrints) {
    parse("jobid user mem stat");
    ASSERT_TRUE(set.plainJsonKeys);
    const std::string longValue(5000, 'v');
    const char *const values[] = {"alice",       "a\"b",      "back\\slash",    "a/b",
                                  "two\nlines",  "tab\there", "\x01\x1f",       "del\x7f",
                                  "caf\xc3\xa9", "",          longValue.c_str()};
    for (const int flags :
         {JSON_C_TO_STRING_PRETTY, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE}) {
        for (const char *value : values) {
            SCOPED_TRACE(std::string(value).substr(0, 20) + " flags " + std::to_string(flags));
            const Row job{"105", value, value, value};
            json_object *record = displayJobs_CJSON(&job, cols, count);
            ASSERT_NE(record, nullptr);
            const std::string expected = json_object_to_json_string_ext(record, flags);
            json_object_put(record);
            std::string text = "left from before";
            ASSERT_TRUE(displayJobs_JSONText(&job, cols, count, flags, &text));
            EXPECT_EQ(text, expected);
        }
    }
}

// A held text makes the same cells as the formatter's text: cut, padded on
// either side, centred fill for an empty one, a job name's tail, and the
// formatter again where no text is held.
TEST_F(FlexRows, HeldTextsPrintAsTheFormattersTexts) {
    const std::string longName(40, '7');
    const Row longRow{longName.c_str(), "SSUSP", "carol", ""};
    const Row emptyRow{"", "", "dave", ""};
    const std::vector<const Row *> jobs = {&job1, &job2, &longRow, &emptyRow};
    const struct {
        const char *held;
        const char *plain;
    } cases[] = {
        {"held user", "stat user"},
        {"held:-6 user:3 held: delimiter=','", "stat:-6 user:3 stat: delimiter=','"},
        {"held:2 held:-2 held:1", "stat:2 stat:-2 stat:1"},
        {"heldname heldname:4 heldname:-8 heldname:40",
         "plainname plainname:4 plainname:-8 plainname:40"},
        {"heldname:6 held mem:3 delimiter='|'", "plainname:6 stat mem:3 delimiter='|'"},
    };
    for (const auto &c : cases) {
        parse(c.plain, 1);
        const std::string expected = rows(jobs);
        parse(c.held, 1);
        EXPECT_EQ(rows(jobs), expected) << c.held;
        EXPECT_EQ(err, "");
    }
}

// Each row is its cells as prtColumnValue prints them one by one from the
// formatters' texts, with the separators between them and a line end: a
// text held or written straight into the row takes the same cell, padded,
// cut, moved or filled (a column without a fill character prints nothing
// for an empty value).
TEST_F(FlexRows, RowsAreTheirCellsJoined) {
    const std::string longName(40, '7');
    const std::string longHeld(300, 'h');
    const Row longRow{longName.c_str(), "SSUSP", "carol", ""};
    const Row emptyRow{"", "", "dave", ""};
    const Row heldLong{"1", longHeld.c_str(), "x", "2 M"};
    const std::string longRowText(FLEX_ROW_TEXT_ROOM + 1, 'r');
    const Row justFits{longRowText.c_str() + 1, "RUN", "x", ""};
    const Row tooLong{longRowText.c_str(), "RUN", "x", ""};
    const std::vector<const Row *> jobs = {&job1,     &job2,     &longRow, &emptyRow,
                                           &heldLong, &justFits, &tooLong};
    const struct {
        const char *format;
        char fill;  // given to every column after parsing
    } cases[] = {
        {"jobid held user mem", '-'},
        {"jobid held user mem", '\0'},
        {"held:8 jobid:-8 mem:1 user:-1 delimiter=','", '-'},
        {"held:-70 mem:70 heldname:-5 jobid:", '*'},
        {"heldname heldname:3 plainname:-3 held: delimiter='|'", '\0'},
        {"job_name:4 held jobid", '-'},
        {"rowtext rowtext:8 rowtext:-3 rowname:4 rowname rowtext: delimiter=','", '-'},
        {"rowtext:-70 rowname:-6 rowtext", '\0'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        parse(c.format, 1);
        for (flexOutputColumn &column : set.columns) column.fill = c.fill;
        std::string expected;
        for (const Row *job : jobs) {
            for (int i = 0; i < count; ++i) {
                char value[4096];
                ASSERT_GE(cols[i].field->getValue(job, &cols[i], value, sizeof value), 0);
                testing::internal::CaptureStdout();
                if (cols[i].field->printValue != nullptr)
                    cols[i].field->printValue(value, &cols[i]);
                else
                    prtColumnValue(value, &cols[i]);
                std::fflush(stdout);
                expected += testing::internal::GetCapturedStdout();
                expected += i + 1 < count ? cols[i].separator : '\n';
            }
        }
        EXPECT_EQ(rows(jobs), expected);
        EXPECT_EQ(err, "");
    }
}

// The JSON text of held values and of texts written straight into the
// record is json-c's, escapes and all.
TEST_F(FlexRows, HeldJsonTextsAreWhatJsonCPrints) {
    parse("held heldname user rowtext");
    ASSERT_TRUE(set.plainJsonKeys);
    const std::string longValue(300, 'h');
    const char *const values[] = {"RUN", "a\"b/c",         "ends with slash/", "tab\there and more",
                                  "",    "caf\xc3\xa9 ok", longValue.c_str()};
    for (const int flags :
         {JSON_C_TO_STRING_PRETTY, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE}) {
        for (const char *value : values) {
            for (const char *user : {"alice", "bob"}) {
                SCOPED_TRACE(std::string(value).substr(0, 20) + " " + user);
                const Row job{value, value, user, ""};
                json_object *record = displayJobs_CJSON(&job, cols, count);
                ASSERT_NE(record, nullptr);
                const std::string expected = json_object_to_json_string_ext(record, flags);
                json_object_put(record);
                std::string text;
                ASSERT_TRUE(displayJobs_JSONText(&job, cols, count, flags, &text));
                EXPECT_EQ(text, expected);
            }
        }
    }
}

// Each value displayJobs_JSONValues gives, held, written into the record
// or written by its formatter, is the string json-c prints for the same
// text.
TEST_F(FlexRows, JsonValuesAreWhatJsonCPrintsOfEachText) {
    parse("held heldname user jobid rowtext");
    const std::string longValue(300, 'v');
    const char *const values[] = {"RUN", "a\"b/c",         "ends with slash/", "tab\there and more",
                                  "",    "caf\xc3\xa9 ok", longValue.c_str(),  "sixteen bytes ok"};
    for (const int flags :
         {JSON_C_TO_STRING_PRETTY, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE}) {
        for (const char *value : values) {
            for (const char *user : {"bob", value}) {
                SCOPED_TRACE(std::string(value).substr(0, 20) + " " + user);
                const Row job{value, value, user, ""};
                const char *text = nullptr;
                std::uint32_t ends[5] = {};
                ASSERT_TRUE(displayJobs_JSONValues(&job, cols, count, flags, &text, ends));
                const char *const expected[] = {value, value, user, value, value};
                std::uint32_t from = 0;
                for (int c = 0; c < count; ++c) {
                    json_object *string = json_object_new_string(expected[c]);
                    EXPECT_EQ(std::string(text + from, ends[c] - from),
                              json_object_to_json_string_ext(string, flags))
                        << "column " << c;
                    json_object_put(string);
                    from = ends[c];
                }
            }
        }
    }
}

// Records of many row texts as long as a row text may be, some escaped or
// made by their formatter (for bob), before and after other values: each
// value is the string json-c prints, wherever the values' room grew.
TEST_F(FlexRows, LongestRowTextJsonValuesAmongOthers) {
    std::string rowTexts;
    for (int i = 0; i < 16; ++i) rowTexts += "rowtext ";
    const std::string formats[] = {rowTexts, rowTexts + "held user " + rowTexts,
                                   "held " + rowTexts + "jobid"};
    const std::string longest(FLEX_ROW_TEXT_ROOM, 'r');
    const std::string escaped = std::string(FLEX_ROW_TEXT_ROOM - 1, 'e') + "/";
    const std::string over(FLEX_ROW_TEXT_ROOM + 1, 'o');
    for (const std::string &format : formats) {
        parse(format.c_str());
        for (const std::string *value : {&longest, &escaped, &over}) {
            for (const char *user : {"alice", "bob"}) {
                SCOPED_TRACE(format.substr(0, 20) + " " + value->substr(0, 4) + " " + user);
                const Row job{value->c_str(), value->c_str(), user, ""};
                const char *text = nullptr;
                std::uint32_t ends[FLEX_MAX_COLUMNS] = {};
                ASSERT_TRUE(displayJobs_JSONValues(&job, cols, count, JSON_C_TO_STRING_PRETTY,
                                                   &text, ends));
                std::uint32_t from = 0;
                for (int c = 0; c < count; ++c) {
                    const bool isUser = std::strcmp(cols[c].header, "USER") == 0;
                    json_object *string = json_object_new_string(isUser ? user : value->c_str());
                    EXPECT_EQ(std::string(text + from, ends[c] - from),
                              json_object_to_json_string_ext(string, JSON_C_TO_STRING_PRETTY))
                        << "column " << c;
                    json_object_put(string);
                    from = ends[c];
                }
            }
        }
    }
}

// The word-wise check of known-length bytes agrees with the check of a
// text byte by byte, for every byte at every place of short and long texts.
TEST(FlexJsonBytes, KnownLengthCheckAgreesWithTheTextCheck) {
    for (std::size_t n = 1; n <= 40; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            for (int b = 1; b < 256; ++b) {
                std::string text(n, 'a');
                text[at] = static_cast<char>(b);
                ASSERT_EQ(isPlainJsonBytes(text.data(), n), isPlainJsonText(text.c_str()))
                    << "byte " << b << " at " << at << " of " << n;
            }
        }
    }
    EXPECT_TRUE(isPlainJsonBytes("", 0));
    // A NUL among the bytes is never printed as it is.
    EXPECT_FALSE(isPlainJsonBytes("ab\0cdefghij", 11));
}

TEST_F(FlexRows, JsonTextFailsWhereTheJsonCRecordDoes) {
    parse("jobid bad");
    std::string text;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(displayJobs_JSONText(&badJob, cols, count, JSON_C_TO_STRING_PRETTY, &text));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\ndisplayJobs_CJSON: Failed to get the value of bad: no such state.\n");
    EXPECT_EQ(text, "");
    EXPECT_FALSE(displayJobs_JSONText(nullptr, cols, count, JSON_C_TO_STRING_PRETTY, &text));
    EXPECT_FALSE(displayJobs_JSONText(&job1, cols, 0, JSON_C_TO_STRING_PRETTY, &text));
}

// Keys that the text writer cannot print as json-c would keep the record on
// json-c: the hrusage array, a header used twice (json-c keeps one member),
// a header json-c escapes, none at all.
TEST_F(FlexRows, PlainJsonKeysOnlyForDistinctPlainHeaders) {
    const struct {
        const char *format;
        int noHeader;
        bool plain;
    } cases[] = {
        {"jobid stat user", 0, true}, {"jobid hrusage", 0, false}, {"jobid stat jobid", 0, false},
        {"jobid a/b", 0, false},      {"jobid stat", 1, false},
    };
    for (const auto &c : cases) {
        parse(c.format, c.noHeader);
        EXPECT_EQ(set.plainJsonKeys, c.plain) << c.format;
    }
}

TEST_F(FlexRows, PlainJsonRecordsKeepHrusageAsText) {
    parse("jobid hrusage");
    json_object *record = display_JSON_Records(&job1, cols, count);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(member(record, "JOBID"), "101");
    EXPECT_EQ(member(record, "HRUSAGE"), "hostA");
    ASSERT_NE(printerState().flexRows.hrusageArray, nullptr);  // left with its maker
    json_object_put(printerState().flexRows.hrusageArray);
    printerState().flexRows.hrusageArray = nullptr;
    json_object_put(record);
}

TEST_F(FlexRows, JsonRecordIsDroppedWhenAFormatterFails) {
    parse("jobid bad");
    testing::internal::CaptureStderr();
    EXPECT_EQ(displayJobs_CJSON(&badJob, cols, count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\ndisplayJobs_CJSON: Failed to get the value of bad: no such state.\n");
    json_object *next = displayJobs_CJSON(&job1, cols, count);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(member(next, "BAD"), "ok");
    json_object_put(next);

    parse("greedy");
    testing::internal::CaptureStderr();
    EXPECT_EQ(displayJobs_CJSON(&job1, cols, count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\ndisplayJobs_CJSON: Failed to get the value of greedy after two attempts.\n");
    EXPECT_EQ(displayJobs_CJSON(nullptr, cols, count), nullptr);
}

}  // namespace
