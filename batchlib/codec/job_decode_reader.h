// The state a reader of job records keeps from one record to the next: the
// decoding paths it was made with and the memos of the codecs it runs (the
// key list's plan, records that come again in the same bytes, the last
// limit text, a spare host-slot array, the record its one passes took
// whole).  The reader owns all of it; a codec reaches the reader of the
// decode running on its thread through the binding below, and a codec
// called with no reader bound keeps nothing and takes the one passes.
#pragma once

#include <cstdint>
#include <string>

#include "batchlib/codec/complex_repeat.h"
#include "batchlib/codec/job_field_xdr.h"
#include "batchlib/records/submit_job_req.h"

struct jobInfoReply;
struct submitReq;

// Key lists longer than this are decoded and released without a plan.
constexpr int JOBINFO_PLAN_MAX_KEYS = 128;
static_assert(JOBINFO_PLAN_MAX_KEYS <= JOBINFO_CLEAR_MAX);

// What a key list asks of the field-selected frame, worked out once for a
// listing's records (see job_query_reply_xdr.cpp).
struct jobInfoKeyPlan {
    int numKeys = -1;      // -1: no plan yet
    std::uint64_t id = 0;  // unique to each plan made, on any thread
    // The header the plan was made for: every choice the plan holds goes
    // by its version and reserved0 alone.
    std::uint8_t version = 0;
    std::uint16_t reserved0 = 0;
    bool plain = false;    // no key writes a member an earlier key wrote
    bool sigExt = false;   // key 95 is listed
    bool again = false;    // the signal extension travels once more after the keys
    bool onePass = false;  // a decode runs the steps (plain, and key 95 not sent twice)
    int numFrees = 0;      // steps in frees
    int keys[JOBINFO_PLAN_MAX_KEYS] = {};
    jobInfoFieldStep steps[JOBINFO_PLAN_MAX_KEYS] = {};  // a null routine for a key without one
    jobInfoFieldStep frees[JOBINFO_PLAN_MAX_KEYS] =
        {};                  // the keys whose free mode releases something
    bool clearable = false;  // clear holds the release of a one-pass record
    jobInfoFieldClear clear = {};
};

// The numbers of the last limit text the submission codec read: every job
// of a listing mostly sends the same text.
struct submitLimitsMemo {
    std::string text;  // a C string's bytes: no NUL inside
    std::int64_t values[ZQV_RLIM_NLIMITS] = {};
    int count = -1;  // -1: nothing kept
};

struct jobDecodeReader {
    // recordOnePass: a decode of version 34 or later from a memory stream
    // reads the classic record's own fields in one pass, and a memory decode
    // of any version its host lists; submitOnePass: the same for the
    // submission.  Both give the same record, stop and failure as the
    // step-by-step decodes; off only where a test compares the two.
    explicit jobDecodeReader(bool recordOnePass = true, bool submitOnePass = true)
        : recordOnePass(recordOnePass), submitOnePass(submitOnePass) {}
    // Gives the spare host-slot array back.
    ~jobDecodeReader();
    jobDecodeReader(const jobDecodeReader &) = delete;
    jobDecodeReader &operator=(const jobDecodeReader &) = delete;

    const bool recordOnePass;
    const bool submitOnePass;
    // The extension record and the usage key/value list of the last
    // decodes that owned nothing (see complex_repeat.h).
    complexRepeat extRepeat;
    complexRepeat usageKvRepeat;
    // The classic record (and its submission) the last decode took whole in
    // its one passes, or null: see releaseWholeJobInfoReply_.
    const jobInfoReply *wholeRecord = nullptr;
    const submitReq *wholeSubmit = nullptr;
    submitLimitsMemo limits;
    // A host-slot array the clear of a record gave back, kept for the next
    // record's slots instead of a trip through the pool.
    char **spareNames = nullptr;
    std::int32_t spareSize = 0;
    // The plan of the last key list.
    jobInfoKeyPlan plan;
};

// The reader of the decode running on this thread, or null.  A plain
// pointer, so that a use pays no thread-local initialisation check.
extern constinit thread_local jobDecodeReader *codecBoundReader_;

inline jobDecodeReader *codecReader_() {
    return codecBoundReader_;
}

// Binds a reader (null: none) to the codecs run on this thread while the
// scope lasts; the binding before comes back at its end.
class codecReaderScope_ {
  public:
    explicit codecReaderScope_(jobDecodeReader *reader) : before_(codecBoundReader_) {
        codecBoundReader_ = reader;
    }
    ~codecReaderScope_() { codecBoundReader_ = before_; }
    codecReaderScope_(const codecReaderScope_ &) = delete;
    codecReaderScope_ &operator=(const codecReaderScope_ &) = delete;

  private:
    jobDecodeReader *before_;
};
