// The text or, for a null pointer, the empty text.
#pragma once

inline const char *orEmpty(const char *text) {
    return text != nullptr ? text : "";
}
