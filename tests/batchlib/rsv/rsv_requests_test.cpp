// The reservation and pool requests against the test master daemon: the
// checks that refuse a request before anything is sent, what the daemon
// receives, its answers and refusals, and the copies handed back.  Every
// buffer or record left behind on any path is a sanitizer report.
#include "batchlib/rsv/rsv_requests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/xtree_xdr.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/codec/info_req_xdr.h"
#include "batchlib/rsv/cal_dates.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// An add request whose texts are the test's own buffers.
struct AddReqSpec {
    // As the cases below use them: 0x1 is a user reservation, 0x2 a group one, 0x4 a system one,
    // 0x80000 says a name is given and 0x800000 asks for an empty reservation.
    int options = 0x1;
    std::string name = "alice";
    int slots = 2;
    std::vector<std::string> hosts{};
    std::string window = "1736150400-1736236800";
    // A flag of its own, because a std::string cannot be null and a missing window is a different
    // case from an empty text. The same holds for noDesc and noUnit.
    bool noWindow = false;
    std::string desc = "for the tests";
    bool noDesc = false;
    std::string rsvName{};
    bool noUnit = true;
};

// Owns the texts of one add request and points req at them. Those pointers lead into the object
// itself, so it has to stay alive and in place for as long as req is in use.
class RsvAddHolder {
  public:
    explicit RsvAddHolder(AddReqSpec spec) : spec_(std::move(spec)) {
        // The pointers are taken from spec_, after the move, and not from the constructor's
        // argument, whose strings have been given up by then.
        for (std::string &h : spec_.hosts) hostPtrs_.push_back(h.data());
        req.options = spec_.options;
        req.name = spec_.name.data();
        // The maximum is deliberately 5 above the minimum, so a test can see that the call sets it
        // back to the minimum: 2 to 7 becomes 2 to 2.
        req.procRange = {spec_.slots, spec_.slots + 5};
        req.numAskedHosts = static_cast<int>(hostPtrs_.size());
        req.askedHosts = hostPtrs_.empty() ? nullptr : hostPtrs_.data();
        req.timeWindow = spec_.noWindow ? nullptr : spec_.window.data();
        req.desc = spec_.noDesc ? nullptr : spec_.desc.data();
        req.rsvName = spec_.rsvName.data();
        req.rsvUnit = spec_.noUnit ? nullptr : unit_;
    }
    rsvAddReq req{};

  private:
    AddReqSpec spec_;
    std::vector<char *> hostPtrs_;
    char unit_[5] = "Slot";
};

// The requests' one-time windows lie in January 2025: the clock stands
// before them.
std::time_t rsvRequestClock() {
    return 1735732800;  // 1 January 2025 12:00 UTC
}

// Connects the requests to a test daemon that keeps reservations in memory and fixes the calendar
// clock, so the one-time windows still lie ahead whenever the tests run.
class RsvRequestTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        // The base class makes qhb, so its SetUp has to come first.
        state = fakes::serveReservations(*qhb);
        savedClock_ = calSetClock(rsvRequestClock);
    }
    void TearDown() override {
        // The clock is a process-wide setting. Putting the old one back keeps the January date out
        // of tests that run later.
        calSetClock(savedClock_);
        QhbTest::TearDown();
    }
    calClockFn savedClock_ = nullptr;
    // The last request of the opcode as the daemon decoded it.
    template <typename Rec>
    bool lastRequest(int opcode, bool_t (*codec)(XDR *, Rec *, ZQVHeader *), Rec *rec) {
        // The search goes from the newest request to the oldest, so an earlier request with the
        // same opcode is not picked up. What the codec allocates in rec belongs to the caller, who
        // releases it with the matching free.
        std::vector<fakes::QhbSeen> seen = qhb->requests();
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->hdr.opcode == opcode)
                return fakes::decodeQhbBody(*it, codec, rec);
        // No such request was received; rec is left untouched and has nothing to release.
        return false;
    }
    std::vector<std::string> heldIds() {
        // The daemon works on the same list, so the ids are copied out under its lock and compared
        // after it is released.
        std::lock_guard<std::mutex> lock(state->mu);
        return state->fixture.rsvIds;
    }
    std::shared_ptr<fakes::QhbRsvState> state;
};

// Each case breaks one rule of an otherwise acceptable request. The overlong host stands second in
// its list, so the check has to go past the first name, and the long name has 1 + 40 = 41
// characters, one more than allowed. A missing window gives the time error, whereas a window on an
// empty reservation is a bad argument.
TEST_F(RsvRequestTest, AddRefusedBeforeSending) {
    struct Case {
        const char *what;
        AddReqSpec spec;
        int err;
    } cases[] = {
        {"options 0", {.options = 0}, ZJQE_BAD_ARG},
        {"user reservation without users", {.name = ""}, ZJQE_BAD_ARG},
        {"negative -n", {.slots = -1}, ZJQE_BAD_ARG},
        {"system reservation with a unit", {.options = 0x4, .noUnit = false}, ZJQE_BAD_ARG},
        {"user reservation of no slots", {.slots = 0}, ZJQE_BAD_ARG},
        {"empty reservation of a group",
         {.options = 0x2 | 0x800000, .slots = 0, .noWindow = true},
         ZJQE_BAD_ARG},
        {"empty reservation with -n",
         {.options = 0x1 | 0x800000, .slots = 1, .noWindow = true},
         ZJQE_BAD_ARG},
        {"empty reservation with a window", {.options = 0x1 | 0x800000, .slots = 0}, ZJQE_BAD_ARG},
        {"70-character host", {.hosts = {"h", std::string(70, 'h')}}, ZJQE_BAD_HOST},
        {"41-character name",
         {.options = 0x1 | 0x80000, .rsvName = "a" + std::string(40, 'b')},
         ZJQE_RSV_BAD_NAME},
        {"name starting with a digit",
         {.options = 0x1 | 0x80000, .rsvName = "1week"},
         ZJQE_RSV_BAD_NAME},
        {"no window", {.noWindow = true}, ZJQE_BAD_TIME},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        RsvAddHolder h(c.spec);
        // A marker text in the id buffer shows that a refused call does not write there.
        char id[RSV_ID_BUF_SIZE] = "untouched";
        // zjqerrno keeps its value between calls, so it is cleared to keep the last case's error
        // from passing for this one's.
        zjqerrno = 0;
        EXPECT_EQ(zjq_addReservation(&h.req, id), -1);
        EXPECT_EQ(zjqerrno, c.err);
        EXPECT_STREQ(id, "untouched");
    }
    zjqerrno = 0;
    EXPECT_EQ(zjq_addReservation(nullptr, nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // The count covers the whole test: not one of the refused requests reached the daemon.
    EXPECT_EQ(qhb->count(RSV_REQ_ADD), 0);
}

// The daemon starts with alice#1 and bob#2, so the new ids count on from 3, and the cases depend
// on their order. The part before the # is the first user of the list, "bob" from "bob carol", or
// "system" when no user is given. The 76-character host entry passes where 70 plain characters are
// refused, because its brackets mark it as a group of hosts.
TEST_F(RsvRequestTest, AddSendsTheCheckedRequestAndReturnsTheNewId) {
    struct Case {
        const char *what;
        AddReqSpec spec;
        const char *id;
    } cases[] = {
        {"user reservation", {.desc = std::string(600, 'd')}, "alice#3"},
        {"host group names may be long",
         {.name = "bob carol", .hosts = {"rack[" + std::string(70, '1') + "]"}, .noDesc = true},
         "bob#4"},
        {"system reservation", {.options = 0x4, .name = "", .slots = 0}, "system#5"},
        {"named empty reservation",
         {.options = 0x1 | 0x800000 | 0x80000, .slots = 0, .noWindow = true, .rsvName = "Week-1_a"},
         "alice#6"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        RsvAddHolder h(c.spec);
        char id[RSV_ID_BUF_SIZE] = "";
        ASSERT_EQ(zjq_addReservation(&h.req, id), 0) << zjqerrno;
        EXPECT_STREQ(id, c.id);
        // The call changes the caller's own record: the maximum is pulled down to the minimum
        // before sending.
        EXPECT_EQ(h.req.procRange.max, h.req.procRange.min);
        rsvAddReq got{};
        ASSERT_TRUE(lastRequest(RSV_REQ_ADD, xdr_rsvAddReq, &got));
        EXPECT_EQ(got.options, c.spec.options);
        EXPECT_EQ(got.procRange.max, c.spec.slots);
        // The daemon gets at most 512 characters of the 600 in the first case, and a null
        // description arrives as an empty text.
        const std::string desc = c.spec.noDesc ? "" : c.spec.desc.substr(0, 512);
        EXPECT_STREQ(got.desc, desc.c_str());
        EXPECT_EQ(got.numAskedHosts, static_cast<int>(c.spec.hosts.size()));
        // Decoding allocated the texts and the host list inside got, so they are released through
        // the same codec.
        xdr_freeWith_(xdr_rsvAddReq, &got, nullptr);
    }
    // The two reservations held at the start plus the four added here.
    EXPECT_EQ(heldIds().size(), 6u);
}

// The answers are raw XDR bodies, in which four length bytes come before a text. The cut id
// announces 0x20 = 32 characters and delivers 3. Its literal is split in two because a hex escape
// would otherwise swallow the letters "abc" as further digits. The overlong id is complete, 256
// announced and 256 sent, so its length alone is refused.
TEST_F(RsvRequestTest, AddReplyFaults) {
    struct Case {
        const char *what;
        fakes::QhbAction answer;
        int err;
    } cases[] = {
        {"refused", fakes::replyWith(17), 17},
        {"no id", fakes::replyWith(0), ZJQE_INTERNAL},
        {"cut id",
         fakes::replyWith(0, std::string("\0\0\0\x20"
                                         "abc",
                                         7)),
         ZJQE_XDR},
        {"id longer than the buffer",
         fakes::replyWith(0, std::string("\0\0\1\0", 4) + std::string(256, 'x')), ZJQE_XDR},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the place of the daemon's usual answer to the next add request; each case queues
        // one answer and makes one call.
        qhb->script(RSV_REQ_ADD, {c.answer});
        RsvAddHolder h(AddReqSpec{});
        char id[RSV_ID_BUF_SIZE] = "untouched";
        EXPECT_EQ(zjq_addReservation(&h.req, id), -1);
        // A refusal code from the daemon reaches zjqerrno unchanged, while an accepted answer
        // without a body is reported as an internal error.
        EXPECT_EQ(zjqerrno, c.err);
        EXPECT_STREQ(id, "untouched");
    }
}

TEST_F(RsvRequestTest, RemoveKnownAndUnknownIds) {
    char known[] = "bob#2", unknown[] = "nobody#9", empty[] = "";
    rsvDelReq req{known, nullptr};
    EXPECT_EQ(zjq_removeReservation(&req), 0);
    // The options text went in as null and is null again after the call, so the caller has nothing
    // extra to free.
    EXPECT_EQ(req.options, nullptr);
    EXPECT_EQ(heldIds(), std::vector<std::string>{"alice#1"});
    rsvDelReq got{};
    ASSERT_TRUE(lastRequest(RSV_REQ_REMOVE, xdr_rsvDelReq, &got));
    EXPECT_STREQ(got.rsvId, "bob#2");
    xdr_freeWith_(xdr_rsvDelReq, &got, nullptr);

    req.rsvId = unknown;
    // The id is well formed, so this refusal comes from the daemon and the request does count as
    // sent.
    EXPECT_EQ(zjq_removeReservation(&req), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_BAD_ID);
    const int sent = qhb->count(RSV_REQ_REMOVE);
    // The two bad inputs are a null request and a request with an empty id. Neither may be sent,
    // which the unchanged count below confirms.
    for (rsvDelReq *bad : {static_cast<rsvDelReq *>(nullptr), &req}) {
        req.rsvId = empty;
        EXPECT_EQ(zjq_removeReservation(bad), -1);
        EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    }
    EXPECT_EQ(qhb->count(RSV_REQ_REMOVE), sent);
}

TEST_F(RsvRequestTest, QueryCopiesAllOrTheAskedReservation) {
    int n = -1;
    // A null id asks for all reservations.
    rsvInfoEnt *all = zjq_reservationInfo(nullptr, &n);
    ASSERT_NE(all, nullptr) << zjqerrno;
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(all[0].rsvId, "alice#1");
    EXPECT_STREQ(all[1].rsvId, "bob#2");
    const rsvInfoEnt &e = all[1];
    EXPECT_STREQ(e.name, "bob");
    ASSERT_EQ(e.numRsvHosts, 1);
    EXPECT_STREQ(e.rsvHosts[0].hostName, "hostA");
    EXPECT_EQ(e.rsvHosts[0].numCPUs, 8);
    EXPECT_EQ(e.rsvHosts[0].numRsvSlots, 4);
    EXPECT_EQ(e.rsvHosts[0].numUsedSlots, 1);
    ASSERT_EQ(e.numRsvJobs, 1);
    EXPECT_EQ(e.jobIds[0], 101);
    EXPECT_EQ(e.jobStatus[0], 4);
    // The list of disabled periods has no count beside it. It ends with a null pointer, so readers
    // walk it until they meet one.
    ASSERT_NE(e.disabledDurations, nullptr);
    EXPECT_STREQ(e.disabledDurations[0], "2025/3/1-2025/3/3");
    EXPECT_EQ(e.disabledDurations[1], nullptr);
    EXPECT_STREQ(e.desc, "fixture bob#2");
    EXPECT_STREQ(e.rsvUnit, "Slot");
    ASSERT_NE(e.kvs, nullptr);
    ASSERT_EQ(e.kvs->count, 1);
    EXPECT_STREQ(e.kvs->entries[0].key, "queues");
    EXPECT_STREQ(e.kvs->entries[0].value, "normal");
    // The records are copies that belong to the caller, and n must still be the count that came
    // with them.
    freeRsvInfoEnts(all, n);

    rsvInfoEnt *one = zjq_reservationInfo("bob#2", &n);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(one[0].rsvId, "bob#2");
    freeRsvInfoEnts(one, n);

    n = 5;
    // An id has to match in full: "bob#" is a prefix of a held id and is still unknown. The count
    // is set to 0 on failure, over the 5 put there before.
    EXPECT_EQ(zjq_reservationInfo("bob#", &n), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_BAD_ID);
    EXPECT_EQ(n, 0);
}

TEST_F(RsvRequestTest, QueryOfNoReservationsAndBadReplies) {
    {
        // The block ends the lock before the query goes out; held across the call, it could keep
        // the daemon from answering.
        std::lock_guard<std::mutex> lock(state->mu);
        state->fixture.rsvIds.clear();
    }
    int n = 5;
    // Having no reservations also returns null, so a caller can tell it from a failure only by
    // zjqerrno. It has to be zero beforehand for that to work.
    zjqerrno = 0;
    EXPECT_EQ(zjq_reservationInfo(nullptr, &n), nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(n, 0);
    // The body announces 9 records and ends there, so decoding fails.
    qhb->script(RSV_REQ_INFO, {fakes::replyWith(0, std::string("\0\0\0\x09", 4))});
    EXPECT_EQ(zjq_reservationInfo(nullptr, &n), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
    qhb->script(RSV_REQ_INFO, {fakes::replyWith(50)});
    EXPECT_EQ(zjq_reservationInfo(nullptr, &n), nullptr);
    EXPECT_EQ(zjqerrno, 50);
    EXPECT_EQ(n, 0);
}

TEST_F(RsvRequestTest, PolicyNamesCheckedAndAnswered) {
    int numNames = 0, n = -1;
    // With option 0x1 all policies are asked for, so no names are passed and their number is 0.
    rsvPolicyInfoEnt *all = zjq_rsvPolicyInfo(&numNames, nullptr, &n, 0x1);
    ASSERT_NE(all, nullptr) << zjqerrno;
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(all[1].text[0], "policyB");
    EXPECT_STREQ(all[1].text[1], "alice bob");
    // Release takes two steps: the contents of each entry first, then the array itself with free,
    // since the entry routine does not free the array.
    for (int i = 0; i < n; i++) freeRsvPolicyInfoEnt(&all[i]);
    std::free(all);

    std::string longName(60, 'p');
    char a[] = "policyA", b[] = "policyB", c[] = "nosuch";
    {
        char *names[] = {a, longName.data()};
        numNames = 2;
        // The second name has 60 characters, too many to send. The call stops there and writes
        // that name's index, 1, into numNames. The request count stays at 1, from the first query.
        EXPECT_EQ(zjq_rsvPolicyInfo(&numNames, names, &n, 0), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_POLICY);
        EXPECT_EQ(numNames, 1);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(qhb->count(RSV_REQ_POLICY_INFO), 1);
    }
    {
        // 59 characters still travel, and the daemon points at the name.
        std::string name59(59, 'p');
        char *names[] = {a, b, name59.data(), c};
        // numNames is both input and output, and the refusal above overwrote it, so it is set
        // again before every call.
        numNames = 4;
        EXPECT_EQ(zjq_rsvPolicyInfo(&numNames, names, &n, 0), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_POLICY);
        // The index of the first unknown name: the 59 characters at position 2 are reported, and
        // "nosuch" at position 3 is not.
        EXPECT_EQ(numNames, 2);
        infoReq got{};
        ASSERT_TRUE(lastRequest(RSV_REQ_POLICY_INFO, xdr_infoReq, &got));
        EXPECT_EQ(got.numNames, 4);
        EXPECT_STREQ(got.names[3], "nosuch");
        freeInfoReq(&got);
    }
    {
        char *names[] = {b};
        numNames = 1;
        rsvPolicyInfoEnt *one = zjq_rsvPolicyInfo(&numNames, names, &n, 0);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(n, 1);
        EXPECT_STREQ(one[0].text[0], "policyB");
        freeRsvPolicyInfoEnt(&one[0]);
        std::free(one);
    }
    const int sent = qhb->count(RSV_REQ_POLICY_INFO);
    // A count without a name list is refused, and so is a negative count below, both before
    // sending.
    numNames = 2;
    EXPECT_EQ(zjq_rsvPolicyInfo(&numNames, nullptr, &n, 0), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    numNames = -1;
    EXPECT_EQ(zjq_rsvPolicyInfo(&numNames, nullptr, &n, 0), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // Even when all policies are wanted, the pointer to the number of names is required.
    EXPECT_EQ(zjq_rsvPolicyInfo(nullptr, nullptr, &n, 0x1), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(qhb->count(RSV_REQ_POLICY_INFO), sent);
}

// A modify request whose texts are the test's own buffers; null texts stay
// null so the call's fill-in can be seen (and released).
struct ModReqSpec {
    const char *id = "alice#1";
    // As the cases use them: 0x2000 adds hosts or slots, 0x4000 removes them, 0x1000 carries the
    // host text, 0x1 changes the user, 0x8000 the description and 0x200 the command, 0x200000 and
    // 0x400000 are the two open bits and 0x4000000 is for queues.
    int options = 0;
    int slots = 0;
    std::vector<const char *> hosts{};
    const char *resReq = nullptr;
    const char *window = nullptr;
    const char *desc = nullptr;
    const char *modText = nullptr;
    const char *unit = nullptr;
    const char *queues = "set";  // the "queues" value; null: the key without one
};

// Builds a modify request from malloc'ed texts. The call replaces null texts with buffers of its
// own, and the destructor has to be able to free both kinds in the same way.
class RsvModHolder {
  public:
    explicit RsvModHolder(const ModReqSpec &s) {
        keep(&req.rsvId, s.id);
        rsvAddReq &a = req.addReq;
        a.options = s.options;
        a.procRange = {s.slots, 0};
        for (const char *h : s.hosts) hosts_.push_back(h != nullptr ? strdup(h) : nullptr);
        // The count and the array pointer are taken after the list is filled, because a push_back
        // may move the array.
        a.numAskedHosts = static_cast<int>(hosts_.size());
        a.askedHosts = hosts_.empty() ? nullptr : hosts_.data();
        keep(&a.resReq, s.resReq);
        keep(&a.timeWindow, s.window);
        keep(&a.desc, s.desc);
        keep(&req.modText, s.modText);
        keep(&a.rsvUnit, s.unit);
        // The request carries a single key and value pair. It lives in this object and only its
        // value is on the heap, so the value is what the destructor frees.
        pair_ = PKVP{0, key_, s.queues != nullptr ? strdup(s.queues) : nullptr, nullptr};
        kvs_ = PKVPs{1, empty_, &pair_};
        a.kvs = &kvs_;
    }
    ~RsvModHolder() {
        // The name is freed although the constructor does not set it, because the call fills it
        // in. Texts that are still null do no harm, since free accepts null.
        rsvAddReq &a = req.addReq;
        for (char *t : {req.rsvId, a.name, a.resReq, a.timeWindow, a.desc, req.modText, a.rsvUnit,
                        pair_.value})
            std::free(t);
        for (char *h : hosts_) std::free(h);
    }
    // A copy would hold the same buffers and free them a second time.
    RsvModHolder(const RsvModHolder &) = delete;
    RsvModHolder &operator=(const RsvModHolder &) = delete;
    rsvModReq req{};

  private:
    static void keep(char **slot, const char *text) {
        *slot = text != nullptr ? strdup(text) : nullptr;
    }
    std::vector<char *> hosts_;
    char key_[7] = "queues";
    char empty_[1] = "";
    PKVP pair_{};
    PKVPs kvs_{};
};

// Cases in pairs show where a rule turns: -R alone and -n alone are both refused when adding,
// while the two together are accepted; 0x1000 needs exactly one of the host flag and the text, so
// both and neither are refused; an open bit goes through alone but not with another change.
TEST_F(RsvRequestTest, ModifyChecks) {
    struct Case {
        const char *what;
        ModReqSpec spec;
        int err;  // 0: sent and accepted
    } cases[] = {
        {"add and remove hosts", {.options = 0x2000 | 0x4000, .hosts = {"h1"}}, ZJQE_BAD_ARG},
        {"-R without -n adding hosts", {.options = 0x2000, .resReq = "mem>1"}, ZJQE_RSV_ADD_RESREQ},
        {"-n alone adding hosts", {.options = 0x2000, .slots = 2}, ZJQE_BAD_ARG},
        {"adding nothing", {.options = 0x2000}, ZJQE_BAD_ARG},
        {"adding hosts with the host flag",
         {.options = 0x2000 | 0x800, .hosts = {"h1"}},
         ZJQE_BAD_ARG},
        {"hosts without a host operation", {.hosts = {"h1"}}, ZJQE_BAD_ARG},
        {"host operation with a window",
         {.options = 0x2000, .hosts = {"h1"}, .window = "8:0-9:0"},
         ZJQE_BAD_ARG},
        {"host operation with a user change",
         {.options = 0x4000 | 0x1, .hosts = {"h1"}},
         ZJQE_BAD_ARG},
        {"removing with -R", {.options = 0x4000, .slots = 1, .resReq = "mem>1"}, ZJQE_BAD_ARG},
        {"removing nothing", {.options = 0x4000}, ZJQE_BAD_ARG},
        {"host text with both forms", {.options = 0x1000 | 0x800, .modText = "x"}, ZJQE_BAD_ARG},
        {"host text with neither form", {.options = 0x1000}, ZJQE_BAD_ARG},
        {"user change without users", {.options = 0x1}, ZJQE_BAD_ARG},
        {"empty description change", {.options = 0x8000, .desc = ""}, ZJQE_BAD_ARG},
        {"-exec change without a command", {.options = 0x200}, ZJQE_BAD_ARG},
        {"host list with a hole", {.options = 0x2000, .hosts = {"h1", nullptr}}, ZJQE_BAD_ARG},
        {"unit change", {.options = 0x8000, .desc = "d", .unit = "Host"}, ZJQE_BAD_ARG},
        {"both open bits", {.options = 0x200000 | 0x400000}, ZJQE_BAD_ARG},
        {"open bit with a description", {.options = 0x200000 | 0x8000, .desc = "d"}, ZJQE_BAD_ARG},
        {"queues without a value", {.options = 0x4000000, .queues = nullptr}, ZJQE_BAD_ARG},
        {"negative -n", {.options = 0x4000, .slots = -1}, ZJQE_BAD_ARG},
        {"no id", {.id = nullptr, .options = 0x8000, .desc = "d"}, ZJQE_BAD_ARG},
        {"adding hosts", {.options = 0x2000, .hosts = {"h1", "h2"}}, 0},
        {"adding slots with -R", {.options = 0x2000, .slots = 2, .resReq = "mem>1"}, 0},
        {"removing slots", {.options = 0x4000, .slots = 2}, 0},
        {"host text", {.options = 0x1000, .modText = "h1"}, 0},
        {"open bit with a user", {.options = 0x400000 | 0x1}, ZJQE_BAD_ARG},
        {"open bit alone", {.options = 0x400000}, 0},
        {"queues with a value", {.options = 0x4000000}, 0},
        {"unknown id", {.id = "nobody#7", .options = 0x8000, .desc = "d"}, ZJQE_RSV_BAD_ID},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        RsvModHolder h(c.spec);
        const int before = qhb->count(RSV_REQ_MODIFY);
        zjqerrno = 0;
        EXPECT_EQ(zjq_modReservation(&h.req), c.err == 0 ? 0 : -1);
        EXPECT_EQ(zjqerrno, c.err);
        // An unknown id is found out by the daemon, so that request is sent as well; the other
        // errors have to stop the request on this side.
        const bool sent = c.err == 0 || c.err == ZJQE_RSV_BAD_ID;
        EXPECT_EQ(qhb->count(RSV_REQ_MODIFY), before + (sent ? 1 : 0));
    }
    zjqerrno = 0;
    EXPECT_EQ(zjq_modReservation(nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
}

TEST_F(RsvRequestTest, ModifyFillsMissingTextsAndCutsTheDescription) {
    std::string desc(600, 'x');
    RsvModHolder h({.options = 0x8000, .desc = desc.c_str()});
    // The holder leaves the minimum at 0, so a maximum of 9 shows that the call overwrites it with
    // the minimum.
    h.req.addReq.procRange.max = 9;
    ASSERT_EQ(zjq_modReservation(&h.req), 0) << zjqerrno;
    // The description is cut in the caller's record itself, not just in what is sent.
    EXPECT_EQ(std::strlen(h.req.addReq.desc), 512u);
    EXPECT_EQ(h.req.addReq.procRange.max, 0);
    // These four went in as null. The call gave each an empty text that now belongs to the
    // request, and the holder's destructor frees them.
    for (const char *t :
         {h.req.addReq.name, h.req.addReq.resReq, h.req.addReq.timeWindow, h.req.modText})
        EXPECT_STREQ(t, "");
    rsvModReq got{};
    ASSERT_TRUE(lastRequest(RSV_REQ_MODIFY, xdr_rsvModReq, &got));
    EXPECT_STREQ(got.rsvId, "alice#1");
    EXPECT_EQ(got.addReq.options, 0x8000);
    EXPECT_EQ(std::string(got.addReq.desc), desc.substr(0, 512));
    xdr_freeWith_(xdr_rsvModReq, &got, nullptr);
}

TEST_F(RsvRequestTest, GuaranteedPools) {
    guarPoolInfoReq req{};
    guarPoolEnt *pools = nullptr;
    int n = -1;
    // A zeroed request names no pools and brings back both pools the daemon has.
    ASSERT_EQ(zjq_guaranteedResourcePoolInfo(&req, &pools, &n), 0) << zjqerrno;
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(pools[0].poolName, "pool1");
    EXPECT_EQ(pools[1].poolValues[0], 16);
    freeGuarPoolEntArray(pools, n);

    char p2[] = "pool2", p9[] = "pool9";
    char *names[] = {p9, p2};
    req = guarPoolInfoReq{2, names, nullptr};
    // The unknown pool9 is passed over and pool2 comes back alone, unlike the policy query, where
    // one unknown name fails the whole call.
    ASSERT_EQ(zjq_guaranteedResourcePoolInfo(&req, &pools, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(pools[0].poolName, "pool2");
    freeGuarPoolEntArray(pools, n);

    qhb->script(RSV_REQ_GUAR_POOL_INFO, {fakes::replyWith(17)});
    EXPECT_EQ(zjq_guaranteedResourcePoolInfo(&req, &pools, &n), -1);
    EXPECT_EQ(zjqerrno, 17);
    // n was 1 after the query before, so the zero below and the null here show that a failed call
    // resets its outputs and leaves nothing to free.
    EXPECT_EQ(pools, nullptr);
    EXPECT_EQ(n, 0);
    // The body announces 5 pools and holds none.
    qhb->script(RSV_REQ_GUAR_POOL_INFO, {fakes::replyWith(0, std::string("\0\0\0\x05", 4))});
    EXPECT_EQ(zjq_guaranteedResourcePoolInfo(&req, &pools, &n), -1);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
    EXPECT_EQ(pools, nullptr);

    const int sent = qhb->count(RSV_REQ_GUAR_POOL_INFO);
    EXPECT_EQ(zjq_guaranteedResourcePoolInfo(nullptr, &pools, &n), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // A missing place for the result is refused in the same way as a missing request, without
    // asking the daemon.
    EXPECT_EQ(zjq_guaranteedResourcePoolInfo(&req, nullptr, &n), -1);
    EXPECT_EQ(qhb->count(RSV_REQ_GUAR_POOL_INFO), sent);
}

// Needs no daemon, because the null request is refused before any contact. Either class alone lets
// the line through, and with no class set nothing is logged.
TEST(RsvPoolTrace, BadArgumentLoggedUnderTheTraceClasses) {
    guarPoolEnt *pools = nullptr;
    int n = 0;
    const std::uint32_t savedMask = logClassMask;
    for (std::uint32_t mask : {0u, LC_TRACE, LC_EXEC}) {
        SCOPED_TRACE(mask);
        // A new capture for each mask, so the lines of one round are not counted in the next.
        LogCapture log;
        logClassMask = mask;
        EXPECT_EQ(zjq_guaranteedResourcePoolInfo(nullptr, &pools, &n), -1);
        // The mask is global, so it is put back right after the call and before any check.
        logClassMask = savedMask;
        std::vector<std::string> texts;
        for (const auto &line : LogCapture::lines()) texts.push_back(line.second);
        if (mask == 0)
            EXPECT_TRUE(texts.empty());
        else
            EXPECT_EQ(texts,
                      std::vector<std::string>{"zjq_guaranteedResourcePoolInfo: Bad argument for "
                                               "guaranteedResourcePoolInfo call. "});
    }
}

// A result of 0 means the name is valid and -1 that it is not, the reverse of what a truth test on
// the call would suggest. The two long names have 40 and 41 characters, on either side of the
// limit. The first character must be a letter; digits, hyphens and underscores may follow it.
TEST(RsvName, Rules) {
    struct Case {
        const char *name;
        int rc;
    } cases[] = {
        {"a", 0},
        {"Week-1_b", 0},
        {"z234567890123456789012345678901234567890", 0},
        {"z2345678901234567890123456789012345678901", -1},
        {"", -1},
        {nullptr, -1},
        {"1week", -1},
        {"_week", -1},
        {"week.1", -1},
        {"week 1", -1},
    };
    for (const Case &c : cases) {
        // The null case needs a text of its own for the trace, since a null char pointer cannot be
        // printed.
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        EXPECT_EQ(isValidRsvName(c.name), c.rc);
    }
}

TEST(RsvSmallRoutines, DebugTextEmptyStringsAndHostAttributes) {
    char name[] = "alice", window[] = "8:0-9:0", host[] = "h";
    char *hosts[] = {host};
    rsvAddReq req{};
    req.options = 0x9;
    req.name = name;
    req.procRange = {3, 3};
    req.numAskedHosts = 1;
    req.askedHosts = hosts;
    req.timeWindow = window;
    // The hosts appear as their number, 1, and not by name.
    EXPECT_STREQ(Rsv_addReqToString(&req),
                 "options(9) name(alice) procRange(3, 3), askedHosts(1) timeWindow(8:0-9:0)");

    char *text = nullptr;
    EXPECT_EQ(initEmptyString(&text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    char *kept = text;
    // A text that is already there is kept as it is. Replacing it would lose the first buffer, and
    // the pointer comparison shows that it has not moved.
    EXPECT_EQ(initEmptyString(&text), 0);
    EXPECT_EQ(text, kept);
    std::free(text);
    EXPECT_EQ(initEmptyString(nullptr), -1);

    xtree_t node{};
    xtreeInit_(&node);
    node.levelType = 2;
    // An attribute that was never set reads as 0, so the value alone cannot tell it from one that
    // was set to 0.
    EXPECT_EQ(xtreeGetIntAttr(&node, 7), 0);
    EXPECT_EQ(xtreeSetIntAttr(&node, 7, 42), 0);
    EXPECT_EQ(xtreeGetIntAttr(&node, 7), 42);
    // Setting the same attribute again replaces its value.
    EXPECT_EQ(xtreeSetIntAttr(&node, 7, 43), 0);
    EXPECT_EQ(xtreeGetIntAttr(&node, 7), 43);
    xtreeSetAttr_(&node, 8, 5, "text");
    // Attribute 8 exists but holds text, and the integer reader gives 0 for it just as for a
    // missing one.
    EXPECT_EQ(xtreeGetIntAttr(&node, 8), 0);
    node.levelType = 1;
    // At level 1 the setter still reports success but stores nothing, so its return value does not
    // prove that the attribute exists.
    EXPECT_EQ(xtreeSetIntAttr(&node, 9, 1), 0);
    // The level goes back to 2 before the lookup, so the search runs at the level where attributes
    // 7 and 8 were stored.
    node.levelType = 2;
    EXPECT_EQ(xtreeFindAttr_(&node, 9), nullptr);
    xtreeDestroy_(&node);
}

}  // namespace
