// Custom-column framework: registration of a field table under all its names,
// name lookup, the resource-name tables and the report of columns that need
// job fields an older master does not serve.
#include "cmd/vqshow/output/custom_columns.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "baselib/cluster/host_gpu.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"

namespace {

// Every name of every registered field, with its field.
std::unordered_map<std::string, const flexOutputField *> fieldNames;
// Both sets hold their own copies of the names, so a caller's text may go away after it is
// entered. The field table above copies names too, but only points at the field records.
std::unordered_set<std::string> dynRscNames;
std::unordered_set<std::string> gpuRscNames;

// The width and callback checks run before the names are looked at, so slot 0 may still be null
// here; the empty text keeps a null out of the %s of their messages.
const char *nameOf(const flexOutputField &f) {
    return f.names[0] != nullptr ? f.names[0] : "";
}

bool emptySlot(const char *name) {
    return name == nullptr || name[0] == '\0';
}

// Checks one field and enters its names; false after printing the refusal.
bool registerField(const flexOutputField *f, int index) {
    if (f->width < 1 || f->width > FLEX_MAX_WIDTH) {
        std::fprintf(stderr, "Recomended width for %s must be between 1 and %d.\n", nameOf(*f),
                     FLEX_MAX_WIDTH);
        return false;
    }
    if (f->setRequestField == nullptr || f->getValue == nullptr) {
        std::fprintf(stderr, "Except print(), other callback functions of %s cannot be NULL.\n",
                     nameOf(*f));
        return false;
    }
    // Runs one slot past the allowed names: a text in slot 8 means a ninth name and is refused
    // below. Slot 9, the header override, is never read, so a header needs to be neither unique
    // nor free of the refused word.
    for (int j = 0; j <= FLEX_MAX_NAMES; ++j) {
        const char *name = f->names[j];
        if (emptySlot(name)) {
            if (j == 0) {
                std::fprintf(stderr, "No.%d column has no name.\n", index);
                return false;
            }
            // The first empty slot ends the list; names placed after a gap are not entered.
            break;
        }
        if (j == FLEX_MAX_NAMES) {
            std::fprintf(stderr, "Number of name(%s) must be between 1 and %d.\n", name,
                         FLEX_MAX_NAMES);
            return false;
        }
        if (std::strlen(name) > static_cast<size_t>(FLEX_NAME_MAX)) {
            std::fprintf(stderr, "Length of name(%s) must be between 1 and %d.\n", name,
                         FLEX_NAME_MAX);
            return false;
        }
        // Matches anywhere in the name, so "mydelimiter2" is refused as well as the bare word.
        if (std::strstr(name, "delimiter") != nullptr) {
            std::fprintf(stderr, "%s can not occur in keyword(%s).\n", "delimiter", name);
            return false;
        }
        // emplace leaves an existing entry alone and reports it, which catches a name shared by
        // two fields as well as one repeated within a field. Names entered before a refusal are
        // still in the table at this point; registerFlexFields drops them.
        if (!fieldNames.emplace(name, f).second) {
            std::fprintf(stderr, "One name(%s) can not be used twice.\n", name);
            return false;
        }
    }
    return true;
}

// True when name stands in text as a whole blank-separated word.
bool hasWord(std::string_view text, std::string_view name) {
    // A hit inside a longer word does not end the search. Looking for "id" in "jobid id", the hit
    // at 3 fails because 'b' precedes it, and the one at 6 succeeds.
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const bool startOk = at == 0 || text[at - 1] == ' ';
        const size_t end = at + name.size();
        const bool endOk = end == text.size() || text[end] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

}  // namespace

int initFlexibleOutput(const flexOutputField *fields, int count) {
    // Bad arguments return before the table is touched, so an earlier registration survives here,
    // whereas registerFlexFields empties the table first.
    if (fields == nullptr || count <= 0)
        return -1;
    return registerFlexFields(fields, count);
}

int registerFlexFields(const flexOutputField *fields, int count) {
    // Each registration replaces the one before it rather than adding to it.
    fieldNames.clear();
    if (fields == nullptr || count <= 0)
        return -1;
    // Room for about two names per field; a table with more aliases still works, it just grows.
    fieldNames.reserve(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The address of the caller's own record is stored, not a copy, so the array must neither
        // move nor be freed while lookups are possible.
        if (!registerField(&fields[i], i)) {
            // The framework stays uninitialised: no name of any field is kept.
            fieldNames.clear();
            return -1;
        }
    }
    return 0;
}

const flexOutputField *lookupFlexField(const char *name) {
    if (name == nullptr)
        return nullptr;
    std::string key;
    // Folds only A to Z, whatever the locale, and drops everything after 64 characters. Only the
    // key is folded: "JOBID" finds "jobid", but a field registered with a capital in its name
    // could not be found this way.
    for (const char *p = name; *p != '\0' && key.size() < static_cast<size_t>(FLEX_NAME_MAX); ++p)
        key += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    auto it = fieldNames.find(key);
    return it != fieldNames.end() ? it->second : nullptr;
}

const flexOutputField *lookupFlexFieldExact(const char *name) {
    if (name == nullptr)
        return nullptr;
    auto it = fieldNames.find(name);
    return it != fieldNames.end() ? it->second : nullptr;
}

void walkFlexNames(int table,
                   void (*visit)(const char *name, const flexOutputField *field, void *ctx),
                   void *ctx) {
    if (visit == nullptr)
        return;
    // The visitor must not add or clear names of the table being walked, since that can invalidate
    // the loop's iterator. The name it receives points into the table and lasts only as long as
    // the entry.
    if (table == FLEX_TABLE_FIELDS) {
        for (const auto &[name, field] : fieldNames) visit(name.c_str(), field, ctx);
        return;
    }
    // Any table value other than the field and dynamic-resource ones walks the GPU names.
    for (const std::string &name : table == FLEX_TABLE_DYN_RSC ? dynRscNames : gpuRscNames)
        visit(name.c_str(), nullptr, ctx);
}

bool flexFieldsRegistered() {
    // Enough as a test of success: a refused registration clears the table, and an accepted one
    // has at least one name, since slot 0 must be filled.
    return !fieldNames.empty();
}

// The count is only a size hint; zero or less still empties the table.
void initDynRscNames(int count) {
    dynRscNames.clear();
    if (count > 0)
        dynRscNames.reserve(2 * static_cast<size_t>(count));
}

int addDynRscName(const char *name) {
    if (name == nullptr)
        return -1;
    // A duplicate leaves the set unchanged. Case is kept, so names differing only in case are two
    // entries, and isDynRscName must be asked with the same spelling.
    if (!dynRscNames.insert(name).second) {
        std::fprintf(stderr, "One name(%s) can not be used twice.\n", name);
        return -1;
    }
    return 0;
}

bool isDynRscName(const char *name) {
    return name != nullptr && dynRscNames.count(name) != 0;
}

void initGpuRscNames(int count) {
    gpuRscNames.clear();
    if (count > 0)
        gpuRscNames.reserve(static_cast<size_t>(count));
}

int addGpuRscNames(const hostGpuInfo *hosts, int hostCount) {
    static const char *const hostLevel[] = {"gpu_driver",         "gpu_shared_avg_ut",
                                            "gpu_shared_avg_mut", "gpu_topology",
                                            "gpu_maxfactor",      "gpu_matrix"};
    static const char *const perGpu[] = {"gpu_mode",   "gpu_temp",   "gpu_ecc",    "gpu_model",
                                         "gpu_ut",     "gpu_mut",    "gpu_power",  "gpu_mtotal",
                                         "gpu_mused",  "gpu_pstate", "gpu_status", "gpu_error",
                                         "gpu_factor", "gpu_busid"};
    if (hosts == nullptr || hostCount <= 0)
        return 0;
    // One index range serves all hosts, set by the largest GPU count but at least 8: hosts with 4
    // and 10 GPUs give gpu_mode0 to gpu_mode9, a single host with 2 gives gpu_mode0 to gpu_mode7.
    int max = 8;
    for (int h = 0; h < hostCount; ++h) {
        if (hosts[h].gpuC > max)
            max = hosts[h].gpuC;
    }
    // Repeated inserts are ignored here, unlike in addDynRscName, so a second call with another
    // host list just adds the indices not yet present.
    for (const char *name : hostLevel) gpuRscNames.insert(name);
    for (const char *name : perGpu) {
        for (int i = 0; i < max; ++i) gpuRscNames.insert(std::string(name) + std::to_string(i));
    }
    return 0;
}

bool isGpuRscName(const char *name) {
    return name != nullptr && gpuRscNames.count(name) != 0;
}

char *getUnsupportKeyword(const flexOutputColumn *columns, int count, int supported) {
    // Null means there was nothing to check; when every column can be served the result is an
    // allocated empty text instead, which the caller still frees.
    if (supported <= 0 || columns == nullptr || count <= 0)
        return nullptr;
    std::string text;
    for (int c = 0; c < count; ++c) {
        const flexOutputField *field = columns[c].field;
        if (field == nullptr || field->setRequestField == nullptr)
            continue;
        // Cleared anew for each column, because a setter only raises flags and those of the column
        // before would otherwise count against this one.
        int flags[FLEX_FIELD_KEYS] = {};
        field->setRequestField(flags);
        bool needsNewer = false;
        // With supported at 100, keys 100 to 107 are tested; at 108 or more the loop does not run
        // and no column is reported.
        for (int k = supported; k < FLEX_FIELD_KEYS && !needsNewer; ++k) needsNewer = flags[k] != 0;
        // A name typed twice is listed once, but two aliases of one field are both listed, as the
        // comparison is on the typed name.
        if (!needsNewer || hasWord(text, columns[c].name))
            continue;
        text += columns[c].name;
        text += ' ';
    }
    if (!text.empty())
        text.pop_back();
    // Each column needs at most 64 characters and a blank, plus one byte for the terminator at the
    // end: two columns get 131 bytes. This relies on column names keeping to FLEX_NAME_MAX.
    char *out = static_cast<char *>(
        flexMalloc(static_cast<size_t>(FLEX_NAME_MAX + 1) * count + 1, "getUnsupportKeyword"));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
