// Base64 encoding and decoding.
#include "baselib/runtime/base64.h"

#include <cstring>

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isB64Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The 6-bit value of an alphabet character, or -1.
int b64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

int base64Encode(const unsigned char *data, int len, char *buf, int size) {
    if (len > 0 && data == nullptr) {
        return -1;
    }
    if (buf == nullptr) {
        return len > 0 ? -1 : 1;
    }
    int out = 0;
    int i = 0;
    for (; i + 3 <= len; i += 3) {
        if (size < out + 6) {
            return -1;
        }
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        buf[out++] = alphabet[(v >> 18) & 0x3f];
        buf[out++] = alphabet[(v >> 12) & 0x3f];
        buf[out++] = alphabet[(v >> 6) & 0x3f];
        buf[out++] = alphabet[v & 0x3f];
        buf[out] = '\0';
    }
    int left = len - i;
    if (left > 0) {
        if (size < out + 6) {
            return -1;
        }
        unsigned v = data[i] << 16;
        if (left == 2) {
            v |= data[i + 1] << 8;
        }
        buf[out++] = alphabet[(v >> 18) & 0x3f];
        buf[out++] = alphabet[(v >> 12) & 0x3f];
        buf[out++] = left == 2 ? alphabet[(v >> 6) & 0x3f] : '=';
        buf[out++] = '=';
        buf[out] = '\0';
    }
    if (out == 0 && size > 0) {
        buf[0] = '\0';  // an empty input still leaves an empty text
    }
    return out + 1;
}

int base64Decode(const char *text, unsigned char *buf, int size) {
    if (text == nullptr) {
        return -1;
    }
    int out = 0;    // bytes completed
    int state = 0;  // characters taken of the current group
    const char *p = text;
    for (; *p != '\0'; p++) {
        char c = *p;
        if (isB64Space(c)) {
            continue;
        }
        if (c == '=') {
            break;
        }
        int v = b64Value(c);
        if (v < 0) {
            return -1;
        }
        // Each character completes part of a byte and starts the next, so it
        // needs room for the byte it finishes and the one it begins.
        switch (state) {
            case 0:
                if (buf) {
                    if (out >= size)
                        return -1;
                    buf[out] = static_cast<unsigned char>(v << 2);
                }
                break;
            case 1:
                if (buf) {
                    if (out + 1 >= size)
                        return -1;
                    buf[out] |= static_cast<unsigned char>(v >> 4);
                    buf[out + 1] = static_cast<unsigned char>((v & 0x0f) << 4);
                }
                out++;
                break;
            case 2:
                if (buf) {
                    if (out + 1 >= size)
                        return -1;
                    buf[out] |= static_cast<unsigned char>(v >> 2);
                    buf[out + 1] = static_cast<unsigned char>((v & 0x03) << 6);
                }
                out++;
                break;
            default:
                if (buf) {
                    if (out >= size)
                        return -1;
                    buf[out] |= static_cast<unsigned char>(v);
                }
                out++;
                break;
        }
        state = (state + 1) % 4;
    }

    if (*p == '\0') {
        // No padding: the data must end on a whole group.
        return state == 0 ? out : -1;
    }

    // *p is the first '='.
    p++;
    if (state == 2) {
        while (*p != '\0' && isB64Space(*p)) p++;
        if (*p != '=') {
            return -1;
        }
        p++;
    } else if (state != 3) {
        return -1;
    }
    for (; *p != '\0'; p++) {
        if (!isB64Space(*p)) {
            return -1;
        }
    }
    // The bits of the last character that belong to no byte must be zero.
    if (buf && buf[out] != 0) {
        return -1;
    }
    return out;
}
