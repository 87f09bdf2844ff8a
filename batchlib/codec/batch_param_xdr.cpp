// Codec of the batch parameter record: the fixed fields with their version
// gates and older-peer values, then the keyword/value list of the newer
// parameters.
#include "batchlib/codec/batch_param_xdr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/batch_param_pkvps.h"

namespace {

// The type picks both the XDR routine in codeField and the C type through which the member is
// accessed. FF_BOOL members are coded as bool_t, but their older-peer value is written as an int.
enum fixedType { FF_TEXT, FF_INT, FF_BOOL, FF_FLOAT };

// What a decoder stores for a peer older than the field's version.
enum olderValue {
    // Also the filler for rows with version 0. On a gated row such as FY_START the member keeps
    // the caller's value, so the caller has to set it before decoding from an older peer. The
    // second MAX_JOB_ARRAY_SIZE row uses it to leave the 0 stored by the first.
    OD_NONE,   // nothing: the member keeps what it holds
    // Cast to float for FF_FLOAT rows and to int for all others, flags included.
    OD_NUM,    // the number
    // Allocated on the heap like a received text, so freeFixedTexts can release either kind; a
    // failed allocation fails the whole decode.
    OD_EMPTY,  // a new ""
    // Used for JOB_ATTA_DIR, so code that reads this member after decoding from a peer below
    // version 8 has to expect null.
    OD_NULL,   // no text
    OD_TEXT,   // a new copy of the text
};

// One row describes one field on the wire. XDR data carries no field tags, so the row order is the
// format itself: moving, removing or retyping a row makes both ends misread everything after it.
struct fixedField {
    fixedType type;
    std::size_t offset;
    // The gates do not rise steadily down the table: QLK_RUSAGE_UPDATE_INTERVAL has 0 between rows
    // of version 8. Each row is therefore tested by itself, and the loop may not stop at the first
    // field a peer lacks.
    int fromVersion;  // lowest peer version that carries the field (0: all)
    // When false, an encoder writes the field whatever the peer's version is. When true, a version
    // 4 peer is not sent JOB_TERMINATE_INTERVAL, for example, which starts at version 5.
    bool encGated;    // an encoder also skips the field for an older peer
    // When true, encoding also changes the caller's record: for a version 10 peer,
    // CHUNK_JOB_DURATION becomes -1 in rec. The rows that set this hold plain integers and are
    // also encGated. A text row with this flag would lose its old string on encode, since texts
    // are released beforehand only on decode.
    bool allModes;    // the older-peer value is stored in every mode
    olderValue older;
    // A double holds every 32-bit integer exactly, so one column serves integer and float rows.
    // GLOBAL_EXIT_RATE uses 2147483648.0, a power of two that survives the cast to float
    // unchanged.
    double number;
    // Null by default so that rows without a text can leave it out. An OD_TEXT row must supply
    // one, because storeOlder hands it straight to strdup.
    const char *text = nullptr;
};

// The fixed fields in wire order.  Three members travel twice; a decoder
// keeps the later copy.
const fixedField kFixedFields[] = {
    {FF_TEXT, offsetof(batchParamRec, DEFAULT_QUEUE), 0, false, false, OD_NONE, 0},           // 1
    {FF_TEXT, offsetof(batchParamRec, DEFAULT_HOST_SPEC), 0, false, false, OD_NONE, 0},       // 2
    {FF_INT, offsetof(batchParamRec, QHB_SLEEP_TIME), 0, false, false, OD_NONE, 0},           // 3
    {FF_INT, offsetof(batchParamRec, QND_SLEEP_TIME), 0, false, false, OD_NONE, 0},           // 4
    {FF_INT, offsetof(batchParamRec, JOB_ACCEPT_INTERVAL), 0, false, false, OD_NONE, 0},      // 5
    {FF_INT, offsetof(batchParamRec, MAX_RETRY), 0, false, false, OD_NONE, 0},                // 6
    {FF_INT, offsetof(batchParamRec, MAX_QND_FAIL), 0, false, false, OD_NONE, 0},             // 7
    {FF_INT, offsetof(batchParamRec, PREEM_PERIOD), 0, false, false, OD_NONE, 0},             // 8
    {FF_INT, offsetof(batchParamRec, CLEAN_PERIOD), 0, false, false, OD_NONE, 0},             // 9
    {FF_INT, offsetof(batchParamRec, MAX_JOB_NUM), 0, false, false, OD_NONE, 0},              // 10
    {FF_FLOAT, offsetof(batchParamRec, HIST_HOURS), 0, false, false, OD_NONE, 0},             // 11
    {FF_INT, offsetof(batchParamRec, PG_SUSP_IT), 0, false, false, OD_NONE, 0},               // 12
    {FF_TEXT, offsetof(batchParamRec, DEFAULT_PROJECT), 3, false, false, OD_EMPTY, 0},        // 13
    {FF_INT, offsetof(batchParamRec, MAX_JOB_ARRAY_SIZE), 5, true, false, OD_NUM, 0},         // 14
    {FF_INT, offsetof(batchParamRec, JOB_TERMINATE_INTERVAL), 5, true, false, OD_NUM, 10},    // 15
    {FF_BOOL, offsetof(batchParamRec, DISABLE_UACCT_MAP), 5, false, false, OD_NUM, 0},        // 16
    {FF_INT, offsetof(batchParamRec, MAX_JOB_ARRAY_SIZE), 5, false, false, OD_NONE, 0},       // 17
    {FF_INT, offsetof(batchParamRec, FY_START), 5, false, false, OD_NONE, 0},                 // 18
    {FF_BOOL, offsetof(batchParamRec, ENFORCE_FAIRSHARE_PROJ), 5, false, false, OD_NUM, 0},   // 19
    {FF_TEXT, offsetof(batchParamRec, JOB_SPOOL_DIR), 8, false, false, OD_EMPTY, 0},          // 20
    {FF_INT, offsetof(batchParamRec, MAX_USER_PRIORITY), 8, false, false, OD_NUM, -1},        // 21
    {FF_INT, offsetof(batchParamRec, JOB_PRIORITY_OVER_TIME), 8, false, false, OD_NUM, -1},   // 22
    {FF_INT, offsetof(batchParamRec, JOB_PRIORITY_OVER_TIME2), 8, false, false, OD_NUM, -1},  // 23
    {FF_TEXT, offsetof(batchParamRec, JOB_ATTA_DIR), 8, false, false, OD_NULL, 0},            // 24
    {FF_INT, offsetof(batchParamRec, MAX_JOB_MSG_NUM), 8, false, false, OD_NUM, -1},          // 25
    {FF_INT, offsetof(batchParamRec, MAX_JOB_ATTA_SIZE), 8, false, false, OD_NUM, -1},        // 26
    {FF_INT, offsetof(batchParamRec, QHB_REFRESH_TIME), 8, false, false, OD_NUM, -1},         // 27
    {FF_INT, offsetof(batchParamRec, QLK_RUSAGE_UPDATE_INTERVAL), 0, false, false, OD_NONE,
     0},                                                                                       // 28
    {FF_TEXT, offsetof(batchParamRec, SYSTEM_MAPPING_ACCOUNT), 8, false, false, OD_EMPTY, 0},  // 29
    {FF_INT, offsetof(batchParamRec, MAX_JOBID), 9, false, false, OD_NUM, 999999},             // 30
    {FF_TEXT, offsetof(batchParamRec, PREEMPTABLE_RESOURCES), 9, false, false, OD_EMPTY, 0},   // 31
    {FF_INT, offsetof(batchParamRec, PREEMPTION_WAIT_TIME), 9, false, false, OD_NUM, -1},      // 32
    {FF_INT, offsetof(batchParamRec, MAX_ACCT_ARCHIVE_FILE), 9, false, false, OD_NUM, -1},     // 33
    {FF_INT, offsetof(batchParamRec, ACCT_ARCHIVE_AGE), 9, false, false, OD_NUM, -1},          // 34
    {FF_INT, offsetof(batchParamRec, ACCT_ARCHIVE_SIZE), 9, false, false, OD_NUM, -1},         // 35
    {FF_INT, offsetof(batchParamRec, NQS_QUEUES_FLAGS), 9, false, false, OD_NUM, -1},          // 36
    {FF_INT, offsetof(batchParamRec, NQS_REQUESTS_FLAGS), 9, false, false, OD_NUM, -1},        // 37
    {FF_INT, offsetof(batchParamRec, MAX_PREEXEC_RETRY), 9, false, false, OD_NUM, -1},         // 38
    {FF_INT, offsetof(batchParamRec, ENABLE_AUTOADJUST), 9, false, false, OD_NUM, -1},         // 39
    {FF_INT, offsetof(batchParamRec, AUTOADJUST_AT_NUM_PEND), 9, false, false, OD_NUM, -1},    // 40
    {FF_FLOAT, offsetof(batchParamRec, AUTOADJUST_AT_PERCENT), 9, false, false, OD_NUM,
     -1.0},                                                                               // 41
    {FF_INT, offsetof(batchParamRec, JOB_DEP_LAST_SUB), 9, false, false, OD_NUM, -1},     // 42
    {FF_FLOAT, offsetof(batchParamRec, RUN_TIME_FACTOR), 9, false, false, OD_NUM, -1.0},  // 43
    {FF_INT, offsetof(batchParamRec, SHARED_RESOURCE_UPDATE_FACTOR), 9, false, false, OD_NUM,
     -1},                                                                                 // 44
    {FF_FLOAT, offsetof(batchParamRec, RUN_JOB_FACTOR), 9, false, false, OD_NUM, -1.0},   // 45
    {FF_FLOAT, offsetof(batchParamRec, CPU_TIME_FACTOR), 9, false, false, OD_NUM, -1.0},  // 46
    {FF_FLOAT, offsetof(batchParamRec, COMMITTED_RUN_TIME_FACTOR), 9, false, false, OD_NUM,
     0.0},                                                                                   // 47
    {FF_INT, offsetof(batchParamRec, ENABLE_HIST_RUN_TIME), 9, false, false, OD_NUM, 0},     // 48
    {FF_INT, offsetof(batchParamRec, QLK_RECLAIM_DELAY), 11, true, true, OD_NUM, 0},         // 49
    {FF_INT, offsetof(batchParamRec, SLOT_RESOURCE_RESERVE), 11, true, true, OD_NUM, 0},     // 50
    {FF_INT, offsetof(batchParamRec, CHUNK_JOB_DURATION), 11, true, true, OD_NUM, -1},       // 51
    {FF_INT, offsetof(batchParamRec, USER_ADVANCE_RESERVATION), 11, true, true, OD_NUM, 0},  // 52
    {FF_INT, offsetof(batchParamRec, ENABLE_USER_RESUME), 11, true, true, OD_NUM, 0},        // 53
    {FF_INT, offsetof(batchParamRec, USER_ADVANCE_RESERVATION), 11, true, true, OD_NUM, 0},  // 54
    {FF_INT, offsetof(batchParamRec, JOB_SCHEDULING_INTERVAL), 11, true, true, OD_NUM, 0},   // 55
    {FF_INT, offsetof(batchParamRec, PEND_REASON_MAX_JOBS), 11, true, true, OD_NUM, 0},      // 56
    {FF_INT, offsetof(batchParamRec, PEND_REASON_UPDATE_INTERVAL), 11, true, true, OD_NUM,
     0},  // 57
    {FF_INT, offsetof(batchParamRec, QLK_PENDING_REASON_UPDATE_INTERVAL), 11, true, true, OD_NUM,
     0},  // 58
    {FF_INT, offsetof(batchParamRec, QLK_PENDING_REASON_PKG_SIZE), 11, true, true, OD_NUM,
     0},                                                                                     // 59
    {FF_INT, offsetof(batchParamRec, NO_PREEMPT_RUN_TIME), 12, true, false, OD_NONE, 0},     // 60
    {FF_INT, offsetof(batchParamRec, NO_PREEMPT_FINISH_TIME), 12, true, false, OD_NONE, 0},  // 61
    {FF_TEXT, offsetof(batchParamRec, ACCT_ARCHIVE_TIME), 12, false, false, OD_EMPTY, 0},    // 62
    {FF_INT, offsetof(batchParamRec, ABS_RUNLIMIT), 13, true, true, OD_NUM, 0},              // 63
    {FF_INT, offsetof(batchParamRec, JOB_EXIT_RATE_DURATION), 13, false, false, OD_NUM,
     2147483647},  // 64
    {FF_INT, offsetof(batchParamRec, JOB_EXIT_RATE_DURATION2), 13, false, false, OD_NUM,
     2147483647},  // 65
    {FF_INT, offsetof(batchParamRec, SUB_TRY_INTERVAL), 14, false, false, OD_NUM,
     -2147483647},                                                                            // 66
    {FF_INT, offsetof(batchParamRec, MAX_PEND_JOBS), 14, false, false, OD_NUM, -2147483647},  // 67
    {FF_INT, offsetof(batchParamRec, MAX_CONCURRENT_JOB_QUERY), 14, false, false, OD_NUM,
     2147483647},                                                                              // 68
    {FF_INT, offsetof(batchParamRec, MIN_SWITCH_PERIOD), 14, false, false, OD_NUM, 0},         // 69
    {FF_INT, offsetof(batchParamRec, CONDENSE_PENDING_REASONS), 14, false, false, OD_NUM, 0},  // 70
    {FF_BOOL, offsetof(batchParamRec, PARALLEL_SCHED_BY_SLOT), 14, false, false, OD_NUM, 0},   // 71
    {FF_BOOL, offsetof(batchParamRec, JOB_POSITION_CONTROL_BY_ADMIN), 14, false, false, OD_NUM,
     0},                                                                                     // 72
    {FF_INT, offsetof(batchParamRec, PREEMPT_FOR), 14, false, false, OD_NUM, 0},             // 73
    {FF_INT, offsetof(batchParamRec, DETECT_IDLE_JOB_AFTER), 14, false, false, OD_NUM, 0},   // 74
    {FF_INT, offsetof(batchParamRec, MAX_INFO_DIRS), 15, false, false, OD_NUM, 0},           // 75
    {FF_INT, offsetof(batchParamRec, MAX_QND_CONNS), 15, false, false, OD_NUM, -1},          // 76
    {FF_INT, offsetof(batchParamRec, EVENT_UPDATE_INTERVAL), 15, false, false, OD_NUM, -1},  // 77
    {FF_BOOL, offsetof(batchParamRec, ENABLE_HIST_RUN_TIME), 15, false, false, OD_NUM, 0},   // 78
    {FF_INT, offsetof(batchParamRec, minQhbRefreshTime), 15, false, false, OD_NUM, -1},      // 79
    {FF_TEXT, offsetof(batchParamRec, DEFAULT_APPLICATION), 17, false, false, OD_EMPTY, 0},  // 80
    {FF_TEXT, offsetof(batchParamRec, EVENT_STREAM_FILE), 17, false, false, OD_EMPTY, 0},    // 81
    {FF_INT, offsetof(batchParamRec, ENABLE_EVENT_STREAM), 17, false, false, OD_NUM, 0},     // 82
    {FF_INT, offsetof(batchParamRec, MAX_EVENT_STREAM_SIZE), 17, false, false, OD_NUM, 0},   // 83
    {FF_INT, offsetof(batchParamRec, ZJQ_SYNC_HOST_STAT_HXD), 17, false, false, OD_NUM, 0},  // 84
    {FF_TEXT, offsetof(batchParamRec, ENABLE_DEFAULT_ZAN_SLA), 17, false, false, OD_EMPTY,
     0},                                                                                       // 85
    {FF_INT, offsetof(batchParamRec, SLA_TIMER), 17, false, false, OD_NUM, 0},                 // 86
    {FF_INT, offsetof(batchParamRec, QHB_ZAN_TIME2LIVE), 17, false, false, OD_NUM, 0},         // 87
    {FF_INT, offsetof(batchParamRec, QHB_ZAN_CONNECT_TIMEOUT), 17, false, false, OD_NUM, 0},   // 88
    {FF_INT, offsetof(batchParamRec, QHB_ZAN_READ_TIMEOUT), 17, false, false, OD_NUM, 0},      // 89
    {FF_INT, offsetof(batchParamRec, QHB_USE_ZAN_MXJ), 17, false, false, OD_NUM, 0},           // 90
    {FF_INT, offsetof(batchParamRec, QHB_ZAN_RECLAIM_BY_QUEUE), 17, false, false, OD_NUM, 0},  // 91
    {FF_TEXT, offsetof(batchParamRec, QHB_QUERY_CPUS), 17, false, false, OD_EMPTY, 0},         // 92
    {FF_INT, offsetof(batchParamRec, MAX_JOBINFO_QUERY_PERIOD), 0, false, false, OD_NONE, 0},  // 93
    {FF_TEXT, offsetof(batchParamRec, EXIT_RATE_TYPE), 18, false, false, OD_TEXT, 0,
     "JOBEXIT"},  // 94
    {FF_FLOAT, offsetof(batchParamRec, GLOBAL_EXIT_RATE), 18, false, false, OD_NUM,
     2147483648.0},  // 95
    {FF_INT, offsetof(batchParamRec, ENABLE_EXIT_RATE_PER_SLOT), 18, false, false, OD_NUM,
     0},                                                                                  // 96
    {FF_INT, offsetof(batchParamRec, SCHED_METRIC_ENABLE), 18, false, false, OD_NUM, 0},  // 97
    {FF_INT, offsetof(batchParamRec, SCHED_METRIC_SAMPLE_PERIOD), 18, false, false, OD_NUM,
     0},                                                                                   // 98
    {FF_INT, offsetof(batchParamRec, jobAcceptIntervalUnit), 34, true, false, OD_NUM, 0},  // 99
};

// These two offsets bound the attachment group for the cleanup in xdr_batchParamRec. The range
// follows the order of the members in batchParamRec, not the order of the table, so moving members
// in the record changes which failures release the directory text.
constexpr std::size_t kAttaDir = offsetof(batchParamRec, JOB_ATTA_DIR);
constexpr std::size_t kAttaLast = offsetof(batchParamRec, MAX_JOB_ATTA_SIZE);

// Nothing checks T against the member; the row's type has to agree with the declaration in
// batchParamRec, or the access reads and writes the wrong bytes.
template <class T>
T *member(batchParamRec *rec, std::size_t offset) {
    return reinterpret_cast<T *>(reinterpret_cast<char *>(rec) + offset);
}

// Stores the older-peer value of f.  0 when a text cannot be allocated.
bool storeOlder(batchParamRec *rec, const fixedField &f) {
    // Assumes that the text members are already null, as freeFixedTexts leaves them at the start
    // of a decode: the text cases overwrite the pointer without releasing what it held.
    switch (f.older) {
        case OD_NONE:
            return true;
        case OD_NUM:
            // A float member needs its own store, because the integer -1 written over its bytes
            // would read back as NaN instead of -1.0.
            if (f.type == FF_FLOAT)
                *member<float>(rec, f.offset) = static_cast<float>(f.number);
            else
                *member<int>(rec, f.offset) = static_cast<int>(f.number);
            return true;
        case OD_NULL:
            *member<char *>(rec, f.offset) = nullptr;
            return true;
        case OD_EMPTY:
        case OD_TEXT: {
            char **cell = member<char *>(rec, f.offset);
            *cell = strdup(f.older == OD_TEXT ? f.text : "");
            // The null left by a failed strdup is a valid state for the member, so the record can
            // still be released after the error.
            return *cell != nullptr;
        }
    }
    return true;
}

// The direction comes from xdrs->x_op, so this one switch serves encoding, decoding and freeing,
// and the table needs no separate row for each mode.
bool codeField(XDR *xdrs, batchParamRec *rec, const fixedField &f) {
    switch (f.type) {
        case FF_TEXT:
            return xdr_dynString(xdrs, member<char *>(rec, f.offset)) != 0;
        case FF_INT:
            return xdr_int(xdrs, member<int>(rec, f.offset)) != 0;
        case FF_BOOL:
            return xdr_bool(xdrs, member<bool_t>(rec, f.offset)) != 0;
        case FF_FLOAT:
            return xdr_float(xdrs, member<float>(rec, f.offset)) != 0;
    }
    return false;
}

// Releases and clears the text members of the fixed part.
void freeFixedTexts(batchParamRec *rec) {
    // Driven by the table, so a new FF_TEXT row is released without a change here. Each pointer
    // must be null or come from the heap.
    for (const fixedField &f : kFixedFields) {
        if (f.type != FF_TEXT)
            continue;
        char **cell = member<char *>(rec, f.offset);
        std::free(*cell);
        *cell = nullptr;
    }
}

// Texts that only the parameters file reader fills; the codec never carries
// them.
char *batchParamRec::*const kReaderOnlyTexts[] = {
    &batchParamRec::DB_SELECT_LOAD,
    &batchParamRec::JOB_PRIORITY_MAPPING,
};

}  // namespace

// codeField passes a flag to xdr_bool as a bool_t pointer, while storeOlder writes the same member
// through an int pointer. With different sizes, one of the two would touch neighbouring bytes or
// leave part of the member unset.
static_assert(sizeof(bool_t) == sizeof(int), "flag members are coded as XDR bool");

// Walks the table once for any of the three XDR operations and then hands over to the keyword
// part. It stops at the first failure, which on decode leaves the earlier fields filled in;
// freeBatchParamRec releases whatever texts they hold.
bool_t xdr_batchParamRec(XDR *xdrs, batchParamRec *rec, PKVPs *pairs, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    const int version = xdrHdrVersion_(hdr);
    // Done for decode only, since an encoder still needs the texts. It keeps a record that is
    // decoded into again from leaking its old strings, and it means that a new record must be
    // zeroed before its first decode.
    if (xdrs->x_op == XDR_DECODE)
        freeFixedTexts(rec);
    for (const fixedField &f : kFixedFields) {
        // True when the peer predates the field. With version 8, JOB_SPOOL_DIR (from 8) is not
        // older and is read, while MAX_JOBID (from 9) is older and a decoder stores 999999 without
        // reading anything.
        const bool older = version < f.fromVersion;
        // This comes before the field is coded, and for an ungated field on encode it does
        // nothing, so the caller's own value is what goes out.
        if (older && (f.allModes || xdrs->x_op == XDR_DECODE)) {
            if (!storeOlder(rec, f))
                return FALSE;
        }
        // Decoding and freeing handle only the fields the version covers, whereas encoding drops a
        // field only if it is both older and gated. For a version 2 peer, DEFAULT_PROJECT is still
        // written, because its row is not gated.
        const bool travels = xdrs->x_op == XDR_ENCODE ? !(older && f.encGated) : !older;
        if (!travels)
            continue;
        // With a stream that ends at MAX_JOB_MSG_NUM, JOB_ATTA_DIR has already been read; the
        // member's offset lies in the group's range, so the directory text is dropped before the
        // error is returned. Texts outside the group stay in the record.
        if (!codeField(xdrs, rec, f)) {
            // A failure from the attachment directory on releases that text
            // again, so a half-read group leaves no stray directory name.
            if (f.offset >= kAttaDir && f.offset <= kAttaLast && xdrs->x_op == XDR_DECODE) {
                std::free(rec->JOB_ATTA_DIR);
                // Cleared as well as freed, because a later freeBatchParamRec or another decode
                // passes this pointer to free again.
                rec->JOB_ATTA_DIR = nullptr;
            }
            return FALSE;
        }
    }
    // The keyword list follows the last fixed field on the wire, so it can be coded only once all
    // rows have succeeded. Below version 19 this call moves no data and stores the keyword
    // defaults into rec, even when encoding or freeing.
    return convertPKVPsToParamInfo(xdrs, rec, pairs, hdr);
}

// Releases what the record points to, not the record itself. Every released pointer is set to
// null, so a second call does no harm and the record can be decoded into again; numeric members
// keep their values, apart from validSmtCount, which returns to 0.
void freeBatchParamRec(batchParamRec *rec) {
    if (rec == nullptr)
        return;
    freeFixedTexts(rec);
    freeParamInfoKeywordMembers(rec);
    // These texts have no row in the fixed table, so the table-driven release above does not reach
    // them. A further text that only the file reader fills has to be added to this list, or it
    // leaks.
    for (char *batchParamRec::*text : kReaderOnlyTexts) {
        std::free(rec->*text);
        rec->*text = nullptr;
    }
}
