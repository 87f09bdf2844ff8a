// A growable set of bits stored in 32-bit words.
#pragma once

#include <cstdint>

// Bit b lives in word b / 32 at position b % 32.
struct bitSet {
    std::uint32_t *words;
    unsigned int nwords;
};

// A new empty set of n bits rounded up to whole words (64 words when n is 0
// or less); null with qwzerrno 23 when memory runs out.  Free with bitSetFree.
bitSet *bitSetCreate(int n);

// Frees the words and the set; null does nothing.
void bitSetFree(bitSet *set);

// The bit's value within its word (non-zero) when set; 0 when clear, outside
// the set, negative, or the set is null.
std::uint32_t bitSetIsSet(const bitSet *set, int bit);

// Sets the bit, growing the set to (bit + 31) / 32 + 2 words when the bit lies
// beyond it.  0; -1 for a null set or a negative bit, or with qwzerrno 23 when
// growing fails (the set is then unchanged).
int bitSetAdd(bitSet *set, int bit);

// Clears the bit when it lies inside the set.
void bitSetClear(bitSet *set, int bit);

// Clears every bit; null does nothing.
void bitSetClearAll(bitSet *set);
