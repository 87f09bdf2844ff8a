// The PSET, X1 and CRAYLINUX external scheduler options.
#include "batchlib/conf/extsched_pset.h"

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "baselib/runtime/str_util.h"
#include "batchlib/conf/extsched_section.h"

namespace {

const ExtMessageRow psetMessages[] = {
    {-100, "External scheduler options syntax error"},
    {-11, "Syntax error, cell id in PSET CELL_LIST must be between 0 and %d"},
    {-10, "Syntax error, value of PSET CELL_LIST is not correct"},
    {-9, "Syntax error, incorrect PSET option format"},
    {-8, "Syntax error, unknown PSET option"},
    {-7, "Syntax error, value of PSET PTILE is not correct"},
    {-6, "Syntax error, value of PSET CELLS is not correct"},
    {-5,
     "Syntax error, you cannot specify both CELLS and PTILE in the PSET external scheduler "
     "option"},
    {-4, "Syntax error, you can specify only one PSET external scheduler option"},
    {-3, "Incorrect function parameters"},
    {-2, "Syntax error, square brackets are mismatched in the PSET external scheduler option"},
    {-1, "Failed to allocate memory"},
};

const ExtMessageRow x1Messages[] = {
    {-100, "External scheduler options syntax error"},
    {-7, "Syntax error, you cannot specify both MSP and SSP in the X1 external scheduler option"},
    {-6, "Syntax error, incorrect X1 option format"},
    {-5, "Syntax error, unknown X1 option"},
    {-4, "Syntax error, you can specify only one X1 external scheduler option"},
    {-3, "Incorrect function parameters"},
    {-2, "Syntax error, square brackets are mismatched in the X1 external scheduler option"},
    {-1, "Failed to allocate memory"},
};

// The last row is the text of every other code.
const ExtMessageRow craylinuxMessages[] = {
    {-100, "External scheduler options syntax error"},
    {-6, "Syntax error, incorrect CRAYLINUX option format"},
    {-5, "Syntax error, unknown CRAYLINUX option"},
    {-4, "Syntax error, you can specify only one CRAYLINUX external scheduler option"},
    {-3, "Incorrect function parameters"},
    {-2,
     "Syntax error, square brackets are mismatched in the CRAYLINUX external scheduler "
     "option"},
    {-1, "Failed to allocate memory"},
    {0, "Syntax error, Unknown Error <%d>"},
};

constexpr int PSET_MAX_CELL_ID = 127;
constexpr int PSET_DEFAULT_MAXPTILE = 64;

char psetMsgBuf[EXT_MSG_SIZE];
char x1MsgBuf[EXT_MSG_SIZE];
char craylinuxMsgBuf[EXT_MSG_SIZE];

// The text of the first NAME[ section that may start: 1 found, 0 none,
// -100 an occurrence elsewhere without ']' after it, -2 no ']'.
int findPsetFamilySection(const char *options, const char *name, std::string_view *section) {
    const std::size_t nameLen = std::strlen(name);
    for (const char *at = std::strstr(options, name); at != nullptr;) {
        const char *close = std::strchr(at + nameLen, ']');
        if (extSectionMayStart(options, at)) {
            if (close == nullptr)
                return -2;
            *section =
                std::string_view(at + nameLen, static_cast<std::size_t>(close - at) - nameLen);
            return 1;
        }
        if (close == nullptr)
            return -100;
        at = std::strstr(close + 1, name);
    }
    return 0;
}

// Calls fn(keyword, value, hasValue) for each trimmed, non-empty piece of a
// section split at ';'; the first negative result ends the walk.
template <typename Fn>
int forEachPsetPiece(std::string_view text, Fn fn) {
    text = trimExtBlanks(text);
    while (!text.empty()) {
        const auto semi = text.find(';');
        const std::string_view piece = trimExtBlanks(text.substr(0, semi));
        text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
        if (piece.empty())
            continue;
        const auto eq = piece.find('=');
        const std::string keyword(trimExtBlanks(piece.substr(0, eq)));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : trimExtBlanks(piece.substr(eq + 1));
        const int rc = fn(keyword.c_str(), value, eq != std::string_view::npos);
        if (rc < 0)
            return rc;
    }
    return 0;
}

// A cell id: a C integer with base prefix filling the whole text, 0-127.
// 0 with *id, or the code of the fault.
int psetCellId(std::string_view text, long *id) {
    const std::string number(text);
    if (number.empty())
        return -10;
    char *end = nullptr;
    errno = 0;
    *id = std::strtol(number.c_str(), &end, 0);
    if (*end != '\0' || end == number.c_str())
        return -10;
    if (errno == ERANGE || *id < 0 || *id > PSET_MAX_CELL_ID)
        return -11;
    return 0;
}

// Items n or n-m separated by commas: 0, or the code of the last fault.
int checkPsetCellList(std::string_view list) {
    int code = 0;
    for (;;) {
        const auto comma = list.find(',');
        const std::string_view item = trimExtBlanks(list.substr(0, comma));
        if (!item.empty()) {
            const auto dash = item.find('-');
            long low = 0;
            long high = 0;
            int rc = psetCellId(item.substr(0, dash), &low);
            if (rc == 0 && dash != std::string_view::npos)
                rc = psetCellId(item.substr(dash + 1), &high);
            if (rc < 0)
                return rc;
            if (dash != std::string_view::npos && high < low)
                code = -10;
        }
        if (comma == std::string_view::npos)
            return code;
        list.remove_prefix(comma + 1);
    }
}

int parsePsetSection(const char *options, psetExtSchedOpt *record, const confParamEnt *table) {
    if (options == nullptr)
        return 0;
    std::string_view section;
    const int found = findPsetFamilySection(options, "PSET[", &section);
    if (found <= 0)
        return found;
    const int maxPtile = extParamMaximum(table, "ZJQ_PSET_MAXPTILE", PSET_DEFAULT_MAXPTILE);

    int cells = 0;
    int ptile = 0;
    int flags = 0;
    bool cellsSeen = false;
    bool ptileSeen = false;
    bool listSeen = false;
    std::string cellList;
    const int rc =
        forEachPsetPiece(section, [&](const char *key, std::string_view value, bool hasValue) {
            const bool isCells = strcasecmp(key, "CELLS") == 0;
            const bool isPtile = strcasecmp(key, "PTILE") == 0;
            if (isCells || isPtile) {
                bool &seen = isCells ? cellsSeen : ptileSeen;
                int &number = isCells ? cells : ptile;
                const int other = isCells ? ptile : cells;
                const int bad = isCells ? -6 : -7;
                if (!hasValue)
                    return -9;
                if (seen)
                    return -4;
                seen = true;
                if (value.empty()) {
                    number = -1;
                } else if (!parseExtDigits(value, &number) || number < 1 ||
                           (isPtile && number > maxPtile)) {
                    return bad;
                }
                return number != -1 && other != 0 && other != -1 ? -5 : 0;
            }
            if (strcasecmp(key, "CELL_LIST") == 0) {
                if (!hasValue)
                    return -9;
                if (listSeen)
                    return -4;
                listSeen = true;
                if (value.empty()) {
                    flags |= PSET_CELL_LIST_EMPTY;
                    return 0;
                }
                cellList = std::string(value);
                return checkPsetCellList(value);
            }
            return -8;
        });
    if (rc < 0)
        return rc;
    if (record != nullptr) {
        std::free(record->cellList);
        record->cellList = nullptr;
        record->flags = flags;
        record->ptile = ptile;
        record->cells = cells;
        if (listSeen && !cellList.empty()) {
            record->cellList = putstr_(cellList.c_str());
            if (record->cellList == nullptr)
                return -1;
        }
    }
    return 1;
}

}  // namespace

int psetSyntaxCheck(const char *options, psetExtSchedOpt *record, const confParamEnt *table) {
    try {
        return parsePsetSection(options, record, table);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

namespace {

int parseX1Section(const char *options, int *mode, const confParamEnt * /*table*/) {
    if (options == nullptr || options[0] == '\0')
        return 0;
    std::string_view section;
    const int found = findPsetFamilySection(options, "X1[", &section);
    if (found <= 0)
        return found;
    bool msp = false;
    bool ssp = false;
    const int rc = forEachPsetPiece(section, [&](const char *key, std::string_view, bool hasValue) {
        const bool isMsp = strcasecmp(key, "MSP") == 0;
        if (!isMsp && strcasecmp(key, "SSP") != 0)
            return -5;
        if (hasValue)
            return -6;
        bool &seen = isMsp ? msp : ssp;
        if (seen)
            return -4;
        seen = true;
        return msp && ssp ? -7 : 0;
    });
    if (rc < 0)
        return rc;
    if (mode != nullptr)
        *mode = msp ? X1_MODE_MSP : ssp ? X1_MODE_SSP : 0;
    return 1;
}

}  // namespace

int x1SyntaxCheck(const char *options, int *mode, const confParamEnt * /*table*/) {
    try {
        return parseX1Section(options, mode, nullptr);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int craylinuxSyntaxCheck(const char *options, craylinuxExtSchedOpt *record,
                         const confParamEnt * /*table*/) {
    if (options == nullptr || options[0] == '\0')
        return 0;
    std::string_view section;
    const int found = findPsetFamilySection(options, "CRAYLINUX[", &section);
    if (found <= 0)
        return found;
    if (record != nullptr) {
        std::free(record->text);
        record->text = static_cast<char *>(std::malloc(section.size() + 1));
        if (record->text != nullptr) {
            section.copy(record->text, section.size());
            record->text[section.size()] = '\0';
        }
        record->flags = 0;
        if (record->text == nullptr)
            return -1;
    }
    return 1;
}

const char *psetErrMsg(int code) {
    return setExtMessage(psetMsgBuf, extMessageFormat(psetMessages, code), PSET_MAX_CELL_ID);
}

const char *x1ErrMsg(int code) {
    return setExtMessage(x1MsgBuf, extMessageFormat(x1Messages, code));
}

const char *craylinuxErrMsg(int code) {
    const char *fmt = code != 0 ? extMessageFormat(craylinuxMessages, code) : nullptr;
    if (fmt == nullptr)
        fmt = extMessageFormat(craylinuxMessages, 0);
    return setExtMessage(craylinuxMsgBuf, fmt, code);
}
