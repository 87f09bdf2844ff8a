// Base64 encoding and decoding with the standard alphabet and "=" padding.
#pragma once

#include <cstddef>

// Encodes len bytes into buf (size bytes) as text without line breaks and
// terminates it.  Returns the text length plus 1, or -1 when buf is too small
// (each group needs its 4 characters plus 2 bytes of room).
int base64Encode(const unsigned char *data, int len, char *buf, int size);

// Decodes text, skipping white space, into buf (size bytes); with a null buf
// the bytes are only counted.  Returns the number of bytes, or -1 for a
// character outside the alphabet, bad padding, a partial last group, bits
// left over after the last byte, or a buf too small.
int base64Decode(const char *text, unsigned char *buf, int size);
