// End-to-end runs of vqshow's custom columns (-o) and JSON records (-json)
// against the test daemons of the sample cluster: the job fields a format
// string asks the master for, the refused format strings, the JSON
// documents, and every column over every job of the cluster.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"

namespace {

using e2e::lines;
using e2e::RunResult;

std::vector<std::string> split(const std::string &text, char sep) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The jobs that a listing of every user's unfinished jobs shows, in the
// order the master sends them.
std::vector<fakes::SampleJob> unfinishedJobs() {
    std::vector<fakes::SampleJob> out;
    for (const fakes::SampleJob &j : e2e::e2eJobs())
        if ((j.status & (JOB_STAT_DONE | JOB_STAT_EXIT)) == 0)
            out.push_back(j);
    return out;
}

const char *statusWord(int status) {
    switch (status) {
        case JOB_STAT_PEND:
            return "PEND";
        case JOB_STAT_PSUSP:
            return "PSUSP";
        case JOB_STAT_RUN:
            return "RUN";
        case JOB_STAT_SSUSP:
            return "SSUSP";
        case JOB_STAT_USUSP:
            return "USUSP";
        case JOB_STAT_EXIT:
            return "EXIT";
        case JOB_STAT_DONE:
            return "DONE";
        default:
            return "?";
    }
}

struct JsonDeleter {
    void operator()(json_object *o) const { json_object_put(o); }
};
using JsonDoc = std::unique_ptr<json_object, JsonDeleter>;

// The document of a whole output; null (with a test failure) when the text
// is not one JSON value followed by white space only.
JsonDoc parseDocument(const std::string &text) {
    json_tokener *tok = json_tokener_new();
    JsonDoc doc(json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size())));
    const bool whole = json_tokener_get_error(tok) == json_tokener_success;
    const size_t end = whole ? json_tokener_get_parse_end(tok) : 0;
    json_tokener_free(tok);
    if (!whole || doc == nullptr) {
        ADD_FAILURE() << "not a JSON document:\n" << text;
        return nullptr;
    }
    const std::string rest = text.substr(end);
    EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char c) { return std::isspace(c); }))
        << "after the document: " << rest;
    return doc;
}

std::string compact(json_object *o) {
    return json_object_to_json_string_ext(o,
                                          JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

// The member names of an object in the order they were added.
std::vector<std::string> keysOf(json_object *o) {
    std::vector<std::string> keys;
    json_object_object_foreach(o, key, value) {
        (void)value;
        keys.emplace_back(key);
    }
    return keys;
}

// The canonical names of every column of the table, in table order.
std::vector<std::string> everyColumn() {
    std::vector<std::string> names;
    for (const flexOutputField &f : flexOutputFields) names.emplace_back(f.names[0]);
    return names;
}

class ColumnsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cluster.ok());
        cluster.writeConf();
    }
    RunResult run(const std::vector<std::string> &args,
                  const std::vector<std::string> &env = {}) const {
        return e2e::runVqshow(dir.path(), args, env);
    }
    // The job-field keys of every field-selected request the master saw.
    std::vector<std::vector<int>> fieldRequests() const {
        std::vector<std::vector<int>> out;
        for (const fakes::QhbSeen &seen : cluster.master().requests()) {
            if (seen.hdr.opcode != fakes::QHB_FIELD_QUERY)
                continue;
            jobInfoQueryReq req{};
            EXPECT_TRUE(fakes::decodeFieldQueryRequest(seen, &req));
            out.emplace_back(req.fields, req.fields + std::max(req.numFields, 0));
            fakes::freeDecodedFieldQuery(&req);
        }
        return out;
    }

    TempDir dir;
    e2e::SampleCluster cluster{dir.path()};
};

TEST_F(ColumnsEndToEnd, DelimitedColumnsAskForTheirKeysAndPrintOneRowPerJob) {
    const RunResult r = run({"-u", "all", "-o", "jobid stat user:-10 mem:12:G delimiter='^'"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    // The keys of the four columns and the three the command always adds.
    const std::vector<std::vector<int>> asked = fieldRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<int>{0, 1, 2, 6, 7, 8, 10, 16, 39, 58}));

    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    const std::vector<std::string> rows = lines(r.out);
    const std::vector<fakes::SampleJob> jobs = unfinishedJobs();
    ASSERT_EQ(rows.size(), jobs.size() + 1) << r.out;
    EXPECT_EQ(rows[0], "JOBID^STAT^      USER^MEM         ");
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(rows[i + 1]);
        const fakes::SampleJob &j = jobs[i];
        const std::vector<std::string> cells = split(rows[i + 1], '^');
        ASSERT_EQ(cells.size(), 4u);  // no separator after the last cell
        EXPECT_EQ(cells[0], std::to_string(j.jobNumber));
        EXPECT_EQ(cells[1], statusWord(j.status));
        EXPECT_EQ(cells[2], std::string(10 - j.user.size(), ' ') + j.user);
        // Memory shows only for started, unfinished jobs (the sample jobs
        // report 0 KB, but 1235 200 MB); an empty value is a centred '-'.
        const bool started =
            j.status == JOB_STAT_RUN || j.status == JOB_STAT_SSUSP || j.status == JOB_STAT_USUSP;
        const char *mem = j.jobNumber == 1235 ? "0.2 G       " : "0 G         ";
        EXPECT_EQ(cells[3], started ? mem : "     -      ");
    }
}

TEST_F(ColumnsEndToEnd, RefusedFormatsPrintTheirMessageAndSendNoQuery) {
    const std::string width =
        "The specified width of the <%s> field in the format string is incorrect. The width "
        "must be an integer between 1 and 4096.\n";
    auto widthOf = [&](const std::string &name) {
        std::string m = width;
        return m.replace(m.find("%s"), 2, name);
    };
    const std::string invalidDelimiter = "The delimiter in the format string is invalid.\n";
    const std::string units =
        "You can use the following units: KB (or K), MB (or M), GB (or G), TB (or T), PB (or "
        "P), EB (or E), ZB (or Z), S.\n";
    const std::string gpu =
        "vqshow: You can use the -o option with %s only when the "
        "ZJQ_GPU_NEW_SYNTAX parameter is extend.\n";
    auto gpuOf = [&](const std::string &name) {
        std::string m = gpu;
        return m.replace(m.find("%s"), 2, name);
    };
    struct Case {
        std::string format;
        std::vector<std::string> env;
        std::string message;
    } cases[] = {
        {"mem:KB", {}, widthOf("mem")},  // a unit needs two colons
        {"jobid stat:x", {}, widthOf("stat")},
        {"jobid:4097", {}, widthOf("jobid")},
        {"jobid:0", {}, widthOf("jobid")},
        {"jobid foo", {}, "<foo> in the format string is not a valid field name.\n"},
        // Names are split at blanks and tabs only.
        {"jobid\nstat", {}, "<jobid\nstat> in the format string is not a valid field name.\n"},
        {"jobid:10:KB", {}, "The <jobid> field does not support to specify a unit.\n"},
        {"mem:10:kb",
         {},
         "The specified unit of the <mem> field in the format string is incorrect. " + units},
        // A name holding the word is taken for a malformed clause.
        {"jobid mydelimiterx", {}, invalidDelimiter},
        {"jobid delimiter=^", {}, invalidDelimiter},
        {"jobid delimiter='^\"", {}, invalidDelimiter},
        {"jobid delimiter='^'stat", {}, invalidDelimiter},
        {"jobiddelimiter='^'", {}, invalidDelimiter},
        {"jobid delimiter=\"^\" delimiter='|'",
         {},
         "You cannot specify the delimiter more than once in the format string.\n"},
        {"delimiter='^'",
         {},
         "You cannot specify just the delimiter in the format string. Specify at least one field "
         "to display.\n"},
        {" \t ",
         {},
         "You cannot specify just the space in the format string. Specify at least one field to "
         "display.\n"},
        {std::string(2049, 'x'),
         {},
         "The length of format string must be an integer between 1 and 2048.\n"},
        {"jobid mem",
         {"ZJQ_UNIT_FOR_JOBS_DISPLAY=kb"},
         "The specified unit of the <ZJQ_UNIT_FOR_JOBS_DISPLAY> parameter is incorrect. " + units},
        {"jobid gpu_num", {"ZJQ_GPU_NEW_SYNTAX=Y"}, gpuOf("gpu_num")},
        {"jobid j_excl", {"ZJQ_GPU_NEW_SYNTAX=Y"}, gpuOf("j_exclusive")},
        {"gmode", {"ZJQ_GPU_NEW_SYNTAX=yes"}, gpuOf("gpu_mode")},
        {"galloc", {"ZJQ_GPU_NEW_SYNTAX=Y"}, gpuOf("gpu_alloc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format.substr(0, 40));
        const RunResult r = run({"-u", "all", "-o", c.format, "123"}, c.env);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 255);
    }
    // With -json no document is printed either (a token and a clause refused).
    for (const Case &c : {cases[0], cases[14]}) {
        SCOPED_TRACE(c.format);
        const RunResult r = run({"-json", "-u", "all", "-o", c.format, "123"}, c.env);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_TRUE(fieldRequests().empty());

    // The GPU columns are accepted with the extended syntax, or without
    // the parameter.
    for (const std::vector<std::string> &env :
         {std::vector<std::string>{"ZJQ_GPU_NEW_SYNTAX=EXTEND"}, std::vector<std::string>{}}) {
        const RunResult r =
            run({"-u", "all", "-o", "jobid gpu_num j_excl gmode galloc", "123"}, env);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "JOBID GPU_NUM J_EXCLUSIVE GPU_MODE GPU_ALLOC\n123 - - - -\n");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(ColumnsEndToEnd, JsonRecordsHoldTextValuesAndTheUsageArray) {
    const RunResult r = run({"-json", "-u", "all", "-o", "jobid hrusage"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const JsonDoc doc = parseDocument(r.out);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(json_object_is_type(doc.get(), json_type_object));
    EXPECT_EQ(keysOf(doc.get()), (std::vector<std::string>{"COMMAND", "JOBS", "RECORDS"}));
    json_object *command = nullptr, *count = nullptr, *records = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(doc.get(), "COMMAND", &command));
    ASSERT_TRUE(json_object_object_get_ex(doc.get(), "JOBS", &count));
    ASSERT_TRUE(json_object_object_get_ex(doc.get(), "RECORDS", &records));
    EXPECT_STREQ(json_object_get_string(command), "vqshow");
    ASSERT_TRUE(json_object_is_type(count, json_type_int));
    ASSERT_TRUE(json_object_is_type(records, json_type_array));

    const std::vector<fakes::SampleJob> jobs = unfinishedJobs();
    EXPECT_EQ(json_object_get_int(count), static_cast<int>(jobs.size()));
    ASSERT_EQ(json_object_array_length(records), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        json_object *rec = json_object_array_get_idx(records, i);
        SCOPED_TRACE(compact(rec));
        ASSERT_TRUE(json_object_is_type(rec, json_type_object));
        EXPECT_EQ(keysOf(rec), (std::vector<std::string>{"JOBID", "HRUSAGE"}));
        json_object *id = nullptr, *usage = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(rec, "JOBID", &id));
        ASSERT_TRUE(json_object_object_get_ex(rec, "HRUSAGE", &usage));
        EXPECT_TRUE(json_object_is_type(id, json_type_string));
        EXPECT_EQ(json_object_get_string(id), std::to_string(jobs[i].jobNumber));
        EXPECT_TRUE(json_object_is_type(usage, json_type_array));
    }
}

TEST_F(ColumnsEndToEnd, JsonDocumentsOfJobArgumentsCarryTheNotFoundRecords) {
    struct Case {
        std::vector<std::string> args;
        std::string document;
        int status;
    } cases[] = {
        {{"-json", "-u", "all", "-o", "jobid stat", "123", "999"},
         R"({"COMMAND":"vqshow","JOBS":2,"RECORDS":[{"JOBID":"123","STAT":"RUN"},)"
         R"({"JOBID":"999","ERROR":"Job <999> is not found"}]})",
         255},
        // The option after the format string gives the same document.
        {{"-u", "all", "-o", "jobid stat", "-json", "123", "999"},
         R"({"COMMAND":"vqshow","JOBS":2,"RECORDS":[{"JOBID":"123","STAT":"RUN"},)"
         R"({"JOBID":"999","ERROR":"Job <999> is not found"}]})",
         255},
        // An array element that is not there names its index.
        {{"-json", "-u", "all", "-o", "jobid stat", "200[9]", "123"},
         R"({"COMMAND":"vqshow","JOBS":2,"RECORDS":[{"JOBID":"123","STAT":"RUN"},)"
         R"({"JOBID":"200","JOBINDEX":"9","ERROR":"Job <200[9]> is not found"}]})",
         255},
        {{"-json", "-u", "all", "-o", "jobid stat", "998", "999"},
         R"({"COMMAND":"vqshow","JOBS":2,"RECORDS":[{"JOBID":"998","ERROR":"Job <998> is not found"},)"
         R"({"JOBID":"999","ERROR":"Job <999> is not found"}]})",
         255},
        // Bad IDs ignored: only the good job counts, the status stays -1.
        {{"-json", "-ignorebadjobid", "-u", "all", "-o", "jobid stat", "123", "999"},
         R"({"COMMAND":"vqshow","JOBS":1,"RECORDS":[{"JOBID":"123","STAT":"RUN"}]})",
         255},
        // Without arguments and nothing found: no records at all.
        {{"-json", "-u", "nobody", "-o", "jobid stat"},
         R"({"COMMAND":"vqshow","JOBS":0,"RECORDS":[]})",
         0},
    };
    for (const Case &c : cases) {
        std::string words;
        for (const std::string &a : c.args) words += a + " ";
        SCOPED_TRACE(words);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.err, "");  // the not-found texts are records of the document
        EXPECT_EQ(r.status, c.status);
        if (const JsonDoc doc = parseDocument(r.out)) {
            EXPECT_EQ(compact(doc.get()), c.document);
        }
    }
}

// A master of an older version: it serves the field-selected query of the
// sample jobs but knows only the first `known` job fields (none at all when
// negative), with a configuration folder that points vqshow at it.
class OlderMaster {
  public:
    OlderMaster(const std::string &dir, int known) : hxd_(0, 60000), qhb_(0, 60000) {
        hxd_.setClusterName("sample");
        hxd_.setMaster("localhost", hxd_.port());
        fakes::serveClusterNames(hxd_, {"sample"});
        fakes::FieldQueryOptions opts;
        opts.numJobFields = known;
        fakes::installFieldQuery(qhb_, e2e::e2eJobs(), opts);
        e2e::writeClusterConf(dir, hxd_.port(), qhb_.port());
    }
    bool ok() const { return hxd_.ok() && qhb_.ok(); }

  private:
    fakes::FakeHxd hxd_;
    fakes::FakeQhb qhb_;
};

TEST(ColumnsOlderMaster, RefusesOnlyColumnsBeyondTheFieldsItKnows) {
    const std::string older =
        "The master host is using an old version of ZQV that does not "
        "support ";
    struct Case {
        int known;
        std::string format;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {-1, "jobid stat", 255, "", older + "customized vqshow output.\n"},
        {60, "jobid stat user", 0, "JOBID STAT USER\n123 RUN alice\n", ""},
        // Columns named once each, in column order, whatever asks twice.
        {60, "jobid start_time stat rsvid start_time", 255, "",
         older + "the requested fields: start_time rsvid.\n"},
        {108, "jobid start_time rsvid", 0, "JOBID START_TIME RSVID\n123 Nov 14 22:15 -\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.known) + " " + c.format);
        TempDir dir;
        OlderMaster master(dir.path(), c.known);
        ASSERT_TRUE(master.ok());
        const RunResult r = e2e::runVqshow(dir.path(), {"-u", "all", "-o", c.format, "123"}, {});
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
}

// Every column of the table over every job of the cluster, in text rows
// without and with widths, with hours:minutes:seconds, and as JSON records.
TEST_F(ColumnsEndToEnd, EveryColumnPrintsForEveryJob) {
    const std::vector<std::string> names = everyColumn();
    ASSERT_EQ(names.size(), static_cast<size_t>(FLEX_FIELD_COUNT));
    std::string bare, widths;
    for (const std::string &n : names) {
        bare += n + " ";
        widths += n + ": ";
    }
    bare += "delimiter='^'";
    widths += "delimiter='^'";
    ASSERT_LE(widths.size(), 2048u);
    const size_t jobCount = e2e::e2eJobs().size();
    int rowWidth = static_cast<int>(names.size()) - 1;  // the separators
    for (const flexOutputField &f : flexOutputFields) rowWidth += f.width;

    struct Run {
        const char *what;
        std::vector<std::string> args;
    } runs[] = {
        {"bare", {"-a", "-u", "all", "-o", bare}},
        {"widths", {"-a", "-u", "all", "-o", widths}},
        {"hms", {"-hms", "-a", "-u", "all", "-o", bare}},
    };
    for (const Run &run_ : runs) {
        SCOPED_TRACE(run_.what);
        const RunResult r = run(run_.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> rows = lines(r.out);
        ASSERT_EQ(rows.size(), jobCount + 1) << r.out;
        const std::vector<std::string> header = split(rows[0], '^');
        ASSERT_EQ(header.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            // A header longer than its column is cut like any cell.
            std::string want = upper(names[i]);
            if (std::string(run_.what) == "widths") {
                want.resize(static_cast<size_t>(flexOutputFields[i].width), ' ');
            }
            EXPECT_EQ(header[i], want);
        }
        for (size_t i = 1; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].substr(0, 60));
            EXPECT_EQ(split(rows[i], '^').size(), names.size());
            if (std::string(run_.what) == "widths") {
                EXPECT_EQ(static_cast<int>(rows[i].size()), rowWidth);
            }
        }
    }

    const RunResult r = run({"-json", "-a", "-u", "all", "-o", bare});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const JsonDoc doc = parseDocument(r.out);
    ASSERT_NE(doc, nullptr);
    json_object *records = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(doc.get(), "RECORDS", &records));
    ASSERT_EQ(json_object_array_length(records), jobCount);
    std::vector<std::string> headers;
    for (const std::string &n : names) headers.push_back(upper(n));
    for (size_t i = 0; i < jobCount; ++i) {
        json_object *rec = json_object_array_get_idx(records, i);
        EXPECT_EQ(keysOf(rec), headers);
        json_object_object_foreach(rec, key, value) {
            const json_type want =
                std::strcmp(key, "HRUSAGE") == 0 ? json_type_array : json_type_string;
            EXPECT_TRUE(json_object_is_type(value, want)) << key;
        }
    }
}

}  // namespace
