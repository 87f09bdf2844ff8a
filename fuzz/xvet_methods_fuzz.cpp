// Parses check-method texts (names with parenthesised argument lists): the
// check alone and the list build must give the same result code, a built
// list holds only named entries, and every list is freed (a leak on any
// path is a LeakSanitizer report).
#include <cstdlib>
#include <string>

#include "batchlib/submit/xvet_methods.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string text = in.text().c_str();
    const int checked = parseXvetNameAndArgs(text.c_str(), nullptr);
    linkedList *list = nullptr;
    const int built = parseXvetNameAndArgs(text.c_str(), &list);
    if (built != checked && built != XVET_PARSE_NO_MEMORY)
        std::abort();
    if (built != XVET_PARSE_OK) {
        if (list != nullptr)
            std::abort();
        return 0;
    }
    if (list == nullptr)
        std::abort();
    auto *head = reinterpret_cast<listEntry *>(list);
    for (listEntry *e = head->forw; e != head; e = e->forw) {
        const auto *ent = reinterpret_cast<const xvetEnt *>(e);
        if (ent->name == nullptr || ent->name[0] == '\0' ||
            (ent->args == nullptr) != (ent->rawArgs == nullptr))
            std::abort();
    }
    freeXvetList(list);
    return 0;
}
