// Tests of the advance-reservation requests and the reservation command
// record: their words by peer version and header flag, what older peers
// decode, the failed decodes that keep nothing, and the size estimates as
// upper bounds of what is encoded.
#include "batchlib/codec/rsv_request_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/codec/queue_elem_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/size_bounds.h"

namespace {

// The length word includes its own 4 bytes: a body of 24 bytes is announced as 28.
Wire rsvElem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// The parameter list {"queues" = "q1"} labelled "t", and its words.
struct Params {
    char key[7] = "queues";
    char value[3] = "q1";
    char text[2] = "t";
    // The pair and the list point into this object, so it has to stay in place for as long as a
    // request refers to it.
    PKVP pair{0, key, value, nullptr};
    PKVPs list{1, text, &pair};
};
Bytes paramWords() {
    // The pair's element starts with the word 1 although the first member of the pair is 0, so
    // that word is not a copy of the member. With "queues" at 12 bytes and "q1" at 8, the body is
    // 24 bytes.
    return Wire().i(1).str("t").bytes(rsvElem(Wire().i(1).str("queues").str("q1")));
}

// An add request for a system reservation (bit 2, no user) on two hosts.
struct AddReq {
    char h1[3] = "h1", h2[3] = "h2", tw[8] = "1:0-2:0", d[2] = "d", r[3] = "r1", u[5] = "slot";
    char *hosts[2] = {h1, h2};
    Params params;
    // The null name and null resource text go out as empty texts. The null before the description
    // is execCmd, which has no words of its own in this request.
    rsvAddReq req{0x4, nullptr, {3, 3}, 2, hosts, nullptr, tw, nullptr, d, r, u, &params.list};
};

// The add request's words up to the time window.
Wire addHead() {
    // Options, empty name, the range 3 to 3, the host count with both names, the empty resource
    // text and the window. These words are the same at each version tested, so the cases append
    // only what differs.
    return Wire().i(0x4).str("").i(3).i(3).i(2).str("h1").str("h2").str("").str("1:0-2:0");
}

TEST(RsvAddReq, WordsByVersionAndFlag) {
    // Going down, 33 loses the parameters, 29 the unit, and 19 the description and the reservation
    // name. The words at 34 and 35 are identical; the difference is the flag 0x1, which the
    // encoder sets in the header at 34 only.
    struct Case {
        int version;
        Bytes words;
        unsigned reserved0After;
    } cases[] = {
        {35, addHead().str("d").str("r1").str("slot").bytes(paramWords()), 0},
        {34, addHead().str("d").str("r1").str("slot").bytes(paramWords()), 0x1},
        {33, addHead().str("d").str("r1").str("slot"), 0},
        {29, addHead().str("d").str("r1"), 0},
        {19, addHead(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        AddReq a;
        bool ok = false;
        ZQVHeader after{};
        EXPECT_EQ(encodeRec(xdr_rsvAddReq, &a.req, c.version, &ok, &after), c.words);
        EXPECT_TRUE(ok);
        EXPECT_EQ(after.reserved0, c.reserved0After);
    }
}

TEST(RsvAddReq, DecodeByVersionAndFlag) {
    const Bytes v34 = addHead().str("d").str("r1").str("slot").bytes(paramWords());
    // At 34 the flag decides whether parameters are read, from 35 they are read without it, and at
    // 33 a set flag is ignored. If the decoder honoured it there, it would look for parameters
    // past the end of the words.
    struct Case {
        const char *what;
        Bytes words;
        int version;
        unsigned reserved0;
        const char *desc;  // null: none
        const char *unit;
        int numParams;
        const char *paramText;
    } cases[] = {
        {"flag set at 34", v34, 34, 0x1, "d", "slot", 1, "t"},
        {"from 35", v34, 35, 0, "d", "slot", 1, "t"},
        {"34 without the flag", addHead().str("d").str("r1").str("slot"), 34, 0, "d", "slot", 0,
         ""},
        {"33", addHead().str("d").str("r1").str("slot"), 33, 0x1, "d", "slot", 0, ""},
        {"29", addHead().str("d").str("r1"), 29, 0, "d", "", 0, ""},
        {"19", addHead(), 19, 0, nullptr, "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rsvAddReq back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_rsvAddReq, &back, c.words, c.version, c.reserved0, &pos));
        // The whole input must be consumed, which catches a decoder that succeeds but leaves the
        // parameters unread.
        EXPECT_EQ(pos, c.words.size());
        EXPECT_EQ(back.options, 0x4);
        EXPECT_STREQ(back.name, "");
        EXPECT_EQ(back.procRange.min, 3);
        EXPECT_EQ(back.procRange.max, 3);
        ASSERT_EQ(back.numAskedHosts, 2);
        EXPECT_STREQ(back.askedHosts[1], "h2");
        EXPECT_STREQ(back.resReq, "");
        EXPECT_STREQ(back.timeWindow, "1:0-2:0");
        // From a peer at 19 the description and reservation name stay null, while the unit checked
        // below becomes an empty text.
        if (c.desc == nullptr) {
            EXPECT_EQ(back.desc, nullptr);
            EXPECT_EQ(back.rsvName, nullptr);
        } else {
            EXPECT_STREQ(back.desc, c.desc);
            EXPECT_STREQ(back.rsvName, "r1");
        }
        EXPECT_STREQ(back.rsvUnit, c.unit);
        // Even when no parameters travelled the list exists, with count 0 and an empty label, so
        // callers can read kvs without a null test.
        ASSERT_NE(back.kvs, nullptr);
        EXPECT_EQ(back.kvs->count, c.numParams);
        EXPECT_STREQ(back.kvs->text, c.paramText);
        if (c.numParams > 0) {
            EXPECT_STREQ(back.kvs->entries[0].value, "q1");
        }
        EXPECT_EQ(back.execCmd, nullptr);
        freeRec(xdr_rsvAddReq, &back);
        EXPECT_EQ(back.kvs, nullptr);
        EXPECT_EQ(back.askedHosts, nullptr);
        // Released members are nulled, so releasing the same request again has nothing left to
        // free.
        freeRec(xdr_rsvAddReq, &back);
    }
}

TEST(RsvAddReq, FailuresKeepNothingAndLeaveTheCommand) {
    // Parameters that must travel and are missing fail the encode; an older
    // peer does not need them.
    AddReq a;
    a.req.kvs = nullptr;
    // Starting from true makes sure that the false checked below was set by the encode.
    bool ok = true;
    encodeRec(xdr_rsvAddReq, &a.req, 34, &ok);
    EXPECT_FALSE(ok);
    encodeRec(xdr_rsvAddReq, &a.req, 33, &ok);
    EXPECT_TRUE(ok);
    // A missing host name does not encode.
    AddReq b;
    // The count stays at 2, so the encoder meets the null inside the array. Unlike a null request
    // name, it isn't replaced by an empty text.
    b.hosts[1] = nullptr;
    encodeRec(xdr_rsvAddReq, &b.req, 33, &ok);
    EXPECT_FALSE(ok);

    // The last case gets furthest: all texts and hosts are decoded, then a parameter element
    // announces 40 bytes with nothing behind it. It is reached only because the decode below
    // passes the flag 0x1 at 34.
    struct Case {
        const char *what;
        Bytes words;
    } cases[] = {
        {"negative host count", Wire().i(4).str("").i(1).i(1).i(-1)},
        {"host count beyond the bytes", Wire().i(4).str("").i(1).i(1).i(0x40000000).str("h")},
        {"cut in the parameters", addHead().str("d").str("r1").str("slot").i(1).str("t").i(40)},
    };
    // The command belongs to the caller and isn't part of the request's words, so a failed decode
    // must neither free nor clear it. The same record goes through all the cases and is released
    // once, after the loop.
    rsvExecCmd *kept = static_cast<rsvExecCmd *>(std::calloc(1, sizeof(rsvExecCmd)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rsvAddReq back{};
        back.execCmd = kept;
        EXPECT_FALSE(decodeRec(xdr_rsvAddReq, &back, c.words, 34, 0x1));
        EXPECT_EQ(back.execCmd, kept);
        // With the caller's pointer taken out, the request must equal an empty one byte for byte.
        // That covers members without a check of their own, such as counts and the range.
        back.execCmd = nullptr;
        rsvAddReq empty{};
        EXPECT_EQ(std::memcmp(&back, &empty, sizeof back), 0);  // nothing half-filled
    }
    freeRsvExecCmd(&kept);
    EXPECT_FALSE(xdr_rsvAddReq(nullptr, &a.req, nullptr));
}

TEST(RsvDelReq, OptionsRecordByVersionAndFlag) {
    rsvDelOptions opts{7};
    // The options are encoded through their own description table, so this test fixes where the
    // record sits in the request and not how its words look.
    const Bytes optWords =
        encodeWith([&](XDR *x) { return xdr_complex(x, &opts, rsvDelOptionsInfo); });
    // With no words here, a request with options would look the same as one without, and the cases
    // below would prove nothing.
    ASSERT_FALSE(optWords.empty());
    const Bytes withOpts = Wire().str("rsv#1").bytes(optWords);
    const Bytes idOnly = Wire().str("rsv#1");
    struct Case {
        int version;
        Bytes words;
        unsigned reserved0After;
    } encodes[] = {{35, withOpts, 0}, {34, withOpts, 0x2}, {33, idOnly, 0}};
    for (const Case &c : encodes) {
        SCOPED_TRACE(c.version);
        char id[] = "rsv#1";
        rsvDelReq req{id, &opts};
        bool ok = false;
        ZQVHeader after{};
        EXPECT_EQ(encodeRec(xdr_rsvDelReq, &req, c.version, &ok, &after), c.words);
        EXPECT_TRUE(ok);
        EXPECT_EQ(after.reserved0, c.reserved0After);
    }
    struct Decode {
        const char *what;
        Bytes words;
        int version;
        unsigned reserved0;
        bool hasOptions;
    } decodes[] = {
        {"34 with the flag", withOpts, 34, 0x2, true},
        {"35", withOpts, 35, 0, true},
        {"34 without the flag", idOnly, 34, 0, false},
        {"34 with the parameter flag only", idOnly, 34, 0x1, false},
        {"33", idOnly, 33, 0x2, false},
    };
    for (const Decode &c : decodes) {
        SCOPED_TRACE(c.what);
        rsvDelReq back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_rsvDelReq, &back, c.words, c.version, c.reserved0, &pos));
        EXPECT_EQ(pos, c.words.size());
        EXPECT_STREQ(back.rsvId, "rsv#1");
        ASSERT_EQ(back.options != nullptr, c.hasOptions);
        if (c.hasOptions) {
            EXPECT_EQ(back.options->options, 7);
        }
        freeRec(xdr_rsvDelReq, &back);
        EXPECT_EQ(back.rsvId, nullptr);
        EXPECT_EQ(back.options, nullptr);
    }
    // A request that must carry its options and has none does not encode.
    char id[] = "rsv#1";
    // At 34 the options are mandatory for the encoder, so null is an error rather than a reason to
    // leave the flag clear.
    rsvDelReq none{id, nullptr};
    bool ok = true;
    encodeRec(xdr_rsvDelReq, &none, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(RsvModReq, TwoElementsWithEmptyTextsForNull) {
    struct Case {
        const char *what;
        const char *rsvId;
        const char *modText;
        Bytes part;
    } cases[] = {
        {"both given", "rsv#2", "-n 4", Wire().str("-n 4").str("rsv#2")},
        {"null ID", nullptr, "-n 4", Wire().str("-n 4").str("")},
        {"null text", "rsv#2", nullptr, Wire().str("").str("rsv#2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AddReq a;
        // The request takes a copy of a.req that still points into a, so a has to live through the
        // encode. The casts are acceptable since encoding only reads the texts.
        rsvModReq req{const_cast<char *>(c.rsvId), a.req, const_cast<char *>(c.modText)};
        bool ok = false;
        const Bytes words = encodeRec(xdr_rsvModReq, &req, 33, &ok);
        EXPECT_TRUE(ok);
        // The first element holds the modification text and then the ID, the reverse of their
        // order in the struct. For "-n 4" and "rsv#2" the body is 8 + 12 = 20 bytes, announced as
        // 24. The add request follows as a second element.
        EXPECT_EQ(words, Wire()
                             .bytes(rsvElem(c.part))
                             .bytes(rsvElem(addHead().str("d").str("r1").str("slot")))
                             .get());
        rsvModReq back{};
        ASSERT_TRUE(decodeRec(xdr_rsvModReq, &back, words, 33));
        EXPECT_STREQ(back.rsvId, c.rsvId != nullptr ? c.rsvId : "");
        EXPECT_STREQ(back.modText, c.modText != nullptr ? c.modText : "");
        EXPECT_STREQ(back.addReq.rsvUnit, "slot");
        EXPECT_EQ(back.addReq.kvs->count, 0);
        freeRec(xdr_rsvModReq, &back);
        EXPECT_EQ(back.rsvId, nullptr);
        EXPECT_EQ(back.addReq.kvs, nullptr);
    }
    // The part alone, as the modify request hands it over.
    rsvModReq part{};
    // This codec works on the whole modify request but reads just its two texts, with no length
    // word in front; the element around them is the business of xdr_rsvModReq.
    ASSERT_TRUE(decodeRec(xdr_rsvModPart, &part, Wire().str("").str("r"), 34));
    EXPECT_STREQ(part.modText, "");
    EXPECT_STREQ(part.rsvId, "r");
    freeRec(xdr_rsvModPart, &part);
    EXPECT_EQ(part.modText, nullptr);
    // A second element cut short releases the first one's texts.
    rsvModReq back{};
    // The first element is complete, so both texts are allocated by the time the second announces
    // 40 bytes and delivers one word.
    EXPECT_FALSE(decodeRec(xdr_rsvModReq, &back,
                           Wire().bytes(rsvElem(Wire().str("m").str("r"))).i(40).i(4), 34));
    EXPECT_EQ(back.rsvId, nullptr);
    EXPECT_EQ(back.modText, nullptr);
    EXPECT_FALSE(xdr_rsvModReq(nullptr, &back, nullptr));
    ZQVHeader h = hdrOf(34);
    // A null record is refused too; the failed encode yields no bytes.
    EXPECT_FALSE(encodeWith([&](XDR *x) { return xdr_rsvModReq(x, nullptr, &h); }).size());
}

// A heap command record of the given events (type, shift or -1 for none).
rsvExecCmd *execCmd(const char *command, std::vector<std::pair<int, int>> events) {
    auto *cmd = static_cast<rsvExecCmd *>(std::calloc(1, sizeof(rsvExecCmd)));
    cmd->command = strdup(command);
    cmd->numEvents = static_cast<int>(events.size());
    cmd->events = static_cast<rsvExecEvent *>(std::calloc(events.size(), sizeof(rsvExecEvent)));
    for (std::size_t i = 0; i < events.size(); i++) {
        cmd->events[i].type = events[i].first;
        // A shift of 0 still counts as given. For a negative one, calloc has already left hasShift
        // at 0 and the pointer null.
        if (events[i].second >= 0) {
            cmd->events[i].hasShift = 1;
            cmd->events[i].shift = static_cast<int *>(std::malloc(sizeof(int)));
            *cmd->events[i].shift = events[i].second;
        }
    }
    return cmd;
}

TEST(RsvExecCmd, WordsRoundTripAndRefusals) {
    // The codec takes the address of the record pointer, since a decode allocates the record
    // itself.
    rsvExecCmd *three = execCmd("/bin/cmd", {{1, -1}, {2, 10}, {1, -1}});
    bool ok = false;
    const Bytes words = encodeRec(xdr_rsvExecCmd, &three, 34, &ok);
    EXPECT_TRUE(ok);
    // The count comes first, then the command, then the events. An event without a shift takes two
    // words, such as 1, 0; one with a shift takes three: 2, 1, 10.
    EXPECT_EQ(words, Wire().i(3).str("/bin/cmd").i(1).i(0).i(2).i(1).i(10).i(1).i(0).get());
    rsvExecCmd *back = nullptr;
    ASSERT_TRUE(decodeRec(xdr_rsvExecCmd, &back, words, 34));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->command, "/bin/cmd");
    ASSERT_EQ(back->numEvents, 3);
    EXPECT_EQ(back->events[0].shift, nullptr);
    ASSERT_NE(back->events[1].shift, nullptr);
    EXPECT_EQ(*back->events[1].shift, 10);
    freeRec(xdr_rsvExecCmd, &back);
    EXPECT_EQ(back, nullptr);
    freeRec(xdr_rsvExecCmd, &back);

    // No record, or no event array, is a single 0, which decodes to none.
    rsvExecCmd *none = nullptr;
    EXPECT_EQ(encodeRec(xdr_rsvExecCmd, &none, 34, &ok), Wire().i(0).get());
    // The count says 2 but the array is null, and the array decides. The command text is borrowed
    // from three, so this record must not be released.
    rsvExecCmd noEvents{three->command, 2, nullptr};
    rsvExecCmd *noEventsPtr = &noEvents;
    EXPECT_EQ(encodeRec(xdr_rsvExecCmd, &noEventsPtr, 34, &ok), Wire().i(0).get());
    // The pointer is simply overwritten with null. The record stays owned by three, which releases
    // it at the end of the test; a decode that freed the old target would make that a double free.
    back = three;  // a decode does not take the caller's record for its own
    ASSERT_TRUE(decodeRec(xdr_rsvExecCmd, &back, Wire().i(0), 34));
    EXPECT_EQ(back, nullptr);

    // A shifted event must be a pre or a post event.
    rsvExecCmd *bad = execCmd("c", {{1, 5}, {3, 10}});
    encodeRec(xdr_rsvExecCmd, &bad, 34, &ok);
    EXPECT_FALSE(ok);
    // In the first case the event of type 1 already owns its shift when type 3 is refused, and in
    // the last one the shift is announced but absent. Both need the partly built record released
    // before the pointer is returned as null.
    struct Case {
        const char *what;
        Bytes words;
    } cases[] = {
        {"shifted event of type 3", Wire().i(2).str("c").i(1).i(1).i(5).i(3).i(1).i(10)},
        {"negative count", Wire().i(-1).str("c")},
        {"count beyond the bytes", Wire().i(0x40000000).str("c").i(1).i(0)},
        {"shift cut", Wire().i(1).str("c").i(2).i(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rsvExecCmd *rec = nullptr;
        EXPECT_FALSE(decodeRec(xdr_rsvExecCmd, &rec, c.words, 34));
        EXPECT_EQ(rec, nullptr);
    }
    // The release stops at a shifted event of another type, and leaves the
    // record to its owner.
    EXPECT_EQ(freeRsvExecCmd(&bad), -1);
    ASSERT_NE(bad, nullptr);
    // Type 2 may carry a shift, so the same record can now be released in full. Whatever the first
    // call already freed must not be freed again here.
    bad->events[1].type = 2;
    EXPECT_EQ(freeRsvExecCmd(&bad), 0);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(freeRsvExecCmd(&bad), 0);
    EXPECT_EQ(freeRsvExecCmd(nullptr), 0);
    freeRsvExecCmd(&three);
}

// Every estimate holds its record: each encodes into a buffer of exactly
// its estimate, with texts of every length class.
TEST(RsvRequestSizes, EstimatesHoldTheEncoding) {
    SizeBounds table;
    // Texts of one and two characters cost exactly their encoding, so the
    // fixed part of an estimate must hold the fixed words alone.
    char a[] = "a", ab[] = "ab", abc[] = "abc", e[] = "";
    char *hosts[] = {a, ab, abc, e};
    Params params;
    PKVPs noParams{0, a, nullptr};
    char *tightHosts[] = {a, ab};
    // Each member is present and short, so there is no slack to hide a missing word. The loose
    // request does the opposite, with null texts, host names of zero to three characters and a
    // real parameter.
    rsvAddReq tight{1, a, {1, 1}, 2, tightHosts, ab, a, nullptr, ab, a, ab, &noParams};
    rsvAddReq loose{1,   nullptr, {1, 1}, 4,       hosts, nullptr,
                    abc, nullptr, e,      nullptr, abc,   &params.list};
    // The estimate isn't told the version, so one number must cover the words at each of these.
    for (int v : {35, 34, 33, 19}) {
        table.add("add tight v" + std::to_string(v), xdr_rsvAddReq, &tight, xdrsize_rsvAddReq, v,
                  -1);
        table.add("add loose v" + std::to_string(v), xdr_rsvAddReq, &loose, xdrsize_rsvAddReq, v,
                  -1);
    }
    rsvModReq modTight{a, tight, ab};
    rsvModReq modNull{nullptr, loose, nullptr};
    table.add("modify tight", xdr_rsvModReq, &modTight, xdrsize_rsvModReq, 35, -1);
    table.add("modify nulls", xdr_rsvModReq, &modNull, xdrsize_rsvModReq, 35, -1);
    rsvDelOptions opts{3};
    rsvDelReq del{ab, &opts};
    table.add("remove", xdr_rsvDelReq, &del, xdrsize_rsvDelReq, 35, -1);
    rsvDelReq delOld{abc, nullptr};
    // "abc" is estimated at 12 while its encoding takes 8. An estimate may exceed the encoding but
    // never fall below it.
    table.add("remove without options", xdr_rsvDelReq, &delOld, xdrsize_rsvDelReq, 33, 12);
    // The codec works on a pointer to the record pointer, but the estimate takes the record
    // itself; the lambda bridges the two.
    auto cmdSize = [](rsvExecCmd *const *c) { return xdrsize_rsvExecCmd(*c); };
    rsvExecCmd *cmd = execCmd("ab", {{1, 3}, {2, -1}});
    // 8 for the text "ab", 16 for two events of two words, 4 for the single shift and 4 for the
    // count. The encoding fills all 32 bytes.
    table.add("command", xdr_rsvExecCmd, &cmd, cmdSize, 34, 8 + 16 + 4 + 4);
    rsvExecCmd *noCmd = nullptr;
    table.add("no command", xdr_rsvExecCmd, &noCmd, cmdSize, 34, 4);
    table.check();
    EXPECT_EQ(xdrsize_rsvAddReq(nullptr), 0);
    EXPECT_EQ(xdrsize_rsvModReq(nullptr), 0);
    EXPECT_EQ(xdrsize_rsvDelReq(nullptr), 0);
    freeRsvExecCmd(&cmd);
}

}  // namespace
