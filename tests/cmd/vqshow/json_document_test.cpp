// Tests of the -json document: records held as text (written from the
// columns, or printed by json-c) come out as json-c prints the same
// records held as objects.
#include "cmd/vqshow/output/json_document.h"

#include <json-c/json.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "tests/cmd/vqshow/display_test_util.h"

namespace {

struct DocRow {
    const char *id;
    const char *name;
};

int docCopy(const char *text, char *buf, int size) {
    const int len = static_cast<int>(std::strlen(text));
    std::snprintf(buf, static_cast<size_t>(size), "%s", text);
    return len < size ? len : len + 1;
}
void docNoKeys(int *) {}
int docId(const void *o, const flexOutputColumn *, char *b, int s) {
    return docCopy(static_cast<const DocRow *>(o)->id, b, s);
}
int docName(const void *o, const flexOutputColumn *, char *b, int s) {
    return docCopy(static_cast<const DocRow *>(o)->name, b, s);
}

flexOutputField docFields[] = {
    {0, docNoKeys, docId, nullptr, 7, {"jobid"}},
    {1, docNoKeys, docName, nullptr, 10, {"job_name"}},
    // A key whose line in the document is longer than the key lines
    // copied as whole blocks.
    {2, docNoKeys, docName, nullptr, 10, {"name_of_the_job_as_submitted"}},
};

class JsonDocument : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(registerFlexFields(docFields, sizeof docFields / sizeof docFields[0]), 0);
        ASSERT_EQ(parseFlexibleFormat("jobid job_name", 0, &set), 2);
        ASSERT_TRUE(set.plainJsonKeys);
        setDisplay(&DisplayOptions::jsonMode, MODE_JSON);
    }
    void TearDown() override { setDisplay(&DisplayOptions::jsonMode, 0); }
    flexColumnSet set;
};

// A record json-c prints over several levels: a nested array and a text it
// escapes.
json_object *nestedRecord(const char *id) {
    json_object *record = json_object_new_object();
    json_object_object_add(record, "JOBID", json_object_new_string(id));
    json_object *hosts = json_object_new_array();
    json_object *host = json_object_new_object();
    json_object_object_add(host, "HOST", json_object_new_string("a/b \"c\""));
    json_object_array_add(hosts, host);
    json_object_array_add(hosts, json_object_new_string("x"));
    json_object_object_add(record, "HRUSAGE", hosts);
    return record;
}

TEST_F(JsonDocument, HeldRecordsPrintAsTheirObjects) {
    const DocRow rows[] = {{"1", "plain"}, {"2", "with/slash"}, {"3", ""}, {"4", "tab\there"}};
    json_object *expected = json_object_new_array();
    makeJsonDocument();
    // Column records, a json-c record among them, then column records again.
    for (int i = 0; i < 4; ++i) {
        holdJsonColumns(&rows[i], set);
        json_object_array_add(expected, displayJobs_CJSON(&rows[i], set.data(), set.count()));
        if (i == 1) {
            holdJsonRecord(nestedRecord("9"));
            json_object_array_add(expected, nestedRecord("9"));
        }
    }
    testing::internal::CaptureStdout();
    writeJsonDocument(5);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();

    json_object *root = json_object_new_object();
    json_object_object_add(root, "COMMAND", json_object_new_string("vqshow"));
    json_object_object_add(root, "JOBS", json_object_new_int(5));
    json_object_object_add(root, "RECORDS", expected);
    EXPECT_EQ(printed,
              std::string(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY)) + "\n");
    json_object_put(root);
}

// Records of two column sets in turn, values json-c escapes, values whose
// held lengths take one, two and three bytes, and a run cut by a json-c
// record: the document, and the records array printed on its own (where
// the held records are rebuilt as text), are what json-c prints of the
// same records as objects.
TEST_F(JsonDocument, HeldValuesPrintAsTheirObjects) {
    flexColumnSet other;
    ASSERT_EQ(parseFlexibleFormat("jobid job_name jobid", 0, &other), 3);
    ASSERT_FALSE(other.plainJsonKeys);  // a key twice: held as json-c prints the object
    flexColumnSet reversed;
    ASSERT_EQ(parseFlexibleFormat("job_name jobid", 0, &reversed), 2);
    ASSERT_TRUE(reversed.plainJsonKeys);
    flexColumnSet longKey;
    ASSERT_EQ(parseFlexibleFormat("name_of_the_job_as_submitted jobid", 0, &longKey), 2);
    ASSERT_TRUE(longKey.plainJsonKeys);
    const std::string longer(200, 'a');
    const std::string longest(20000, 'b');
    // Values about the size of the blocks the short ones are copied in.
    const std::string blockOf14(14, 'c');
    const std::string blockOf15(15, 'd');
    const std::string blockOf16(16, 'e');
    const DocRow rows[] = {{"1", "plain"},
                           {"2", "quote\"back\\slash/"},
                           {"3", longer.c_str()},
                           {"4", longest.c_str()},
                           {"5", "ctrl\x01\n"},
                           {"6", ""},
                           {blockOf14.c_str(), blockOf15.c_str()},
                           {blockOf15.c_str(), blockOf16.c_str()},
                           {"8", blockOf14.c_str()},
                           {blockOf16.c_str(), "9"}};
    const flexColumnSet *sets[] = {&set, &reversed, &set, &other,   &set,
                                   &set, &set,      &set, &longKey, &longKey};
    makeJsonDocument();
    json_object *expected = json_object_new_array();
    for (int i = 0; i < 10; ++i) {
        holdJsonColumns(&rows[i], *sets[i]);
        json_object_array_add(expected,
                              displayJobs_CJSON(&rows[i], sets[i]->data(), sets[i]->count()));
        if (i == 4) {
            holdJsonRecord(nestedRecord("9"));
            json_object_array_add(expected, nestedRecord("9"));
        }
    }
    EXPECT_STREQ(json_object_to_json_string_ext(jsonDocumentRecords(), JSON_C_TO_STRING_PRETTY),
                 json_object_to_json_string_ext(expected, JSON_C_TO_STRING_PRETTY));

    testing::internal::CaptureStdout();
    writeJsonDocument(7);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    json_object *root = json_object_new_object();
    json_object_object_add(root, "COMMAND", json_object_new_string("vqshow"));
    json_object_object_add(root, "JOBS", json_object_new_int(7));
    json_object_object_add(root, "RECORDS", expected);
    EXPECT_EQ(printed,
              std::string(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY)) + "\n");
    json_object_put(root);
}

// Enough records to fill more than one held chunk, whose values repeat in
// patterns the held form keeps in its slots (more distinct values than
// slots, values that share their first bytes, values around the lengths
// that change the held tag) beside values that never repeat: the document
// is what json-c prints of the same records as objects.
TEST_F(JsonDocument, RepeatedAndUniqueValuesAcrossChunks) {
    const int records = 12000;
    std::vector<std::string> ids;
    std::vector<std::string> names;
    for (int i = 0; i < records; ++i) {
        // Forty distinct ids, lengths 0 to 39, some only their length apart.
        ids.push_back(std::string(static_cast<std::size_t>(i % 40), 'x'));
        if (i % 7 == 0)
            ids.back() = std::to_string(i % 13) + "/" + std::to_string(i % 3);
        // A unique name of 250 to 350 bytes, or a short one seen before.
        names.push_back(i % 3 == 0 ? "n" + std::to_string(i % 5)
                                   : std::string(250 + static_cast<std::size_t>(i % 101), 'a') +
                                         std::to_string(i));
    }
    std::vector<DocRow> rows(static_cast<std::size_t>(records));
    makeJsonDocument();
    json_object *expected = json_object_new_array();
    for (int i = 0; i < records; ++i) {
        rows[i] = {ids[i].c_str(), names[i].c_str()};
        holdJsonColumns(&rows[i], set);
        json_object_array_add(expected, displayJobs_CJSON(&rows[i], set.data(), set.count()));
    }
    testing::internal::CaptureStdout();
    writeJsonDocument(records);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    json_object *root = json_object_new_object();
    json_object_object_add(root, "COMMAND", json_object_new_string("vqshow"));
    json_object_object_add(root, "JOBS", json_object_new_int(records));
    json_object_object_add(root, "RECORDS", expected);
    EXPECT_TRUE(printed ==
                std::string(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY)) + "\n");
    json_object_put(root);
}

TEST_F(JsonDocument, EmptyAndSingleRecordDocuments) {
    for (int records : {0, 1}) {
        const DocRow row{"7", "one"};
        json_object *expected = json_object_new_array();
        makeJsonDocument();
        if (records == 1) {
            holdJsonColumns(&row, set);
            json_object_array_add(expected, displayJobs_CJSON(&row, set.data(), set.count()));
        }
        testing::internal::CaptureStdout();
        writeJsonDocument(records);
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        json_object *root = json_object_new_object();
        json_object_object_add(root, "COMMAND", json_object_new_string("vqshow"));
        json_object_object_add(root, "JOBS", json_object_new_int(records));
        json_object_object_add(root, "RECORDS", expected);
        EXPECT_EQ(printed,
                  std::string(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY)) + "\n")
            << records;
        json_object_put(root);
    }
}

// A listing whose records a worker holds in its copy of the document and
// hands back as text, which the parent's document prints in their place.
// The record kinds a listing mixes: values of the column set, values of
// another set (a run of its own), a text json-c prints (a run of texts),
// and a record the document holds whole (as when memory ran out).
enum class DocKind { values, reversed, text, whole };

// A worker's range of records, or one the parent holds itself (worker -1).
struct DocRange {
    int from;
    int to;
    int worker;
};

struct HandedBackCase {
    const char *what;
    int records;
    // Names of 300 bytes and more, so that a range's text takes many blocks.
    bool longNames;
    // The records the parent held before the workers started: the workers'
    // documents begin with them.
    int forked;
    std::vector<DocRange> ranges;
};

void PrintTo(const HandedBackCase &c, std::ostream *os) {
    *os << c.what;
}

class JsonDocumentHandedBack : public JsonDocument,
                               public testing::WithParamInterface<HandedBackCase> {
  protected:
    void SetUp() override {
        JsonDocument::SetUp();
        ASSERT_EQ(parseFlexibleFormat("job_name jobid", 0, &reversed), 2);
        ASSERT_EQ(parseFlexibleFormat("jobid job_name jobid", 0, &texts), 3);
        ASSERT_FALSE(texts.plainJsonKeys);
        const HandedBackCase &c = GetParam();
        for (int i = 0; i < c.records; ++i) {
            // Few distinct short values, so that they repeat across every
            // range boundary and the held runs keep them in their slots.
            ids.push_back(std::to_string(i % 5));
            names.push_back(c.longNames ? std::string(300 + static_cast<std::size_t>(i % 7), 'n') +
                                              std::to_string(i)
                                        : "name" + std::to_string(i % 3));
            // The kinds mix in the first records only: each run takes a
            // held chunk of its own.
            kinds.push_back(i >= 48        ? DocKind::values
                            : i % 9 == 4   ? DocKind::text
                            : i % 11 == 7  ? DocKind::whole
                            : i % 13 == 10 ? DocKind::reversed
                                           : DocKind::values);
        }
        for (int i = 0; i < c.records; ++i) rows.push_back({ids[i].c_str(), names[i].c_str()});
        fd = memfd_create("records", 0);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        if (fd >= 0)
            close(fd);
        JsonDocument::TearDown();
    }
    void hold(int from, int to) {
        for (int i = from; i < to; ++i) {
            switch (kinds[i]) {
                case DocKind::values:
                    holdJsonColumns(&rows[i], set);
                    break;
                case DocKind::reversed:
                    holdJsonColumns(&rows[i], reversed);
                    break;
                case DocKind::text:
                    holdJsonColumns(&rows[i], texts);
                    break;
                case DocKind::whole:
                    json_object_array_add(jsonDocumentRecords(), nestedRecord(rows[i].id));
                    break;
            }
        }
    }
    // Prints the document; enlarged, as a listing into a file does, with
    // standard output fully buffered in a large buffer that the held
    // records and texts are written into directly.
    static std::string printed(int jobs, bool enlarged) {
        static char buffer[1 << 20];
        const bool lineBuffered = __flbf(stdout) != 0;
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        if (enlarged)
            std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        writeJsonDocument(jobs);
        std::fflush(stdout);
        std::string text = testing::internal::GetCapturedStdout();
        // The buffer stays; only the buffering it had comes back.
        if (enlarged)
            std::setvbuf(stdout, nullptr, lineBuffered ? _IOLBF : _IOFBF, 0);
        return text;
    }
    flexColumnSet reversed;
    flexColumnSet texts;
    std::vector<std::string> ids;
    std::vector<std::string> names;
    std::vector<DocKind> kinds;
    std::vector<DocRow> rows;
    int fd = -1;
};

// The workers hold their ranges after what they inherited, take each
// range's text into the file and keep only what they inherited; the parent
// appends the texts among its own records, and its document is the one a
// single process prints.
TEST_P(JsonDocumentHandedBack, ParentPrintsTheSerialDocument) {
    const HandedBackCase &c = GetParam();
    makeJsonDocument();
    hold(0, c.records);
    const std::string serial = printed(c.records, false);

    struct Text {
        long long offset = 0;
        long long length = 0;
    };
    std::vector<Text> texts(c.ranges.size());
    for (int worker = 0; worker < 2; ++worker) {
        makeJsonDocument();
        hold(0, c.forked);
        for (std::size_t r = 0; r < c.ranges.size(); ++r) {
            if (c.ranges[r].worker != worker)
                continue;
            const std::size_t from = jsonRecordsLength();
            hold(c.ranges[r].from, c.ranges[r].to);
            texts[r].offset = lseek(fd, 0, SEEK_CUR);
            texts[r].length = takeJsonRecordsText(from, fd);
            ASSERT_GE(texts[r].length, 0) << r;
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), texts[r].offset + texts[r].length) << r;
            EXPECT_EQ(texts[r].length == 0, c.ranges[r].from == c.ranges[r].to) << r;
            EXPECT_EQ(jsonRecordsLength(), from) << r;
        }
        releaseJsonDocument();
    }

    for (const bool enlarged : {false, true}) {
        makeJsonDocument();
        for (std::size_t r = 0; r < c.ranges.size(); ++r) {
            if (c.ranges[r].worker < 0)
                hold(c.ranges[r].from, c.ranges[r].to);
            else
                ASSERT_TRUE(appendJsonRecordsText(fd, texts[r].offset, texts[r].length));
        }
        const std::string parent = printed(c.records, enlarged);
        EXPECT_EQ(parent.size(), serial.size()) << enlarged;
        const auto differ =
            std::mismatch(parent.begin(), parent.end(), serial.begin(), serial.end());
        EXPECT_TRUE(differ.first == parent.end() && differ.second == serial.end())
            << "enlarged " << enlarged << ", first difference at " << differ.first - parent.begin();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, JsonDocumentHandedBack,
    testing::Values(
        // Worker ranges first, last, side by side, empty, of one record, and
        // between the parent's own records.
        HandedBackCase{"mixed",
                       48,
                       false,
                       0,
                       {{0, 7, 0},
                        {7, 9, -1},
                        {9, 20, 1},
                        {20, 20, 0},
                        {20, 21, 0},
                        {21, 33, 1},
                        {33, 35, -1},
                        {35, 48, 0}}},
        // The parent's first record is held before the workers start, in a
        // run their first records could join.
        HandedBackCase{
            "firstRecordBefore", 48, false, 1, {{0, 1, -1}, {1, 16, 0}, {16, 30, 1}, {30, 48, 0}}},
        // Ranges whose text takes many blocks of the file.
        HandedBackCase{
            "long", 4000, true, 1, {{0, 1, -1}, {1, 1500, 0}, {1500, 1600, -1}, {1600, 4000, 1}}}),
    [](const testing::TestParamInfo<HandedBackCase> &info) { return info.param.what; });

// Without a document and past the records array's end nothing is taken or
// appended; a failed write leaves the records to be printed in place.
TEST_F(JsonDocument, RecordsTextEdgesAndFailures) {
    EXPECT_EQ(jsonRecordsLength(), 0u);
    EXPECT_EQ(takeJsonRecordsText(0, STDOUT_FILENO), 0);
    EXPECT_TRUE(appendJsonRecordsText(STDOUT_FILENO, 0, 10));

    const DocRow rows[] = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
    makeJsonDocument();
    for (const DocRow &row : rows) holdJsonColumns(&row, set);
    testing::internal::CaptureStdout();
    writeJsonDocument(3);
    std::fflush(stdout);
    const std::string serial = testing::internal::GetCapturedStdout();

    makeJsonDocument();
    holdJsonColumns(&rows[0], set);
    const std::size_t from = jsonRecordsLength();
    EXPECT_EQ(takeJsonRecordsText(from, STDOUT_FILENO), 0);
    EXPECT_EQ(takeJsonRecordsText(from + 5, STDOUT_FILENO), 0);
    holdJsonColumns(&rows[1], set);
    holdJsonColumns(&rows[2], set);
    // A descriptor open for reading only.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_EQ(takeJsonRecordsText(from, pipeFds[0]), -1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(jsonRecordsLength(), from + 1);
    // Nothing for an empty text: no separator with nothing after it.
    EXPECT_TRUE(appendJsonRecordsText(pipeFds[0], 0, 0));
    testing::internal::CaptureStdout();
    writeJsonDocument(3);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), serial);

    // A record held straight after a take starts a run of its own (the run
    // it would join was taken out), and a text handed back is taken again
    // as the same bytes.
    const int first = memfd_create("records", 0);
    const int second = memfd_create("records", 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    makeJsonDocument();
    holdJsonColumns(&rows[1], set);
    holdJsonColumns(&rows[2], set);
    const long long length = takeJsonRecordsText(0, first);
    ASSERT_GT(length, 0);
    holdJsonColumns(&rows[0], set);
    ASSERT_TRUE(appendJsonRecordsText(first, 0, length));
    testing::internal::CaptureStdout();
    writeJsonDocument(3);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), serial);

    makeJsonDocument();
    ASSERT_TRUE(appendJsonRecordsText(first, 0, length));
    EXPECT_EQ(takeJsonRecordsText(0, second), length);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::string again(text);
    EXPECT_EQ(pread(first, text.data(), text.size(), 0), length);
    EXPECT_EQ(pread(second, again.data(), again.size(), 0), length);
    EXPECT_EQ(again, text);
    releaseJsonDocument();
    close(first);
    close(second);
}

}  // namespace
