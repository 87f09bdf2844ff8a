// A growable set of bits stored in 32-bit words.
#include "baselib/runtime/bitset.h"

#include <cstdlib>
#include <cstring>

#include "winlib/qwz_errno.h"

namespace {

// Stores a set of non-negative integers as an array of 32-bit words behind a small heap record.
// Reads and clears treat a bit beyond the array as already clear, while bitSetAdd extends the
// array to reach it. Growing may move the array, so a pointer to the words must not be held across
// a bitSetAdd.
constexpr unsigned int defaultWords = 64;

bool inside(const bitSet *set, int bit) {
    // The product is formed in 64 bits so that a large word count cannot wrap; 64 words admit bits
    // 0 to 2047.
    return set != nullptr && bit >= 0 &&
           static_cast<std::uint64_t>(bit) < static_cast<std::uint64_t>(set->nwords) * 32;
}

}  // namespace

bitSet *bitSetCreate(int n) {
    unsigned int nwords =
        n <= 0 ? defaultWords
               : static_cast<unsigned int>((static_cast<std::uint64_t>(n) + 31) / 32);
    bitSet *set = static_cast<bitSet *>(std::malloc(sizeof(bitSet)));
    if (set == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    set->words = static_cast<std::uint32_t *>(std::calloc(nwords, sizeof(std::uint32_t)));
    if (set->words == nullptr) {
        std::free(set);
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    set->nwords = nwords;
    return set;
}

void bitSetFree(bitSet *set) {
    if (set == nullptr) {
        return;
    }
    std::free(set->words);
    std::free(set);
}

std::uint32_t bitSetIsSet(const bitSet *set, int bit) {
    if (!inside(set, bit)) {
        return 0;
    }
    return set->words[bit / 32] & (std::uint32_t{1} << (bit % 32));
}

int bitSetAdd(bitSet *set, int bit) {
    if (set == nullptr || bit < 0) {
        return -1;
    }
    if (!inside(set, bit)) {
        // Always more than the old count, because bit is at least nwords * 32 here. In a set of 64
        // words, bit 2048 gives 2079 / 32 + 2 = 66 words, and its own word is index 64.
        std::uint64_t grown = (static_cast<std::uint64_t>(bit) + 31) / 32 + 2;
        auto *words = static_cast<std::uint32_t *>(
            std::realloc(set->words, static_cast<std::size_t>(grown) * sizeof(std::uint32_t)));
        if (words == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        // realloc leaves the added words undefined, so they are cleared while nwords still holds
        // the old count.
        std::memset(words + set->nwords, 0, (grown - set->nwords) * sizeof(std::uint32_t));
        set->words = words;
        set->nwords = static_cast<unsigned int>(grown);
    }
    set->words[bit / 32] |= std::uint32_t{1} << (bit % 32);
    return 0;
}

void bitSetClear(bitSet *set, int bit) {
    if (inside(set, bit)) {
        set->words[bit / 32] &= ~(std::uint32_t{1} << (bit % 32));
    }
}

void bitSetClearAll(bitSet *set) {
    if (set != nullptr && set->words != nullptr) {
        std::memset(set->words, 0, set->nwords * sizeof(std::uint32_t));
    }
}
