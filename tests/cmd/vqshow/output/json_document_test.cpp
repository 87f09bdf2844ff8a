// Tests of the -json document: records held as text (written from the
// columns, or printed by json-c) come out as json-c prints the same
// records held as objects.
#include "cmd/vqshow/output/json_document.h"

#include <json-c/json.h>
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
#include "cmd/vqshow/output/output_buffer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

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
    // Prints the document; with the output buffer in use, as a listing
    // into a file does, the held records are written into it directly.
    static std::string printed(int jobs, bool enlarged) {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        if (enlarged) {
            EXPECT_TRUE(setUpOutputBuffer(STDOUT_FILENO, STDERR_FILENO));
        }
        writeJsonDocument(jobs);
        releaseOutputBuffer();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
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

// Enough records to fill several held chunks (which go to the spill file as
// the document grows), whose values repeat in patterns the held form keeps
// in its slots (more distinct values than slots, values that share their
// first bytes, values around the lengths that change the held tag) beside
// values that never repeat, held as values and, with a key twice, as texts:
// the document is what json-c prints of the same records as objects,
// through stdout's stream and through the output buffer.
TEST_F(JsonDocument, RepeatedAndUniqueValuesAcrossChunks) {
    const int records = 30000;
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
    flexColumnSet twice;
    ASSERT_EQ(parseFlexibleFormat("jobid job_name jobid", 0, &twice), 3);
    ASSERT_FALSE(twice.plainJsonKeys);
    std::vector<DocRow> rows(static_cast<std::size_t>(records));
    for (const flexColumnSet *columns : {&set, &twice}) {
        for (const bool buffered : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << columns->count() << " columns, buffered " << buffered);
            makeJsonDocument();
            json_object *expected = json_object_new_array();
            for (int i = 0; i < records; ++i) {
                rows[i] = {ids[i].c_str(), names[i].c_str()};
                holdJsonColumns(&rows[i], *columns);
                json_object_array_add(
                    expected, displayJobs_CJSON(&rows[i], columns->data(), columns->count()));
            }
            const std::string text = printed(records, buffered);
            json_object *root = json_object_new_object();
            json_object_object_add(root, "COMMAND", json_object_new_string("vqshow"));
            json_object_object_add(root, "JOBS", json_object_new_int(records));
            json_object_object_add(root, "RECORDS", expected);
            const std::string want =
                std::string(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY)) + "\n";
            EXPECT_EQ(text.size(), want.size());
            EXPECT_TRUE(text == want);
            json_object_put(root);
        }
    }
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

// A listing's document of mixed records, printed through the stream's
// default buffer and through a large one that the held records are written
// into directly: the two print the same bytes.
// The record kinds a listing mixes: values of the column set, values of
// another set (a run of its own), a text json-c prints (a run of texts),
// and a record the document holds whole (as when memory ran out).
enum class DocKind { values, reversed, text, whole };

struct MixedCase {
    const char *what;
    int records;
    // Names of 300 bytes and more, so that the text takes many blocks.
    bool longNames;
};

void PrintTo(const MixedCase &c, std::ostream *os) {
    *os << c.what;
}

class JsonDocumentMixed : public JsonDocument, public testing::WithParamInterface<MixedCase> {
  protected:
    void SetUp() override {
        JsonDocument::SetUp();
        ASSERT_EQ(parseFlexibleFormat("job_name jobid", 0, &reversed), 2);
        ASSERT_EQ(parseFlexibleFormat("jobid job_name jobid", 0, &texts), 3);
        ASSERT_FALSE(texts.plainJsonKeys);
        const MixedCase &c = GetParam();
        for (int i = 0; i < c.records; ++i) {
            // Few distinct short values, so that they repeat and the held
            // runs keep them in their slots.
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
    flexColumnSet reversed;
    flexColumnSet texts;
    std::vector<std::string> ids;
    std::vector<std::string> names;
    std::vector<DocKind> kinds;
    std::vector<DocRow> rows;
};

TEST_P(JsonDocumentMixed, EnlargedBufferPrintsTheSameDocument) {
    const MixedCase &c = GetParam();
    makeJsonDocument();
    hold(0, c.records);
    const std::string plain = printed(c.records, false);
    makeJsonDocument();
    hold(0, c.records);
    const std::string enlarged = printed(c.records, true);
    EXPECT_EQ(enlarged.size(), plain.size());
    const auto differ = std::mismatch(enlarged.begin(), enlarged.end(), plain.begin(), plain.end());
    EXPECT_TRUE(differ.first == enlarged.end() && differ.second == plain.end())
        << "first difference at " << differ.first - enlarged.begin();
}

INSTANTIATE_TEST_SUITE_P(Kinds, JsonDocumentMixed,
                         testing::Values(MixedCase{"mixed", 48, false},
                                         // A text that takes many blocks of the output.
                                         MixedCase{"long", 4000, true}),
                         [](const testing::TestParamInfo<MixedCase> &info) {
                             return info.param.what;
                         });

}  // namespace
