// Shared files named by #include lines, release of the container-image
// lists, and small process-wide settings.
#include "baselib/conf/shared_include.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_sections.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/net_settings.h"
#include "baselib/runtime/str_util.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// Windows error of a file server that accepts no new connections.
constexpr std::uint32_t SHARED_INCLUDE_ERROR_REQ_NOT_ACCEP = 71;

int masterInfoFlag = 0;
int dockerImgUpdateInterval = 0;
int resourceMapOption = -1;

}  // namespace

// The whole file is checked for balanced sections before any section is read, so an unbalanced
// file changes neither the records nor the out-flags. The result is 0 on every path; what was read
// shows only in the out-flags and the log.
int qwz_readIncludeshared(const char *fname, int lineNum, const char *includePath, int *hostModels,
                          int *resources, int *clusters, int *hostTypes) {
    const char *fn = "qwz_readIncludeshared()";
    const char *path = includePath ? includePath : "";
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        // Saved at once, because the calls below may change errno before it is reported.
        int err = errno;
        if (win::winErrorFromErrno(err) == SHARED_INCLUDE_ERROR_REQ_NOT_ACCEP) {
            logMessage(LOG_ERR,
                       "%s: %s around line %d: The file server accepts no new connections; "
                       "cannot open included configuration file <%s>. #include line ignored.",
                       fn, fname, lineNum, path);
            qwzerrno = QWZE_NO_NETWORK;
        } else {
            // Put back so that %m in the message describes the failed open and not a later call.
            errno = err;
            logMessage(LOG_ERR,
                       "%s: %s around line %d: Cannot open included configuration file <%s> due "
                       "to the following error: %m. #include line ignored.",
                       fn, fname, lineNum, path);
            qwzerrno = QWZE_NO_FILE;
        }
        return 0;
    }

    int incLine = 0;
    char *open = nullptr;
    // A result of 0 means a section was left open; incLine and open then tell the message where
    // and which one. The name is released here after logging.
    if (findUnbalancedSection(fp, &incLine, &open) == 0) {
        logMessage(LOG_ERR, "%s: %s around line %d: Section %s incomplete in include file.", fn,
                   path, incLine, open ? open : "");
        std::free(open);
        std::fclose(fp);
        return 0;
    }

    // The balance scan moved both the file position and the line counter. Without this reset the
    // loop would not start at the first section, and its messages would carry wrong line numbers.
    std::rewind(fp);
    incLine = 0;
    int sectionSeen = 0;
    int warning = 0;
    char *rest;
    while ((rest = getBeginLineFilterInclude(fp, &incLine, &sectionSeen, path, 1, &warning)) !=
           nullptr) {
        char *word = getNextWord(&rest);
        if (word == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d): Section name expected after Begin; ignoring section",
                       fn, path, incLine);
            // A nameless section still has a body, so it is skipped as a whole before the search
            // for the next Begin line goes on.
            doSkipSection(fp, &incLine, path, "unknown");
            continue;
        }
        // Copied so that the name stays valid while the section's own lines are being read, for
        // instance when an unknown section is skipped.
        std::string section(word);
        dispatchSharedSection(fp, &incLine, path, 1, section.c_str(), fn, hostModels, resources,
                              clusters, hostTypes);
    }
    std::fclose(fp);
    return 0;
}

// The two checks report in opposite ways: 0 from getIncludeFileName refuses the path, while any
// result but 0 from checkFilePathAndPermission does. Once both pass, the result is 1 even if the
// file could not be opened or did not balance.
int readSharedInclude(void *unused, int *lineNum, const char *fname, const char *includeText,
                      int *hostModels, int *resources, int *clusters, int *hostTypes) {
    (void)unused;
    // Passed on by value, so reading the included file does not move the caller's line counter.
    int num = lineNum ? *lineNum : 0;
    char path[4096];  // the include path limit of getIncludeFileName
    path[0] = '\0';
    if (!getIncludeFileName(includeText, path, fname, num))
        return 0;
    if (checkFilePathAndPermission(fname, path, num) != 0)
        return 0;
    qwz_readIncludeshared(fname, num, path, hostModels, resources, clusters, hostTypes);
    return 1;
}

// ---- Container-image lists ----

void freeDockerImageVersionFields(dockerImageVersion *version) {
    if (version == nullptr)
        return;
    std::free(version->version);
    version->version = nullptr;
    std::free(version->hostBitMap);
    version->hostBitMap = nullptr;
    version->bitMapLen = 0;
}

namespace {

void freeVersionElem(void *elem) {
    freeDockerImageVersionFields(static_cast<dockerImageVersion *>(elem));
}

void freeImageElem(void *elem) {
    freeDockerImageFields(static_cast<dockerImage *>(elem));
}

// Releases an array of records, element by element, and clears its pointer.
template <typename T>
void freeElemArray(int count, T **items, void (*freeElem)(void *)) {
    // The helper needs a void pointer to update, so a local one stands in for the typed pointer. A
    // null array or a negative count is handed over as 0 elements, so a stale count next to a null
    // pointer is harmless.
    void *array = *items;
    freeRecordArray(array != nullptr && count > 0 ? count : 0, &array, sizeof(T), freeElem);
    std::free(array);
    *items = nullptr;
}

// Releases a record's fields and the record itself, and clears the reference.
template <typename T>
void freeRecord(T **ref, void (*freeFields)(T *)) {
    if (ref == nullptr || *ref == nullptr)
        return;
    // The fields go first, as they are reachable only through the record.
    freeFields(*ref);
    std::free(*ref);
    *ref = nullptr;
}

}  // namespace

// Versions are released through freeVersionElem, so each one's text and bitmap go before the array
// that holds them.
void freeDockerImageFields(dockerImage *image) {
    if (image == nullptr)
        return;
    std::free(image->imageName);
    image->imageName = nullptr;
    freeElemArray(image->versionNum, &image->versions, freeVersionElem);
    image->versionNum = 0;
}

void freeHostDockerImgsFields(hostDockerImgs *imgs) {
    if (imgs == nullptr)
        return;
    freeElemArray(imgs->imageNum, &imgs->images, freeImageElem);
    imgs->imageNum = 0;
}

void freeClsDockerImgsFields(clsDockerImgs *imgs) {
    if (imgs == nullptr)
        return;
    if (imgs->hosts != nullptr) {
        // The array and each name in it are owned. A second call skips this block because hosts is
        // null by then, although hostNum keeps its old value.
        for (int i = 0; i < imgs->hostNum; ++i) std::free(imgs->hosts[i]);
        std::free(imgs->hosts);
        imgs->hosts = nullptr;
    }
    freeElemArray(imgs->imageNum, &imgs->images, freeImageElem);
}

void freeDockerImageVersion(dockerImageVersion **ref) {
    freeRecord(ref, freeDockerImageVersionFields);
}

void freeDockerImage(dockerImage **ref) {
    freeRecord(ref, freeDockerImageFields);
}

void freeHostDockerImgs(hostDockerImgs **ref) {
    freeRecord(ref, freeHostDockerImgsFields);
}

void freeClsDockerImgs(clsDockerImgs **ref) {
    freeRecord(ref, freeClsDockerImgsFields);
}

// ---- Small settings ----

int isValidPortRange(const char *text) {
    if (text == nullptr)
        return 1;
    // Both ends start at 0, so an end the parser does not set is refused below.
    std::uint16_t low = 0, high = 0;
    parsePortRange(text, &low, &high);
    if (low < 1024)
        return 0;
    // "2000-3000" and "2000-2000" give 1 and "3000-2000" gives 0; "1000-2000" was already refused
    // for its low end.
    return high != 0 && high >= low ? 1 : 0;
}

int hasDockerEntry(const hTab *tab) {
    return tab != nullptr && h_getEnt_(tab, "docker") != nullptr ? 1 : 0;
}

void setMasterInfoFlag(int flags) {
    // Bits above bit 0 are dropped: 3 is stored as 1, and 2 as 0.
    masterInfoFlag = flags & 1;
}

int getMasterInfoFlag() {
    return masterInfoFlag;
}

void setDockerImgUpdateInterval(int interval) {
    dockerImgUpdateInterval = interval;
}

int getDockerImgUpdateInterval() {
    return dockerImgUpdateInterval;
}

void setConfReaderOption(int option) {
    confReaderOption = option;
}

void setResourceMapOption(int option) {
    resourceMapOption = option;
}

int getResourceMapOption() {
    return resourceMapOption;
}
