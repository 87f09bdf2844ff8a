// Tests of the job-affinity requirement parser and writer.
#include "batchlib/submit/job_affinity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

const char kEmptyMsg[] = "Error in the jobaff requirement: The jobaff requirement string was empty";

TEST(JobAffinity, CheckedTexts) {
    const std::string name39 = "a" + std::string(38, 'b');
    const std::string name40 = "a" + std::string(39, 'b');
    const std::string notValid40 =
        "Error in the attributes string: The attribute is not valid \"" + name40 + "\"";
    const struct {
        std::string text;
        int flags;
        int rc;
        std::string msg;  // for a failure
    } cases[] = {
        {"#gpu !old ~bad fast", 1, 0, ""},
        {"  gpu\tssd  ", 1, 0, ""},
        {"attribute(#gpu fast)", 1, 0, ""},
        {"attribute ( gpu )", 1, 0, ""},
        {"a.b=c-d_e9", 1, 0, ""},
        {name39, 1, 0, ""},
        {"gpu gpu", 0, 0, ""},
        {"samehost(1234)", 1, 0, ""},
        {"~samecu( 1234[7] )", 1, 0, ""},
        {"#samehost(5)", 1, 0, ""},
        {"attribute #gpu", 1, -10,
         "Error in the attributes string near \"attribute\": Expecting \"(\""},
        {"attribute(#gpu", 1, -10,
         "Error in the attributes string near \"(#gpu\": Expecting \")\""},
        {"samehostx", 1, -10,
         "Error in the \"samehost\" string near \"samehost\": Expecting \"(\""},
        {"attributes", 1, -10,
         "Error in the attributes string near \"attribute\": Expecting \"(\""},
        {"samecu(12", 1, -10, "Error in the attributes string near \"(12\": Expecting \")\""},
        {"# gpu", 1, -10, "Error in the \"# gpu\" string: Space is not allowed after \"#\""},
        {"! gpu", 1, -10, "Error in the \"! gpu\" string: Space is not allowed after \"!\""},
        {"!", 1, -1, "Error in the attributes string: The attribute name was empty after \"!\""},
        {"gpu !", 1, -1,
         "Error in the attributes string: The attribute name was empty after \"!\""},
        {"gpu gpu", 1, -1, "Error in attributes string: Duplicate attribute \"gpu\""},
        {"9gpu", 1, -1, "Error in the attributes string: The attribute is not valid \"9gpu\""},
        {"gpu/x", 1, -1, "Error in the attributes string: The attribute is not valid \"gpu/x\""},
        {name40, 1, -1, notValid40},
        {"gpu samecu", 1, -1,
         "Error in the attributes string: The attribute is not valid \"samecu\""},
        {"#attribute(gpu)", 1, -1,
         "Error in the attributes string: The attribute is not valid \"(gpu\""},
        {"attribute( )", 1, -1, "Error in the jobaff requirement: The attribute string was empty"},
        {"samehost()", 1, -1, "Error in the \"samehost\" string: The job ID was empty"},
        {"samehost(12[])", 1, -1,
         "Error in the \"samehost\" string: The job ID was not valid \"12[]\""},
        {"samehost([3])", 1, -1,
         "Error in the \"samehost\" string: The job ID was not valid \"[3]\""},
        {"samehost(1 2)", 1, -1,
         "Error in the \"samehost\" string: The job ID was not valid \"1 2\""},
        {"samecu(0)", 1, -1, "Error in the \"samecu\" string: The job ID was not valid \"0\""},
        {"", 1, -1, kEmptyMsg},
        {" \t ", 1, -1, kEmptyMsg},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        jobAffSetError("untouched");
        EXPECT_EQ(parseJobAffReq(c.text.c_str(), nullptr, c.flags), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(std::string(jobAffErrorText()), c.msg);
        }
    }
    EXPECT_EQ(parseJobAffReq(nullptr, nullptr, 1), -1);
    EXPECT_STREQ(jobAffErrorText(), kEmptyMsg);
    // A record is asked for without an address to put it.
    EXPECT_EQ(parseJobAffReq("gpu", nullptr, JOBAFF_RECORD), -5);
}

std::map<std::string, int> entriesOf(const jobAffReq *rec) {
    std::map<std::string, int> out;
    const auto *list = static_cast<const jobAffAttrList *>(rec->data);
    for (int i = 0; i < list->count; i++) out[list->names[i]] = list->kinds[i];
    return out;
}

TEST(JobAffinity, RecordsAndTheirText) {
    jobAffReq *rec = nullptr;
    ASSERT_EQ(parseJobAffReq("#gpu !old ~bad fast", &rec, 3), 0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->type, JOBAFF_ATTRIBUTE);
    const std::map<std::string, int> kinds = {{"gpu", 2}, {"old", 4}, {"bad", 8}, {"fast", 1}};
    EXPECT_EQ(entriesOf(rec), kinds);

    // The entries come in the list's (the table's) order.
    auto expectInListOrder = [&](int selection, const char *a, const char *b) {
        char *text = dumpJobAffReq(rec, selection);
        ASSERT_NE(text, nullptr);
        const std::string ab = std::string("attribute(") + a + " " + b + ")";
        const std::string ba = std::string("attribute(") + b + " " + a + ")";
        EXPECT_TRUE(text == ab || text == ba) << text;
        const auto *list = static_cast<const jobAffAttrList *>(rec->data);
        std::string order;
        for (int i = 0; i < list->count; i++) {
            const std::string entry = std::string(list->kinds[i] == 2   ? "#"
                                                  : list->kinds[i] == 4 ? "!"
                                                  : list->kinds[i] == 8 ? "~"
                                                                        : "") +
                                      list->names[i];
            if (entry == a || entry == b)
                order += (order.empty() ? "" : " ") + entry;
        }
        EXPECT_EQ(std::string(text), "attribute(" + order + ")");
        std::free(text);
    };
    expectInListOrder(1, "#gpu", "~bad");
    expectInListOrder(2, "!old", "fast");
    char *all = dumpJobAffReq(rec, 3);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::string(all).size(), std::string("attribute(#gpu !old ~bad fast)").size());
    std::free(all);

    // Without the strict flag a repeated name keeps its later kind.
    ASSERT_EQ(parseJobAffReq("gpu ~gpu", &rec, JOBAFF_RECORD), 0);
    EXPECT_EQ(entriesOf(rec), (std::map<std::string, int>{{"gpu", 8}}));
    EXPECT_EQ(dumpJobAffReq(rec, 2), nullptr);

    ASSERT_EQ(parseJobAffReq("~samecu( 1234[7] )", &rec, 3), 0);
    EXPECT_EQ(rec->type, JOBAFF_SAMECU);
    const auto *job = static_cast<const jobAffSameJob *>(rec->data);
    EXPECT_EQ(job->jobId, (static_cast<std::int64_t>(7) << 32) | 1234);
    EXPECT_EQ(job->kind, 8);
    char *text = dumpJobAffReq(rec, 1);
    EXPECT_STREQ(text, "~samecu(1234[7])");
    std::free(text);

    ASSERT_EQ(parseJobAffReq("samehost(1234)", &rec, 3), 0);
    EXPECT_EQ(dumpJobAffReq(rec, 1), nullptr);
    text = dumpJobAffReq(rec, 2);
    EXPECT_STREQ(text, "samehost(1234)");
    std::free(text);

    // A failed parse leaves the record it was given.
    jobAffReq *kept = rec;
    EXPECT_EQ(parseJobAffReq("samehost(x)", &rec, 3), -1);
    EXPECT_EQ(rec, kept);
    freeJobAffReqRec(rec);

    jobAffReq odd{7, nullptr};
    EXPECT_EQ(dumpJobAffReq(&odd, 3), nullptr);
    EXPECT_EQ(dumpJobAffReq(nullptr, 3), nullptr);
    freeJobAffReqRec(nullptr);
    freeJobAffAttrList(nullptr);
}

TEST(JobAffinity, LongListGrowsTheText) {
    std::string text;
    for (int i = 0; i < 100; i++) text += " #attr" + std::to_string(i);
    jobAffReq *rec = nullptr;
    ASSERT_EQ(parseJobAffReq(text.c_str(), &rec, 3), 0);
    char *dump = dumpJobAffReq(rec, 1);
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(std::string(dump).size(), std::string("attribute()").size() + text.size() - 1);
    std::free(dump);
    freeJobAffReqRec(rec);
}

TEST(JobAffinity, SkipSpacesAndMessages) {
    char text[] = "  a b \t";
    char *p = text;
    EXPECT_EQ(jobAffSkipSpaces(&p), 0);
    EXPECT_STREQ(p, "a b");
    EXPECT_EQ(p, text + 2);
    EXPECT_EQ(text[0], '\0');
    char blank[] = " \n ";
    p = blank;
    EXPECT_EQ(jobAffSkipSpaces(&p), -1);
    p = nullptr;
    EXPECT_EQ(jobAffSkipSpaces(&p), -1);

    EXPECT_EQ(jobAffSetError("%s-%d", "x", 12), 4);
    EXPECT_STREQ(jobAffErrorText(), "x-12");
    // A message longer than the buffer is cut; the length is what the
    // formatting reports.
    const std::string huge(JOBAFF_MSG_SIZE + 10, 'z');
    EXPECT_EQ(jobAffSetError("%s", huge.c_str()), JOBAFF_MSG_SIZE + 10);
    EXPECT_EQ(std::string(jobAffErrorText()).size(), static_cast<std::size_t>(JOBAFF_MSG_SIZE - 1));
}

}  // namespace
