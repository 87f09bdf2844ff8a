// Keyword members of the batch parameter record: defaults, and the values of
// a received keyword/value list by each keyword's parse rule.
#include "batchlib/codec/batch_param_pkvps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/batch_param_keys.h"
#include "batchlib/records/small_parsers.h"

namespace {

// T must match the storage that the row's kind names, because the cast trusts the offset alone; a
// PK_INT row goes through int and a PK_TEXT row through char *.
template <class T>
T &field(batchParamRec *rec, std::size_t offset) {
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(rec) + offset);
}

void emptyList(batchParamRec *rec) {
    std::free(rec->validSmtList);
    rec->validSmtList = nullptr;
    rec->validSmtCount = 0;
}

// The blank-separated integers of text into validSmtList.
void parseIntList(batchParamRec *rec, const char *text) {
    // The old list goes first, so a null, empty or blank text and a failed allocation all leave a
    // null list with count 0.
    emptyList(rec);
    if (text == nullptr || *text == '\0')
        return;
    char word[512];
    int words = 0;
    // Two passes over the text: the first only counts words to size the array, the second converts
    // them. For "3 7 12" the array gets three ints and validSmtCount becomes 3.
    char *cursor = const_cast<char *>(text);
    while (getNextWordBuf(&cursor, word, sizeof word) != nullptr) ++words;
    if (words == 0)
        return;
    int *values = static_cast<int *>(std::calloc(static_cast<std::size_t>(words), sizeof(int)));
    if (values == nullptr)
        return;
    int stored = 0;
    cursor = const_cast<char *>(text);
    while (stored < words && getNextWordBuf(&cursor, word, sizeof word) != nullptr)
        values[stored++] = std::atoi(word);
    rec->validSmtList = values;
    rec->validSmtCount = stored;
}

// atof truncated toward zero, kept inside the int range.
int truncated(const char *text) {
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined. "2.9" gives 2, "-2.9" gives -2, and "3e9" is held at 2147483647.
    const double v = std::atof(text);
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// Stores one pair's value into the member of key.  A numeric member keeps
// its value when the pair carries none.
void applyPair(batchParamRec *rec, const batchParamKey &key, const char *value) {
    // The three rules let through here give a missing value a meaning of their own: a text becomes
    // "", a list becomes empty, and PR_INT_OR_UNSET parses an empty text.
    if (value == nullptr && key.rule != PR_TEXT && key.rule != PR_INT_LIST &&
        key.rule != PR_INT_OR_UNSET)
        return;
    switch (key.rule) {
        case PR_INTEGER:
            field<int>(rec, key.offset) = std::atoi(value);
            break;
        case PR_TRUNCATED:
            field<int>(rec, key.offset) = truncated(value);
            break;
        case PR_FLOAT:
            field<float>(rec, key.offset) = static_cast<float>(std::atof(value));
            break;
        case PR_SCAN64: {
            long long v = 0;
            // The result goes through a local so that a text without a leading number leaves the
            // member alone. "12abc" stores 12, while "abc" keeps the default or what an earlier
            // pair with the same key stored.
            if (std::sscanf(value, "%lld", &v) == 1)
                field<std::int64_t>(rec, key.offset) = v;
            break;
        }
        case PR_SCAN_INT: {
            int v = 0;
            if (std::sscanf(value, "%d", &v) == 1)
                field<int>(rec, key.offset) = v;
            break;
        }
        case PR_INT_OR_UNSET:
            field<int>(rec, key.offset) = parseIntOrUnset(value != nullptr ? value : "");
            break;
        case PR_TEXT: {
            char *&cell = field<char *>(rec, key.offset);
            // The member owns its text, so the default or an earlier duplicate's copy is released
            // before the new copy replaces it.
            std::free(cell);
            cell = putstr_(value);
            break;
        }
        case PR_INT_LIST:
            parseIntList(rec, value);
            break;
    }
}

}  // namespace

// Text members are freed before they are set, so the record must be zeroed or hold heap texts from
// an earlier pass; uninitialised pointers would be passed to free.
void initParamInfoDefaults(batchParamRec *rec) {
    if (rec == nullptr)
        return;
    for (int i = 0; i < BATCH_PARAM_KEY_COUNT; ++i) {
        const batchParamKey &key = *batchParamKeyAt(i);
        if (key.dflt.keep)
            continue;
        switch (key.kind) {
            case PK_INT:
                field<int>(rec, key.offset) = static_cast<int>(key.dflt.number);
                break;
            case PK_INT64:
                field<std::int64_t>(rec, key.offset) = key.dflt.number;
                break;
            case PK_FLOAT:
                field<float>(rec, key.offset) = key.dflt.real;
                break;
            case PK_TEXT: {
                // A text left from an earlier decode is released, not lost.
                char *&cell = field<char *>(rec, key.offset);
                std::free(cell);
                cell = key.dflt.text != nullptr ? strdup(key.dflt.text) : nullptr;
                break;
            }
            case PK_INT_LIST:
                emptyList(rec);
                break;
        }
    }
}

void freeParamInfoKeywordMembers(batchParamRec *rec) {
    if (rec == nullptr)
        return;
    for (int i = 0; i < BATCH_PARAM_KEY_COUNT; ++i) {
        const batchParamKey &key = *batchParamKeyAt(i);
        // Chosen by kind and not by default, so texts whose row says keep are released here too,
        // although initParamInfoDefaults leaves them alone.
        if (key.kind == PK_TEXT) {
            char *&cell = field<char *>(rec, key.offset);
            std::free(cell);
            cell = nullptr;
        }
    }
    emptyList(rec);
}

bool_t convertPKVPsToParamInfo(XDR *xdrs, batchParamRec *rec, PKVPs *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // An older peer carries no list: the keyword members take their
    // defaults whatever the operation, the free pass included.
    if (xdrHdrVersion_(hdr) < 19) {
        initParamInfoDefaults(rec);
        return TRUE;
    }
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_ENCODE)
        return list == nullptr ? TRUE : xdr_PKVPs(xdrs, list, hdr);
    PKVPs local{};
    PKVPs *pairs = list != nullptr ? list : &local;
    if (!xdr_PKVPs(xdrs, pairs, hdr))
        return FALSE;
    // Defaults come after the list has been read and before any pair is applied. A keyword the
    // peer left out thus ends with its default, and a value that does not parse has a default to
    // fall back on.
    initParamInfoDefaults(rec);
    for (int i = 0; pairs->entries != nullptr && i < pairs->count; ++i) {
        // A key with no row is skipped without an error, so a peer may send keywords this side
        // does not know. With duplicate keys the pairs apply in list order and a later usable
        // value wins.
        const batchParamKey *key = findBatchParamKey(pairs->entries[i].key);
        if (key != nullptr)
            applyPair(rec, *key, pairs->entries[i].value);
    }
    // Only the local list is released; a list passed in stays with the caller, filled with the
    // received pairs.
    if (pairs == &local)
        freePKVPs(&local);
    return TRUE;
}
