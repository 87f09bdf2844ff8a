// XDR of jRusage and zqvRusage.
#include "baselib/xdr/rusage_xdr.h"

#include <cstdlib>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/xdr_blocks.h"

namespace {

// Encodes, decodes and frees a job's resource usage, with the stream's x_op choosing the
// direction. xdr_jRusage carries the base fields; xdr_jRusage2 and xdr_jRusage3 call it first and
// append theirs, while xdr_jRusageExtension is a separate call on the same record. Later fields
// are gated by the header version, by clientXdrVersion or by both, and both ends must reach the
// same decision, since a field that only one side counts shifts what follows. Decode allocates two
// arrays for the caller to own, and a failure in the base or appended fields releases them.
int hdrVersionForLog(const ZQVHeader *hdr) {
    return hdr != nullptr ? hdr->version : -1;
}

bool_t pidElem(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    auto *p = static_cast<pidInfoEnt *>(elem);
    return xdrInt_(xdrs, &p->pid) && xdrInt_(xdrs, &p->ppid) && xdrInt_(xdrs, &p->pgid) &&
           xdrInt_(xdrs, &p->jobid);
}

bool_t pgidElem(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    return xdrInt_(xdrs, static_cast<std::int32_t *>(elem));
}

// Pairs with the calloc in elemArray. The nulls make a second call harmless, as when elemArray has
// already cleaned up and xdr_jRusage does so again; the counts are left for the caller to reset.
void releaseArrays(jRusage *ru) {
    free(ru->pidInfo);
    free(ru->pgid);
    ru->pidInfo = nullptr;
    ru->pgid = nullptr;
}

// count elements of elemSize bytes in memory, each at least minWire bytes on
// the wire; decode allocates the array.
template <class T>
bool_t elemArray(XDR *xdrs, std::int32_t *count, T **array, ZQVHeader *hdr, xdrElemProc proc,
                 std::uint32_t minWire) {
    if (!xdrInt_(xdrs, count))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *array = nullptr;
        // The sign is tested first because the cast would turn -1 into 4294967295. Testing the
        // count against the bytes left before calloc keeps the allocation in proportion to the
        // data that arrived.
        if (*count < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(*count), minWire)) {
            *count = 0;
            return FALSE;
        }
        if (*count > 0) {
            *array = static_cast<T *>(calloc(static_cast<size_t>(*count), sizeof(T)));
            if (*array == nullptr) {
                *count = 0;
                return FALSE;
            }
        }
    } else if (*count < 0 || (*count > 0 && *array == nullptr)) {
        return FALSE;
    }
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc, nullptr)) {
            // Only a decoded array belongs to this routine; on encode it is the caller's and stays
            // as it is.
            if (xdrs->x_op == XDR_DECODE) {
                free(*array);
                *array = nullptr;
                *count = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

// A clientXdrVersion of -1 counts as new enough for any field. With 28, encodesPowerFrom(28) is
// true and encodesPowerFrom(29) is false, so power goes out without the counters.
bool encodesPowerFrom(int version) {
    return clientXdrVersion == -1 || clientXdrVersion >= version;
}

}  // namespace

bool_t xdr_rusage_time_low_half(XDR *xdrs, std::int32_t *t, ZQVHeader *hdr) {
    if (xdrs == nullptr || t == nullptr)
        return FALSE;
    const char *fn = "xdr_rusage_time_low_half";
    int version = hdrVersionForLog(hdr);
    long current = *t;
    if (xdrs->x_op == XDR_DECODE) {
        if (xdrRusageTimesTraced_())
            logMessage(LOG_DEBUG3, "%s: before decode, current timeval: %ld(%#lx), hdr version: %d",
                       fn, current, current, version);
        if (!xdrInt_(xdrs, t))
            return FALSE;
        if (xdrRusageTimesTraced_())
            logMessage(LOG_DEBUG3,
                       "%s: after decode, source %d(%#x), current timeval: %ld(%#lx), hdr "
                       "version: %d",
                       fn, *t, static_cast<unsigned>(*t), static_cast<long>(*t),
                       static_cast<long>(*t), version);
        return TRUE;
    }
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    std::int32_t word = *t;
    if (xdrRusageTimesTraced_()) {
        logMessage(LOG_DEBUG3, "%s: before encode, current timeval: %ld(%#lx), hdr version: %d", fn,
                   current, current, version);
        logMessage(LOG_DEBUG3,
                   "%s: encode as %d(%#x), current timeval: %ld(%#lx), hdr version: %d, clientXdr "
                   "version %d",
                   fn, word, static_cast<unsigned>(word), current, current, version,
                   clientXdrVersion);
    }
    return xdrInt_(xdrs, &word);
}

bool_t xdr_rusage_time_high_half(XDR *xdrs, std::int32_t *t, ZQVHeader *hdr) {
    if (xdrs == nullptr || t == nullptr)
        return FALSE;
    const char *fn = "xdr_rusage_time_high_half";
    int version = hdrVersionForLog(hdr);
    long current = *t;
    if (xdrs->x_op == XDR_DECODE) {
        if (xdrRusageTimesTraced_())
            logMessage(LOG_DEBUG3, "%s: before decode, current timeval: %ld(%#lx), hdr version: %d",
                       fn, current, current, version);
        if (xdrHdrVersion_(hdr) > 33) {
            // The high half is read and ignored: the time is its low half.
            std::int32_t word = 0;
            if (!xdrInt_(xdrs, &word))
                return FALSE;
            if (xdrRusageTimesTraced_())
                logMessage(LOG_DEBUG3,
                           "%s: after decode, source %d(%#x), current timeval: %ld(%#lx), hdr "
                           "version: %d",
                           fn, word, static_cast<unsigned>(word), current, current, version);
        }
        return TRUE;
    }
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrRusageTimesTraced_())
        logMessage(LOG_DEBUG3, "%s: before encode, current timeval: %ld(%#lx), hdr version: %d", fn,
                   current, current, version);
    // Either the header or clientXdrVersion can rule the word out: a null header with a
    // clientXdrVersion of 33 sends nothing. Writing the word to a peer that does not read it would
    // shift the fields that follow.
    if ((hdr != nullptr && hdr->version < 34) || (clientXdrVersion != -1 && clientXdrVersion <= 33))
        return TRUE;
    // A time of -1 goes out as -1 in both halves, while -2, like any other value, gets a high half
    // of 0.
    std::int32_t word = *t == -1 ? -1 : 0;
    if (!xdrInt_(xdrs, &word))
        return FALSE;
    if (xdrRusageTimesTraced_())
        logMessage(LOG_DEBUG3,
                   "%s: after encode, encode as %d(%#x), current timeval: %ld(%#lx), hdr "
                   "version:%d, clientXdrVersion version %d",
                   fn, word, static_cast<unsigned>(word), current, current, version,
                   clientXdrVersion);
    return TRUE;
}

bool_t xdr_jRusage(XDR *xdrs, jRusage *ru, ZQVHeader *hdr) {
    if (xdrs == nullptr || ru == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseArrays(ru);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Pointers already in the record are dropped without being freed, so release an earlier
        // decode first. The nulls are needed because mem can fail before elemArray sets either
        // array, and the cleanup below would then free stray pointers.
        ru->pidInfo = nullptr;
        ru->pgid = nullptr;
    }
    // The order of the chain is the wire order, and it stops at the first failure. The minimum
    // sizes include each element's length word: 4 + 16 for a process record, 4 + 4 for a process
    // group.
    bool_t ok = xdrInt_(xdrs, &ru->mem) && xdrInt_(xdrs, &ru->swap) &&
                xdr_rusage_time_low_half(xdrs, &ru->utime, hdr) &&
                xdr_rusage_time_low_half(xdrs, &ru->stime, hdr) &&
                elemArray(xdrs, &ru->npids, &ru->pidInfo, hdr, pidElem, 20) &&
                elemArray(xdrs, &ru->npgids, &ru->pgid, hdr, pgidElem, 8) &&
                xdr_rusage_time_high_half(xdrs, &ru->utime, hdr) &&
                xdr_rusage_time_high_half(xdrs, &ru->stime, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        // Nothing decoded stays allocated after a failure.
        releaseArrays(ru);
        ru->npids = 0;
        ru->npgids = 0;
    }
    return ok;
}

namespace {

// Power as a float and the first four counters as doubles, gated by the
// peer's version on decode and by clientXdrVersion on encode.
bool_t powerAndCounters(XDR *xdrs, jRusage *ru, ZQVHeader *hdr, bool suppressed, const char *fn) {
    bool decode = xdrs->x_op == XDR_DECODE;
    int version = xdrHdrVersion_(hdr);
    if (decode && suppressed) {
        ru->power = 0;
        for (int i = 0; i < 4; i++) ru->hwCounters[i] = 0;
        return TRUE;
    }
    // power is a double in memory but a float here, so the value keeps only float precision;
    // xdr_jRusageExtension carries the full double.
    if (decode ? version >= 28 : encodesPowerFrom(28)) {
        float energy = static_cast<float>(ru->power);
        if (!xdr_float(xdrs, &energy)) {
            if (fn != nullptr)
                logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "xdr_float", "tmp_fp_energy");
            return FALSE;
        }
        ru->power = energy;
    }
    if (decode && version < 29) {
        for (int i = 0; i < 4; i++) ru->hwCounters[i] = 0;
        return TRUE;
    }
    if (!decode && !encodesPowerFrom(29))
        return TRUE;
    for (int i = 0; i < 4; i++) {
        if (!xdr_double(xdrs, &ru->hwCounters[i])) {
            if (fn != nullptr)
                logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "xdr_double",
                           "runRusage->hwCounters");
            return FALSE;
        }
    }
    return TRUE;
}

// Releases the arrays of a decode that failed after xdr_jRusage.
bool_t failAfterBase(XDR *xdrs, jRusage *ru) {
    // xdr_jRusage has already succeeded at this point, so its own cleanup did not run. On encode
    // the arrays are the caller's and are kept.
    if (xdrs->x_op == XDR_DECODE) {
        releaseArrays(ru);
        ru->npids = 0;
        ru->npgids = 0;
    }
    return FALSE;
}

}  // namespace

bool_t xdr_jRusage2(XDR *xdrs, jRusage *ru, ZQVHeader *hdr) {
    if (!xdr_jRusage(xdrs, ru, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if ((hdr == nullptr || hdr->version >= 13) && !xdrInt_(xdrs, &ru->nthreads))
        return failAfterBase(xdrs, ru);
    if (!powerAndCounters(xdrs, ru, hdr, false, nullptr))
        return failAfterBase(xdrs, ru);
    return TRUE;
}

bool_t xdr_jRusage3(XDR *xdrs, jRusage *ru, ZQVHeader *hdr) {
    if (!xdr_jRusage(xdrs, ru, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    bool suppressed = hdr != nullptr && (hdr->reserved1 & 4u) != 0;
    if (!powerAndCounters(xdrs, ru, hdr, suppressed, "xdr_jRusage3"))
        return failAfterBase(xdrs, ru);
    return TRUE;
}

bool_t xdr_jRusageExtension(XDR *xdrs, jRusage *ru, ZQVHeader *hdr) {
    if (xdrs == nullptr || ru == nullptr)
        return FALSE;
    // Freeing has nothing to do here, as the arrays belong to the base record. Below version 30
    // the call succeeds and leaves power and the counters as an earlier call set them.
    if (xdrs->x_op == XDR_FREE || xdrHdrVersion_(hdr) < 30)
        return TRUE;
    const char *fn = "xdr_jRusageExtension";
    if (xdrs->x_op == XDR_DECODE) {
        // Clearing first matters when fewer than five counters arrive: with a count of 3, the last
        // two stay 0.
        ru->power = 0;
        ru->nHwCounters = 0;
        for (double &c : ru->hwCounters) c = 0;
    } else {
        ru->nHwCounters = JRUSAGE_HW_COUNTERS;
    }
    if (!xdr_double(xdrs, &ru->power)) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "xdr_double", "runRusage->power");
        return FALSE;
    }
    // The record holds five counters; no other count is read.
    if (!xdrInt_(xdrs, &ru->nHwCounters) || ru->nHwCounters < 0 ||
        ru->nHwCounters > JRUSAGE_HW_COUNTERS) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "xdr_int", "runRusage->nHwCounters");
        if (xdrs->x_op == XDR_DECODE)
            ru->nHwCounters = 0;
        return FALSE;
    }
    for (int i = 0; i < ru->nHwCounters; i++) {
        if (!xdr_double(xdrs, &ru->hwCounters[i])) {
            logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "xdr_double", "runRusage->hwCounters");
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_jRusage(const jRusage *ru) {
    if (ru == nullptr)
        return 0;
    // For 2 process groups and 3 process records this gives 112 + 16 + 60 = 188; with a null
    // pidInfo it gives 112 + 16 + 12 = 140.
    return 112 + 8 * ru->npgids + ru->npids * (ru->pidInfo != nullptr ? 20 : 4);
}

int xdrsize_jRusageShort(const jRusage *ru) {
    if (ru == nullptr)
        return 0;
    return 84 + 8 * ru->npgids + ru->npids * (ru->pidInfo != nullptr ? 20 : 4);
}

bool_t xdr_zqvRusage(XDR *xdrs, zqvRusage *ru) {
    if (xdrs == nullptr || ru == nullptr)
        return FALSE;
    // Walks the struct as an array, which relies on utime being the first and exutime the last of
    // consecutive double members; a member of another type between them would break the walk.
    for (double *p = &ru->utime; p <= &ru->exutime; p++)
        if (!xdr_double(xdrs, p))
            return FALSE;
    return TRUE;
}
