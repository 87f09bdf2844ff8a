// Kerberos tickets: both loaders over the system's Kerberos library and
// without it, and the ticket calls against file caches this test writes
// (no key distribution centre: the realm's only one is a closed local port).
#include "baselib/auth/krb_ticket.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The test's own handle on the library, to write caches.
struct Krb {
    void *lib = dlopen("libkrb5.so.3", RTLD_NOW | RTLD_LOCAL);
    ~Krb() {
        if (lib)
            dlclose(lib);
    }
    template <typename T>
    T fn(const char *name) const {
        return reinterpret_cast<T>(dlsym(lib, name));
    }
};

class KrbTicket : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zqvkrbtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        tmp = dir + "/tmp";
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        std::ofstream(dir + "/krb5.conf") << "[libdefaults]\n"
                                             " default_realm = TEST.REALM\n"
                                             " dns_lookup_kdc = false\n"
                                             " dns_lookup_realm = false\n"
                                             " udp_preference_limit = 1\n"
                                             "[realms]\n"
                                             " TEST.REALM = {\n  kdc = 127.0.0.1:1\n }\n";
        setenv("KRB5_CONFIG", (dir + "/krb5.conf").c_str(), 1);
        setenv("KRB5CCNAME", ("FILE:" + dir + "/cc").c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        now = static_cast<krb5_timestamp>(std::time(nullptr));
    }
    void TearDown() override {
        krb5Unload_();
        base_krb5Unload_();
        std::filesystem::remove_all(dir);
    }

    bool haveLibrary() const { return k.lib != nullptr; }

    krb5_principal principal(krb5_context ctx, const char *first, const char *second = nullptr) {
        auto build = k.fn<krb5_build_principal_ext_fn>("krb5_build_principal_ext");
        krb5_principal p = nullptr;
        const char realm[] = "TEST.REALM";
        krb5_error_code rc =
            second
                ? build(ctx, &p, 10u, realm, static_cast<unsigned>(std::strlen(first)), first,
                        static_cast<unsigned>(std::strlen(second)), second, 0)
                : build(ctx, &p, 10u, realm, static_cast<unsigned>(std::strlen(first)), first, 0);
        EXPECT_EQ(rc, 0);
        return p;
    }

    // A cache for alice@TEST.REALM holding one credential per entry:
    // {server second component or null for "host/other", end time, ticket}.
    struct Cred {
        bool tgt;
        krb5_timestamp end;
        const char *ticket;
    };
    void writeCache(const std::string &name, std::initializer_list<Cred> creds) {
        krb5_context ctx = nullptr;
        ASSERT_EQ(k.fn<krb5_init_context_fn>("krb5_init_context")(&ctx), 0);
        krb5_ccache cc = nullptr;
        ASSERT_EQ(k.fn<krb5_cc_resolve_fn>("krb5_cc_resolve")(ctx, name.c_str(), &cc), 0);
        krb5_principal client = principal(ctx, "alice");
        ASSERT_EQ(k.fn<krb5_cc_initialize_fn>("krb5_cc_initialize")(ctx, cc, client), 0);
        for (const Cred &c : creds) {
            krb5_principal server =
                c.tgt ? principal(ctx, "krbtgt", "TEST.REALM") : principal(ctx, "host", "other");
            krb5_creds cred{};
            cred.client = client;
            cred.server = server;
            cred.keyblock.enctype = 18;
            cred.times = {now - 60, now - 60, c.end, c.end + 3600};
            cred.ticket.length = static_cast<unsigned>(std::strlen(c.ticket));
            cred.ticket.data = const_cast<char *>(c.ticket);
            EXPECT_EQ(k.fn<krb5_cc_store_cred_fn>("krb5_cc_store_cred")(ctx, cc, &cred), 0);
            k.fn<krb5_free_principal_fn>("krb5_free_principal")(ctx, server);
        }
        k.fn<krb5_free_principal_fn>("krb5_free_principal")(ctx, client);
        k.fn<krb5_cc_close_fn>("krb5_cc_close")(ctx, cc);
        k.fn<krb5_free_context_fn>("krb5_free_context")(ctx);
    }
    std::string defaultCache() const { return "FILE:" + dir + "/cc"; }

    // Entries left in the temporary directory.
    int tmpEntries() const {
        int n = 0;
        for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(tmp)) ++n;
        return n;
    }

    Krb k;
    std::string dir, tmp;
    krb5_timestamp now = 0;
};

TEST_F(KrbTicket, LoadersFailCleanlyWithoutTheLibrary) {
    const char *saved = krb5LibFiles_[KRB5_LIB_MAIN];
    krb5LibFiles_[KRB5_LIB_MAIN] = "libkrb5-absent.so.99";
    EXPECT_EQ(krb5Init("/nonexistent;/also/missing", 0), -1);
    EXPECT_EQ(krb5Init(nullptr, 0), -1);
    EXPECT_EQ(base_krb5Init(""), -1);
    EXPECT_EQ(krb5HasExtendedApi_(), 0);
    // Every call answers -1 while nothing is loaded.
    krb5TicketBlob blob{0, nullptr};
    EXPECT_EQ(krb5_getforwardable_ticket(&blob), -1);
    EXPECT_EQ(base_krb5_getforwardable_ticket(&blob), -1);
    EXPECT_EQ(blob.data, nullptr);
    char name[64];
    EXPECT_EQ(krb5_get_user_from_ticket(name, 1, sizeof name), -1);
    EXPECT_EQ(krb5_getTGTtime(defaultCache().c_str()), -1);
    EXPECT_EQ(krb5_trytoNewTicket(defaultCache().c_str(), 60), -1);
    krb5_creds match{}, out{};
    EXPECT_EQ(zqv_retrieve_last_matched_cred_from_cache(nullptr, nullptr, &match, &out), -1);
    EXPECT_EQ(krb5Unload_(), 0);
    EXPECT_EQ(base_krb5Unload_(), 0);
    // A library that lacks the entry points leaves the loader unloaded.
    krb5LibFiles_[KRB5_LIB_MAIN] = "libcom_err.so.2";
    if (void *probe = dlopen("libcom_err.so.2", RTLD_NOW)) {
        dlclose(probe);
        EXPECT_EQ(krb5Init("", 0), -1);
        EXPECT_EQ(base_krb5Init(""), -1);
    }
    krb5LibFiles_[KRB5_LIB_MAIN] = saved;
    EXPECT_EQ(tmpEntries(), 0);
}

TEST_F(KrbTicket, LoadersFindTheSystemLibrary) {
    if (!haveLibrary())
        GTEST_SKIP() << "no Kerberos library on this machine";
    // Missing directories of the list are passed over; the default search
    // finds the library.
    EXPECT_EQ(krb5Init("/nonexistent, /missing:/gone", 0), 0);
    EXPECT_EQ(krb5Init(nullptr, 0), 1);  // already loaded
    EXPECT_EQ(krb5HasExtendedApi_(), 1);
    EXPECT_EQ(krb5Unload_(), 0);
    EXPECT_EQ(krb5HasExtendedApi_(), 0);
    EXPECT_EQ(krb5Init(nullptr, 0), 0);

    // The base copy does without the support library; the batch copy not.
    krb5Unload_();
    const char *saved = krb5LibFiles_[0];
    krb5LibFiles_[0] = "libkrb5support-absent.so.0";
    EXPECT_EQ(krb5Init(nullptr, 0), -1);
    EXPECT_EQ(base_krb5Init(nullptr), 0);
    EXPECT_EQ(base_krb5Init(nullptr), 1);
    krb5LibFiles_[0] = saved;
}

TEST_F(KrbTicket, ForwardableTicketIsTheCacheOfPrincipalAndTgt) {
    if (!haveLibrary())
        GTEST_SKIP() << "no Kerberos library on this machine";
    writeCache(defaultCache(), {{false, now + 600, "OTHERTICKET"}, {true, now + 600, "TGTBYTES"}});
    ASSERT_EQ(krb5Init(nullptr, 0), 0);
    ASSERT_EQ(base_krb5Init(nullptr), 0);
    for (auto get : {krb5_getforwardable_ticket, base_krb5_getforwardable_ticket}) {
        krb5TicketBlob blob{0, nullptr};
        ASSERT_EQ(get(&blob), 0);
        ASSERT_NE(blob.data, nullptr);
        std::string bytes(blob.data, blob.length);
        EXPECT_EQ(bytes.substr(0, 2), std::string("\x05\x04", 2));  // a file cache
        EXPECT_NE(bytes.find("alice"), std::string::npos);
        EXPECT_NE(bytes.find("TGTBYTES"), std::string::npos);
        EXPECT_EQ(bytes.find("OTHERTICKET"), std::string::npos);  // only the TGT travels
        // The temporary cache and its private folder are gone.
        EXPECT_EQ(tmpEntries(), 0);
        free(blob.data);
    }
}

TEST_F(KrbTicket, ForwardingFailuresLeaveNoFileBehind) {
    if (!haveLibrary())
        GTEST_SKIP() << "no Kerberos library on this machine";
    ASSERT_EQ(krb5Init(nullptr, 0), 0);
    krb5TicketBlob blob{0, nullptr};
    // No cache at all, then a cache without a TGT.
    EXPECT_EQ(krb5_getforwardable_ticket(&blob), -1);
    writeCache(defaultCache(), {{false, now + 600, "OTHERTICKET"}});
    EXPECT_EQ(krb5_getforwardable_ticket(&blob), -1);
    EXPECT_EQ(blob.data, nullptr);
    // A temporary directory where nothing can be made.
    writeCache(defaultCache(), {{true, now + 600, "TGTBYTES"}});
    setenv("TMPDIR", (dir + "/missing").c_str(), 1);
    EXPECT_EQ(krb5_getforwardable_ticket(&blob), -1);
    EXPECT_EQ(blob.data, nullptr);
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(tmpEntries(), 0);
}

TEST_F(KrbTicket, TemporaryCacheFileIsPrivate) {
    for (auto make : {krb5TempFileName_, base_krb5TempFileName_}) {
        char *name = make("krb5c");
        ASSERT_NE(name, nullptr);
        std::string path(name);
        std::string folder = path.substr(0, path.rfind('/'));
        EXPECT_EQ(folder.substr(0, tmp.size() + 1), tmp + "/");
        EXPECT_EQ(path.substr(folder.size() + 1, 5), "krb5c");
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        krb5RemoveTempFile_(path.c_str());
        EXPECT_EQ(tmpEntries(), 0);
    }
    // Two names are never the same file.
    std::string first = krb5TempFileName_("krb5c");
    std::string second = krb5TempFileName_("krb5c");
    EXPECT_NE(first, second);
    krb5RemoveTempFile_(first.c_str());
    krb5RemoveTempFile_(second.c_str());
    EXPECT_EQ(tmpEntries(), 0);
}

TEST_F(KrbTicket, OwnerNameOfTheDefaultCache) {
    if (!haveLibrary())
        GTEST_SKIP() << "no Kerberos library on this machine";
    writeCache(defaultCache(), {{true, now + 600, "T"}});
    ASSERT_EQ(krb5Init(nullptr, 0), 0);
    struct Case {
        int strip;
        int len;
        std::string expect;  // the bytes written; '#' marks untouched ones
    } cases[] = {
        {0, 20, std::string("alice@TEST.REALM\0###", 20)},
        {1, 20, std::string("alice\0##############", 20)},
        {1, 5, "alice###############"},  // fills the buffer: no terminator
        {1, 3, "ali#################"},
    };
    for (const auto &c : cases) {
        char buf[20];
        std::memset(buf, '#', sizeof buf);
        ASSERT_EQ(krb5_get_user_from_ticket(buf, c.strip, c.len), 0);
        EXPECT_EQ(std::string(buf, sizeof buf), c.expect);
    }
    unsetenv("KRB5CCNAME");
    setenv("KRB5CCNAME", ("FILE:" + dir + "/none").c_str(), 1);
    char buf[20];
    EXPECT_EQ(krb5_get_user_from_ticket(buf, 1, sizeof buf), -1);
}

TEST_F(KrbTicket, EndTimeAndRenewalDecisions) {
    if (!haveLibrary())
        GTEST_SKIP() << "no Kerberos library on this machine";
    ASSERT_EQ(krb5Init(nullptr, 0), 0);
    const std::string live = "FILE:" + dir + "/live";
    const std::string expired = "FILE:" + dir + "/expired";
    const std::string noTgt = "FILE:" + dir + "/notgt";
    writeCache(live, {{true, now + 100, "T"}});
    writeCache(expired, {{true, now - 100, "T"}});
    writeCache(noTgt, {{false, now + 100, "T"}});
    EXPECT_EQ(krb5_getTGTtime(live.c_str()), now + 100);
    EXPECT_EQ(krb5_getTGTtime(noTgt.c_str()), -1);
    EXPECT_EQ(krb5_getTGTtime(("FILE:" + dir + "/absent").c_str()), -1);
    EXPECT_EQ(krb5_getTGTtime(nullptr), -1);

    EXPECT_EQ(krb5_trytoNewTicket(live.c_str(), 60), 0);    // ends after the interval
    EXPECT_EQ(krb5_trytoNewTicket(live.c_str(), 200), -1);  // renewal tried; no KDC answers
    EXPECT_EQ(krb5_trytoNewTicket(expired.c_str(), 60), -2);
    EXPECT_EQ(krb5_trytoNewTicket(noTgt.c_str(), 60), -1);
    EXPECT_EQ(krb5_trytoNewTicket(nullptr, 60), -1);
    EXPECT_EQ(krb5_trytoNewTicket(live.c_str(), -1), -1);
    // The failed renewal left the cache as it was.
    EXPECT_EQ(krb5_getTGTtime(live.c_str()), now + 100);
}

TEST_F(KrbTicket, LastMatchingCredentialOfACache) {
    if (!haveLibrary())
        GTEST_SKIP() << "no Kerberos library on this machine";
    ASSERT_EQ(krb5Init(nullptr, 0), 0);
    writeCache(defaultCache(), {{true, now + 100, "FIRST"},
                                {false, now + 100, "OTHER"},
                                {true, now + 200, "SECOND"},
                                {false, now + 300, "LAST"}});
    krb5_context ctx = nullptr;
    ASSERT_EQ(k.fn<krb5_init_context_fn>("krb5_init_context")(&ctx), 0);
    krb5_ccache cc = nullptr;
    ASSERT_EQ(k.fn<krb5_cc_resolve_fn>("krb5_cc_resolve")(ctx, defaultCache().c_str(), &cc), 0);
    krb5_creds match{};
    match.client = principal(ctx, "alice");
    match.server = principal(ctx, "krbtgt", "TEST.REALM");
    krb5_creds out{};
    ASSERT_EQ(zqv_retrieve_last_matched_cred_from_cache(ctx, cc, &match, &out), 0);
    EXPECT_EQ(std::string(out.ticket.data, out.ticket.length), "SECOND");
    EXPECT_EQ(out.times.endtime, now + 200);
    k.fn<krb5_free_cred_contents_fn>("krb5_free_cred_contents")(ctx, &out);

    krb5_principal nobody = principal(ctx, "nobody", "here");
    std::swap(match.server, nobody);
    EXPECT_EQ(zqv_retrieve_last_matched_cred_from_cache(ctx, cc, &match, &out), -1);
    std::swap(match.server, nobody);
    EXPECT_EQ(zqv_retrieve_last_matched_cred_from_cache(ctx, cc, nullptr, &out), -1);
    EXPECT_EQ(zqv_retrieve_last_matched_cred_from_cache(ctx, cc, &match, nullptr), -1);

    auto freePrincipal = k.fn<krb5_free_principal_fn>("krb5_free_principal");
    freePrincipal(ctx, nobody);
    freePrincipal(ctx, match.client);
    freePrincipal(ctx, match.server);
    k.fn<krb5_cc_close_fn>("krb5_cc_close")(ctx, cc);
    k.fn<krb5_free_context_fn>("krb5_free_context")(ctx);
}

TEST(KrbTicketText, HexadecimalEncoding) {
    struct Case {
        std::string bytes;
        const char *text;
    } cases[] = {
        {std::string("\x00\xab", 2), "00AB"},
        {"", ""},
        {"\x01\x23\x45\x67\x89\xcd\xef\xff", "0123456789CDEFFF"},
    };
    for (const auto &c : cases) {
        krb5TicketBlob blob{static_cast<std::int32_t>(c.bytes.size()),
                            const_cast<char *>(c.bytes.data())};
        char *text = vqglanceGetTGTEncoded(&blob);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        free(text);
    }
    krb5TicketBlob empty{0, nullptr};
    char *text = vqglanceGetTGTEncoded(&empty);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    free(text);
}

}  // namespace
