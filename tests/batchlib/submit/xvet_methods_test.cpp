// Tests of the check-method text parser and of the extension bit words.
#include "batchlib/submit/xvet_methods.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/auth/ext_prog.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/submit_job_req.h"
#include "tests/fakes/allocation_count.h"
#include "tests/fakes/log_capture.h"

namespace {

struct Method {
    std::string name;
    const char *args;     // null: no parentheses
    const char *rawArgs;  // null: no parentheses
};

std::vector<xvetEnt *> entries(linkedList *list) {
    std::vector<xvetEnt *> out;
    auto *head = reinterpret_cast<listEntry *>(list);
    for (listEntry *e = head->forw; e != head; e = e->forw)
        out.push_back(reinterpret_cast<xvetEnt *>(e));
    return out;
}

void expectMethods(linkedList *list, const std::vector<Method> &want) {
    ASSERT_NE(list, nullptr);
    const std::vector<xvetEnt *> got = entries(list);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(got[i]->name, want[i].name.c_str());
        if (want[i].args == nullptr)
            EXPECT_EQ(got[i]->args, nullptr);
        else
            EXPECT_STREQ(got[i]->args, want[i].args);
        if (want[i].rawArgs == nullptr)
            EXPECT_EQ(got[i]->rawArgs, nullptr);
        else
            EXPECT_STREQ(got[i]->rawArgs, want[i].rawArgs);
    }
}

// An argument list of n arguments "a" for the method m.
std::string listOf(int n) {
    std::string text = "m(";
    for (int i = 0; i < n; ++i) text += i == 0 ? "a" : ",a";
    return text + ")";
}

TEST(XvetMethods, TextsParseIntoMethodsInOrder) {
    const struct {
        const char *text;
        std::vector<Method> methods;
    } cases[] = {
        {"m1", {{"m1", nullptr, nullptr}}},
        {"  m1  m2 ", {{"m1", nullptr, nullptr}, {"m2", nullptr, nullptr}}},
        {"m1(1, x y,) m2", {{"m1", "\"1\" \"x y\" \"\"", "1, x y,"}, {"m2", nullptr, nullptr}}},
        {"m1 (a)", {{"m1", "\"a\"", "a"}}},
        {"m()", {{"m", "\"\"", ""}}},
        {"m( , )", {{"m", "\"\" \"\"", " , "}}},
        // A repeated name keeps its first place and takes the last arguments.
        {"a(1) b a(2)", {{"a", "\"2\"", "2"}, {"b", nullptr, nullptr}}},
        {"a(1) b a", {{"a", nullptr, nullptr}, {"b", nullptr, nullptr}}},
        // Escapes keep the escaped character and lose the backslash; the raw
        // text runs to the first ")" as written, escaped or not.
        {"m(a\\,b, c\\), d\\ )", {{"m", "\"a,b\" \"c)\" \"d \"", "a\\,b, c\\"}}},
        {"m(x\\\\ )", {{"m", "\"x\\\"", "x\\\\ "}}},
        {"m(a b  ,c\t)", {{"m", "\"a b\" \"c\"", "a b  ,c\t"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        linkedList *list = nullptr;
        ASSERT_EQ(parseXvetNameAndArgs(c.text, &list), XVET_PARSE_OK);
        expectMethods(list, c.methods);
        freeXvetList(list);
        EXPECT_EQ(parseXvetNameAndArgs(c.text, nullptr), XVET_PARSE_OK);
    }
}

TEST(XvetMethods, FaultsGiveTheirCodesAndLeaveNoList) {
    const std::string longArg(1025, 'x');
    const std::string escapedLongArg = std::string(1023, 'x') + "\\,";  // 1024 once unescaped
    const struct {
        std::string text;
        int code;
    } cases[] = {
        {"(a)", XVET_PARSE_PAREN_NO_NAME},
        {"m(a) (b)", XVET_PARSE_PAREN_NO_NAME},
        {"m(a", XVET_PARSE_PAREN_MISMATCH},
        {"m(", XVET_PARSE_PAREN_MISMATCH},
        {"m(a\\)", XVET_PARSE_PAREN_MISMATCH},
        {")", XVET_PARSE_PAREN_MISMATCH},
        {"m)", XVET_PARSE_PAREN_MISMATCH},
        {"m1 m2(a) )", XVET_PARSE_PAREN_MISMATCH},
        {"m(a(b))", XVET_PARSE_PAREN_MISMATCH},
        {"m(a, (b))", XVET_PARSE_PAREN_MISMATCH},
        {listOf(128), XVET_PARSE_OK},
        {listOf(129), XVET_PARSE_TOO_MANY_ARGS},
        {"m(" + std::string(128, ',') + ")", XVET_PARSE_TOO_MANY_ARGS},  // 129 empty ones
        {"m(" + std::string(127, ',') + ")", XVET_PARSE_OK},
        {"m(" + std::string(1024, 'x') + ")", XVET_PARSE_OK},
        {"m(" + longArg + ")", XVET_PARSE_ARG_TOO_LONG},
        {"m(" + longArg + "   )", XVET_PARSE_ARG_TOO_LONG},
        {"m(" + std::string(1024, 'x') + "   )", XVET_PARSE_OK},
        {"m(" + escapedLongArg + ")", XVET_PARSE_OK},
        {"m(a) n(" + longArg + ")", XVET_PARSE_ARG_TOO_LONG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto *sentinel = reinterpret_cast<linkedList *>(this);
        linkedList *list = sentinel;
        EXPECT_EQ(parseXvetNameAndArgs(c.text.c_str(), &list), c.code);
        if (c.code == XVET_PARSE_OK)
            freeXvetList(list);
        else
            EXPECT_EQ(list, sentinel);
        EXPECT_EQ(parseXvetNameAndArgs(c.text.c_str(), nullptr), c.code);
    }
}

TEST(XvetMethods, CheckingAloneAllocatesNothing) {
    if (!fakes::allocationsCounted())
        GTEST_SKIP() << "allocations are counted only in the sanitizer build";
    for (const char *text : {"m1(1, x y,) m2 m1(z)", "m(a", "(a)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fakes::allocationsOf(1,
                                       [&] {
                                           parseXvetNameAndArgs(text, nullptr);
                                           return true;
                                       }),
                  0);
    }
    linkedList *list = reinterpret_cast<linkedList *>(this);
    EXPECT_EQ(parseXvetNameAndArgs(nullptr, &list), XVET_PARSE_OK);
    EXPECT_EQ(list, reinterpret_cast<linkedList *>(this));
}

TEST(XvetMethods, ArgumentListLeavesTheCursorOnItsEnd) {
    char text[] = "a, b) rest";
    char *cursor = text;
    char *joined = reinterpret_cast<char *>(1);
    ASSERT_EQ(parseXvetArgList(&cursor, &joined, 1), XVET_PARSE_OK);
    EXPECT_EQ(cursor, text + 4);
    EXPECT_STREQ(joined, "\"a\" \"b\"");
    std::free(joined);

    cursor = text;
    ASSERT_EQ(parseXvetArgList(&cursor, &joined, 0), XVET_PARSE_OK);
    EXPECT_EQ(joined, nullptr);
    EXPECT_EQ(cursor, text + 4);

    char open[] = "a, b";
    cursor = open;
    joined = reinterpret_cast<char *>(1);
    EXPECT_EQ(parseXvetArgList(&cursor, &joined, 1), XVET_PARSE_PAREN_MISMATCH);
    EXPECT_EQ(cursor, open);
    EXPECT_EQ(joined, nullptr);
}

TEST(XvetMethods, CatenationQuotesAndJoins) {
    char *joined = catenateXvetArguments(nullptr, "abc", 2);
    EXPECT_STREQ(joined, "\"ab\"");
    joined = catenateXvetArguments(joined, "x y", 3);
    EXPECT_STREQ(joined, "\"ab\" \"x y\"");
    joined = catenateXvetArguments(joined, nullptr, 5);
    EXPECT_STREQ(joined, "\"ab\" \"x y\" \"\"");
    std::free(joined);
}

TEST(XvetMethods, ListLookupAndReplacement) {
    EXPECT_EQ(findXvetByName(nullptr, "a"), nullptr);
    linkedList *list = listCreate("xvet list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(findXvetByName(list, nullptr), nullptr);
    auto make = [](const char *name) {
        auto *e = static_cast<xvetEnt *>(std::calloc(1, sizeof(xvetEnt)));
        e->name = name != nullptr ? strdup(name) : nullptr;
        return e;
    };
    EXPECT_EQ(addXvet(list, make(nullptr)), 0);  // unnamed entries are passed over
    EXPECT_EQ(addXvet(list, make("a")), 0);
    EXPECT_EQ(addXvet(list, make("b")), 0);
    xvetEnt *upper = make("A");
    EXPECT_EQ(addXvet(list, upper), 0);
    EXPECT_EQ(findXvetByName(list, "A"), upper);

    const std::uint32_t savedClasses = logClassMask;
    logClassMask |= LC_TRACE;
    xvetEnt *second = make("a");
    {
        LogCapture log;
        EXPECT_EQ(addXvet(list, second), 0);
        EXPECT_TRUE(LogCapture::saw("addXvet: method <a> is specified before: replace it"));
    }
    logClassMask = savedClasses;
    const std::vector<xvetEnt *> got = entries(list);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1], second);
    EXPECT_EQ(findXvetByName(list, "a"), second);
    EXPECT_STREQ(got[2]->name, "b");
    freeXvetList(list);
    freeXvetList(nullptr);
    freeXvetEnt(nullptr);
}

TEST(XvetMethods, ExtensionWordsKeepDecimalText) {
    idValueList *ext = nullptr;
    EXPECT_EQ(getSubExtOptions(ext), 0u);
    ASSERT_EQ(setSubExtOptions(&ext, ZJQ_SUB5_QXW), 0);
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(findIdValue(ext, SUB_EXT_OPTIONS_ID), "8");
    EXPECT_EQ(setSubExtOptions(&ext, 0x80000000u), 0);
    EXPECT_STREQ(findIdValue(ext, SUB_EXT_OPTIONS_ID), "2147483656");
    EXPECT_EQ(getSubExtOptions(ext), 0x80000008u);
    EXPECT_EQ(clearSubExtOptions(&ext, 0x80000008u), 0);
    EXPECT_STREQ(findIdValue(ext, SUB_EXT_OPTIONS_ID), "0");

    EXPECT_EQ(setSubExtBits(&ext, ZJQ_SUB6_NOTIFY | ZJQ_SUB6_JOBAFF, SUB_EXT_BITS_ID), 0);
    EXPECT_STREQ(findIdValue(ext, SUB_EXT_BITS_ID), "20");
    EXPECT_EQ(clearSubExtBits(&ext, ZJQ_SUB6_NOTIFY, SUB_EXT_BITS_ID), 0);
    EXPECT_EQ(getSubExtBits(ext, SUB_EXT_BITS_ID), ZJQ_SUB6_JOBAFF);
    EXPECT_EQ(getSubExtOptions(ext), 0u);  // the two words are apart

    for (const char *text : {"abc", ""}) {
        addIdValuePair(&ext, SUB_EXT_OPTIONS_ID, text);
        EXPECT_EQ(getSubExtOptions(ext), 0u) << text;
    }
    EXPECT_EQ(setSubExtOptions(&ext, 0x2), 0);
    EXPECT_STREQ(findIdValue(ext, SUB_EXT_OPTIONS_ID), "2");

    EXPECT_EQ(setSubExtOptions(nullptr, 1), -1);
    EXPECT_EQ(clearSubExtOptions(nullptr, 1), -1);
    EXPECT_EQ(setSubExtBits(nullptr, 1, SUB_EXT_BITS_ID), -1);
    EXPECT_EQ(clearSubExtBits(nullptr, 1, SUB_EXT_BITS_ID), -1);
    freeIdValueList(&ext);

    // Clearing on a request without a list creates the word as 0.
    EXPECT_EQ(clearSubExtOptions(&ext, ZJQ_SUB5_QXW), 0);
    EXPECT_STREQ(findIdValue(ext, SUB_EXT_OPTIONS_ID), "0");
    freeIdValueList(&ext);
}

TEST(XvetMethods, LastOutputTextIsTheAbortedRunsText) {
    eData *last = lastEData_();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(getLastEDataText(), last->text);
}

}  // namespace
