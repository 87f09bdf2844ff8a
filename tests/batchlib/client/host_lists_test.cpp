// Tests of user host files, host-name files, the host-name order and the
// condensed-expression calls that report through the batch error number.
#include "batchlib/client/host_lists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/records/zjq_errno.h"

namespace {

// A private directory for the files of one test, removed with its files.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/host_lists_XXXXXX";
        char *made = mkdtemp(tmpl);
        dir_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        for (const std::string &f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string write(const std::string &name, const std::string &content) {
        std::string path = dir_ + "/" + name;
        if (FILE *fp = std::fopen(path.c_str(), "w")) {
            std::fputs(content.c_str(), fp);
            std::fclose(fp);
        }
        files_.push_back(path);
        return path;
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
    std::vector<std::string> files_;
};

using Entries = std::vector<std::pair<std::string, int>>;

Entries entriesOf(const allocHostInfo *list) {
    Entries out;
    for (int i = 0; list != nullptr && i < list->count; i++)
        out.emplace_back(list->allocHosts[i], list->numSlots[i]);
    return out;
}

TEST(HostFile, ReadsHostsAndSlots) {
    struct Case {
        const char *name;
        const char *content;
        Entries entries;
        int total;
    };
    const Case cases[] = {
        {"consecutive lines of a host add up",
         "hostA 2\nhostA\nhostB 4\n",
         {{"hostA", 3}, {"hostB", 4}},
         7},
        {"a host again later is a new entry", "a\nb 2\na\n", {{"a", 1}, {"b", 2}, {"a", 1}}, 4},
        {"comments and blank lines are skipped",
         "# site hosts\n\n   \nn1 3 # fast one\n  n2\n",
         {{"n1", 3}, {"n2", 1}},
         4},
        {"continuation joins two lines", "n1 \\\n 5\n", {{"n1", 5}}, 5},
        {"name starting with a digit", "9node 1\n", {{"9node", 1}}, 1},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string path = dir.write("hosts", c.content);
        allocHostInfo *list = nullptr;
        int line = 99;
        EXPECT_EQ(readHostFile(path.c_str(), &list, &line), c.total) << c.name;
        EXPECT_EQ(entriesOf(list), c.entries) << c.name;
        EXPECT_EQ(line, -1) << c.name;
        EXPECT_EQ(sumAllocSlots(list), c.total) << c.name;
        freeAllocHostInfo(&list);
    }
}

TEST(HostFile, BadFilesFailWithTheirErrorAndLine) {
    const std::string longest(1023, 'h');
    struct Case {
        const char *name;
        std::string content;
        int err;
        int line;
    };
    const Case cases[] = {
        {"zero slots", "hostA 0\n", ZJQE_BAD_HOSTFILE_FORMAT, 1},
        {"slots not a number", "hostA two\n", ZJQE_BAD_HOSTFILE_FORMAT, 1},
        {"negative slots", "hostA -1\n", ZJQE_BAD_HOSTFILE_FORMAT, 1},
        {"slots beyond an int", "hostA 99999999999\n", ZJQE_BAD_HOSTFILE_FORMAT, 1},
        {"a third word", "hostA\nhostB 2 3\n", ZJQE_BAD_HOSTFILE_FORMAT, 2},
        {"name not starting with a letter or digit", "a\n\n-x 1\n", ZJQE_BAD_HOSTFILE_FORMAT, 3},
        {"name longer than 1023 characters", longest + "x 1\n", ZJQE_BAD_HOSTFILE_FORMAT, 1},
        {"total beyond an int", "a 2147483647\nb 1\n", ZJQE_BAD_HOSTFILE_FORMAT, 2},
        {"empty file", "", ZJQE_BAD_HOSTFILE_FORMAT, -1},
        {"only comments", "# nothing\n   # here\n", ZJQE_BAD_HOSTFILE_FORMAT, -1},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string path = dir.write("hosts", c.content);
        allocHostInfo *list = nullptr;
        int line = 99;
        zjqerrno = 0;
        EXPECT_EQ(readHostFile(path.c_str(), &list, &line), -1) << c.name;
        EXPECT_EQ(zjqerrno, c.err) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(list, nullptr) << c.name;
    }

    // The longest name that fits is kept whole.
    TempDir dir;
    std::string path = dir.write("hosts", longest + " 2\n");
    allocHostInfo *list = nullptr;
    EXPECT_EQ(readHostFile(path.c_str(), &list, nullptr), 2);
    EXPECT_EQ(entriesOf(list), (Entries{{longest, 2}}));
    freeAllocHostInfo(&list);
}

TEST(HostFile, PathsThatCannotBeRead) {
    TempDir dir;
    allocHostInfo *list = nullptr;
    int line = 0;
    struct Case {
        const char *name;
        std::string path;
        int err;
    };
    const Case cases[] = {
        {"no such file", dir.path("missing"), ZJQE_BAD_HOSTFILE_ACCESS},
        {"name too long for the system", dir.path(std::string(300, 'n')), ZJQE_SYS_CALL},
        {"empty path", "", ZJQE_BAD_ARG},
    };
    for (const Case &c : cases) {
        zjqerrno = 0;
        EXPECT_EQ(readHostFile(c.path.c_str(), &list, &line), -1) << c.name;
        EXPECT_EQ(zjqerrno, c.err) << c.name;
        EXPECT_EQ(list, nullptr) << c.name;
    }
    zjqerrno = 0;
    EXPECT_EQ(readHostFile(nullptr, &list, &line), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(sumAllocSlots(nullptr), -1);
}

TEST(HostFile, LargeFileGrowsTheListWholly) {
    // More entries than one growth step, each host distinct from the last.
    std::string content;
    Entries want;
    for (int i = 0; i < 1300; i++) {
        std::string name = "node" + std::to_string(i);
        content += name + " " + std::to_string(i % 7 + 1) + "\n";
        want.emplace_back(name, i % 7 + 1);
    }
    TempDir dir;
    std::string path = dir.write("hosts", content);
    allocHostInfo *list = nullptr;
    int total = readHostFile(path.c_str(), &list, nullptr);
    EXPECT_EQ(entriesOf(list), want);
    EXPECT_EQ(total, sumAllocSlots(list));
    freeAllocHostInfo(&list);
}

std::vector<std::string> takeNames(char **names, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
        out.emplace_back(names[i]);
        std::free(names[i]);
    }
    std::free(names);
    return out;
}

TEST(HostNameFile, FirstWordOfEachLine) {
    TempDir dir;
    std::string path = dir.write("names", "h1 extra words\n\n   h2\n# comment\nh3");
    char **names = nullptr;
    int n = readHostNameFile(&names, path.c_str());
    EXPECT_EQ(n, 3);
    EXPECT_EQ(takeNames(names, n), (std::vector<std::string>{"h1", "h2", "h3"}));

    std::string many;
    for (int i = 0; i < 600; i++) many += "n" + std::to_string(i) + "\n";
    path = dir.write("many", many);
    names = nullptr;
    n = readHostNameFile(&names, path.c_str());
    ASSERT_EQ(n, 600);
    std::vector<std::string> got = takeNames(names, n);
    EXPECT_EQ(got.front(), "n0");
    EXPECT_EQ(got.back(), "n599");
}

TEST(HostNameFile, Errors) {
    TempDir dir;
    std::string empty = dir.write("empty", "# only a comment\n\n");
    struct Case {
        const char *name;
        const char *path;
        bool namesGiven;
        int err;
    };
    std::string missing = dir.path("missing");
    const Case cases[] = {
        {"no name in the file", empty.c_str(), true, ZJQE_INTERNAL},
        {"file cannot be opened", missing.c_str(), true, ZJQE_SYS_CALL},
        {"no path", nullptr, true, ZJQE_BAD_ARG},
        {"no place for the names", empty.c_str(), false, ZJQE_BAD_ARG},
    };
    for (const Case &c : cases) {
        char **names = nullptr;
        zjqerrno = 0;
        EXPECT_EQ(readHostNameFile(c.namesGiven ? &names : nullptr, c.path), -1) << c.name;
        EXPECT_EQ(zjqerrno, c.err) << c.name;
        EXPECT_EQ(names, nullptr) << c.name;
    }
}

TEST(HostNameOrder, PlainNamesFirstThenByCluster) {
    std::vector<const char *> names = {"b@c2", "zeta", "a@c1", "alpha", "a@c2", "z@c1", "beta"};
    std::qsort(names.data(), names.size(), sizeof(char *), compareHostNames);
    std::vector<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got,
              (std::vector<std::string>{"alpha", "beta", "zeta", "a@c1", "z@c1", "a@c2", "b@c2"}));

    struct Pair {
        const char *a;
        const char *b;
        int sign;
    };
    const Pair pairs[] = {
        {"x", "x", 0},      {"h@c", "h@c", 0}, {"plain", "a@c", -1},     {"a@c", "plain", 1},
        {"z@a", "a@b", -1}, {"a@b", "z@a", 1}, {"a@same", "b@same", -1},
    };
    for (const Pair &p : pairs) {
        int r = compareHostNames(&p.a, &p.b);
        EXPECT_EQ((r > 0) - (r < 0), p.sign) << p.a << " " << p.b;
    }
}

TEST(CondensedHosts, FailuresReportTheBatchError) {
    int err = 0;
    EXPECT_EQ(countCondensedHosts("node[1-3]", &err), 3);

    int count = 0;
    char **list = expandCondensedHosts("node[1-2]", &count, 10, &err);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(takeNames(list, count), (std::vector<std::string>{"node1", "node2"}));

    count = 0;
    list = splitCondensedHosts("a[1-2]b[3-4]", &count, 10, &err);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(takeNames(list, count), (std::vector<std::string>{"a1b[3-4]", "a2b[3-4]"}));

    // Each failure leaves its error in zjqerrno.
    struct Case {
        const char *name;
        const char *expr;
        int limit;
        int err;
    };
    const Case cases[] = {
        {"start above end", "n[3-1]", 10, 345},
        {"more names than the limit", "n[1-5]", 3, 375},
    };
    for (const Case &c : cases) {
        zjqerrno = 0;
        count = 0;
        EXPECT_EQ(expandCondensedHosts(c.expr, &count, c.limit, &err), nullptr) << c.name;
        EXPECT_EQ(zjqerrno, c.err) << c.name;
        zjqerrno = 0;
        count = 0;
        EXPECT_EQ(splitCondensedHosts(c.expr, &count, c.limit, &err), nullptr) << c.name;
        EXPECT_EQ(zjqerrno, c.err) << c.name;
        zjqerrno = 0;
        count = 0;
        char **mine = nullptr;
        EXPECT_EQ(expandCondensedHostsMax(c.expr, &count, c.limit, &err, &mine), -1) << c.name;
        EXPECT_EQ(zjqerrno, c.err) << c.name;
        EXPECT_EQ(mine, nullptr) << c.name;
    }

    char **mine = nullptr;
    count = 0;
    ASSERT_EQ(expandCondensedHostsMax("m[1-2]", &count, 5, &err, &mine), 0);
    EXPECT_EQ(takeNames(mine, count), (std::vector<std::string>{"m1", "m2"}));
}

}  // namespace
