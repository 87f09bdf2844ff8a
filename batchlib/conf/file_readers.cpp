// The entry points of the parameters, users and hosts file readers and the
// walk over a file's Begin lines that they share.
#include "batchlib/conf/file_readers.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/host_partition.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/hosts_sections.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/conf/users_sections.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// A section reader's answer for one Begin line.
enum class SectionRead { Read, Failed, Unknown };

// How a reader writes its section messages.
struct SectionWalkRules {
    const char *reader;
    bool bracketedNames;     // "Invalid section name <%s>" rather than without brackets
    bool expectedNamesLine;  // "Section name expected" names the current line's file
    bool invalidNamesLine;   // "Invalid section name" names the current line's file
};

using SectionReader = std::function<SectionRead(const char *name)>;

// Logs a missing argument and sets 97; true when both are present.
bool confPresent(const char *reader, parsedConf *conf) {
    const char *missing = conf == nullptr               ? "conf"
                          : conf->confhandle == nullptr ? "confhandle"
                                                        : nullptr;
    if (missing == nullptr)
        return true;
    logMessage(LOG_ERR, "%s: %s is Null", reader, missing);
    zjqerrno = ZJQE_ERROR_97;
    return false;
}

// Rewinds conf and hands every named section to read.  Lines outside the
// sections, a Begin line without a name and an unknown name are logged,
// cost that line or section and set 98.  False when a section reader ran
// out of memory (zjqerrno 55), which ends the read.
bool walkSections(parsedConf *conf, const SectionWalkRules &rules, int *lineNum,
                  const SectionReader &read) {
    confLineStore *store = conf->confhandle;
    store->curNode = store->rootNode;
    store->lineCount = 0;
    *lineNum = 0;
    for (;;) {
        int otherLines = 0;
        char *rest = skipToBeginLine(conf, lineNum, &otherLines);
        if (otherLines > 0)
            zjqerrno = ZJQE_ERROR_98;
        if (rest == nullptr)
            return true;
        char *cursor = rest;
        const char *word = getNextWord(&cursor);
        if (word == nullptr) {
            const char *file = rules.expectedNamesLine ? getConfFileName(conf) : store->fileName;
            logMessage(
                LOG_ERR,
                "%s: File %s at line %d: Section name expected after Begin; ignoring section",
                rules.reader, file, *lineNum);
            zjqerrno = ZJQE_ERROR_98;
            doSkipSection_conf(conf, lineNum, file, "unknown");
            continue;
        }
        // The word lives in the word reader's buffer, which the section
        // reader reuses.
        const std::string name(word);
        const SectionRead result = read(name.c_str());
        if (result == SectionRead::Failed && zjqerrno == ZJQE_NO_MEM)
            return false;
        if (result != SectionRead::Unknown)
            continue;
        const char *file = rules.invalidNamesLine ? getConfFileName(conf) : store->fileName;
        logMessage(LOG_ERR,
                   rules.bracketedNames
                       ? "%s: File %s at line %d: Invalid section name <%s>; ignoring section"
                       : "%s: File %s at line %d: Invalid section name %s; ignoring section",
                   rules.reader, file, *lineNum, name.c_str());
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, file, name.c_str());
    }
}

SectionRead sectionResult(bool read) {
    return read ? SectionRead::Read : SectionRead::Failed;
}

// Makes *array a shallow copy of the count table records that record(i)
// gives (a null slot gives a zeroed element); no array for a count of 0.
// False, logged under reader, when the array cannot be allocated.
template <class Rec, class Record>
bool buildResultArray(const char *reader, int count, Record record, Rec **array, int *size) {
    *array = nullptr;
    *size = 0;
    if (count <= 0)
        return true;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Rec);
    auto *out = static_cast<Rec *>(std::malloc(bytes));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", reader, "malloc", static_cast<int>(bytes));
        return false;
    }
    for (int i = 0; i < count; i++) {
        const Rec *rec = record(i);
        out[i] = rec != nullptr ? *rec : Rec{};
    }
    *array = out;
    *size = count;
    return true;
}

// Begins the users file read's user-group index: made once, emptied when
// left over, then sized for this read.  False when it cannot be made.
bool startUserGroupIndex(const char *reader) {
    if (userGroupReadIndex == nullptr) {
        userGroupReadIndex = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
        if (userGroupReadIndex == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", reader, "malloc",
                       static_cast<int>(sizeof(hTab)));
            return false;
        }
    } else {
        h_releaseTabKeepData_(userGroupReadIndex);
    }
    h_initTab(userGroupReadIndex, 4096);
    return true;
}

void endUserGroupIndex() {
    if (userGroupReadIndex == nullptr)
        return;
    h_releaseTabKeepData_(userGroupReadIndex);
    std::free(userGroupReadIndex);
    userGroupReadIndex = nullptr;
}

// The shallow copies of a users file's tables into the result record.
bool buildUsersResult(const char *reader) {
    usersFileConf *out = readerUsersConf;
    groupInfoRec **groups = userGroupTable();
    if (!buildResultArray(
            reader, *userGroupTableCount(), [groups](int i) { return groups[i]; }, &out->ugroups,
            &out->numUgroups))
        return false;
    endUserGroupIndex();
    if (!buildResultArray(reader, userTableCount(), userTableRecord, &out->users, &out->numUsers))
        return false;
    // The spare names are never filled.
    out->numSpareNames = 0;
    out->spareNames = nullptr;
    return buildResultArray(reader, userMappingTableCount(), userMappingTableRecord,
                            &out->userMapping, &out->numUserMapping);
}

// The shallow copies of a hosts file's tables into the result record.
bool buildHostsResult(const char *reader) {
    hostsFileConf *out = readerHostsConf;
    groupInfoRec **groups = hostGroupTable();
    return buildResultArray(reader, hostTableCount(), hostTableRecord, &out->hosts,
                            &out->numHosts) &&
           buildResultArray(
               reader, *hostGroupTableCount(), [groups](int i) { return groups[i]; }, &out->hgroups,
               &out->numHgroups) &&
           buildResultArray(reader, hpartTableCount(), hpartTableRecord, &out->hparts,
                            &out->numHparts);
}

// A failed users or hosts read: the tables go with their members, the
// result arrays (which share them) without.
void failUsersRead() {
    endUserGroupIndex();
    freeUserTables(1);
    freeUsersFileConf(readerUsersConf, 0);
    zjqerrno = ZJQE_ERROR_97;
}

void failHostsRead() {
    freeHostTables(1);
    freeHostsFileConf(readerHostsConf, 0);
    zjqerrno = ZJQE_ERROR_97;
}

// The copy of the shared information that the Host section reader sees:
// its resource table rebuilt with the load indices (flag bit 2) first.
struct HostReadInfo {
    qwzInfo info;
    std::unique_ptr<resourceEntry[], decltype(&std::free)> table{nullptr, std::free};
};

bool copyHostReadInfo(const char *reader, const qwzInfo *source, HostReadInfo *copy) {
    copy->info = *source;
    copy->info.resTable = nullptr;
    const int count = source->nRes > 0 && source->resTable != nullptr ? source->nRes : 0;
    if (count == 0)
        return true;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(resourceEntry);
    copy->table.reset(static_cast<resourceEntry *>(std::malloc(bytes)));
    if (copy->table == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", reader, "malloc", static_cast<int>(bytes));
        return false;
    }
    int n = 0;
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < count; i++)
            if (((source->resTable[i].flags & RESF_DYNAMIC) != 0) == (pass == 0))
                copy->table[n++] = source->resTable[i];
    copy->info.resTable = copy->table.get();
    return true;
}

// Expands the hosts-pattern text that the Host sections collected into the
// host list getBatchHostsPatternList gives.  An unusable pattern is logged
// and sets 98; otherwise zjqerrno is left as it was.
void expandHostsPattern(const char *reader, parsedConf *conf, int lineNum) {
    std::free(batchHostsPatternList);
    batchHostsPatternList = nullptr;
    if (batchHostsPatternText == nullptr)
        return;
    const int kept = zjqerrno;
    if ((logClassMask & (LC_EXEC | LC_TRACE)) != 0)
        logMessage(LOG_DEBUG, "%s,%d: batch_hosts_pattern: %s.", getConfFileName(conf), __LINE__,
                   batchHostsPatternText);
    // The expanded list, or null with zjqerrno telling why.
    auto expand = [](const char *text) -> char * {
        char *included = nullptr;
        char *excluded = nullptr;
        zjqerrno = 0;
        const int rc = handleRegMember(text, &included, &excluded);
        std::free(excluded);
        if (rc != 0 || zjqerrno == ZJQE_BAD_REGEX) {
            std::free(included);
            return nullptr;
        }
        return included;
    };
    batchHostsPatternList = expand(batchHostsPatternText);
    if (batchHostsPatternList == nullptr && zjqerrno == ZJQE_BAD_REGEX) {
        char *rewritten = nullptr;
        if (preprocess_reg_exp(batchHostsPatternText, &rewritten) == 1 && rewritten != nullptr)
            batchHostsPatternList = expand(rewritten);
        std::free(rewritten);
        if (batchHostsPatternList == nullptr) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: Invalid regular expression <%s>; ignoring line",
                       reader, getConfFileName(conf), lineNum, batchHostsPatternText);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    std::free(batchHostsPatternText);
    batchHostsPatternText = nullptr;
    if (zjqerrno == 0)
        zjqerrno = kept;
}

// The timing sites of the timed section calls.
std::uint32_t usersGroupsSite = 0;
std::uint32_t hostsHostsSite = 0;
std::uint32_t hostsGroupsSite = 0;
std::uint32_t hostsUnitsSite = 0;

}  // namespace

const char *getConfFileName(parsedConf *conf) {
    if (conf == nullptr || conf->confhandle == nullptr)
        return "";
    const confLineStore *store = conf->confhandle;
    if (store->curNode != nullptr && store->curNode->fileName != nullptr)
        return store->curNode->fileName;
    return store->fileName != nullptr ? store->fileName : "";
}

batchParamRec *paramRecord() {
    return readerParamsConf != nullptr ? readerParamsConf->param : nullptr;
}

paramsFileConf *zjq_readparam(parsedConf *conf) {
    static const char reader[] = "zjq_readparam";
    zjqerrno = 0;
    if (!confPresent(reader, conf))
        return nullptr;
    if (readerParamsConf == nullptr) {
        readerParamsConf = static_cast<paramsFileConf *>(std::calloc(1, sizeof(paramsFileConf)));
        if (readerParamsConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", reader, "malloc",
                       static_cast<int>(sizeof(paramsFileConf)));
            zjqerrno = ZJQE_ERROR_97;
            return nullptr;
        }
    } else if (readerParamsConf->param != nullptr) {
        freeBatchParamRec(readerParamsConf->param);
        std::free(readerParamsConf->param);
        readerParamsConf->param = nullptr;
    }
    // Zeroed, so that a member the defaults leave out reads 0 rather than
    // whatever the memory held.
    auto *param = static_cast<batchParamRec *>(std::calloc(1, sizeof(batchParamRec)));
    if (param == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", reader, "malloc",
                   static_cast<int>(sizeof(batchParamRec)));
        zjqerrno = ZJQE_ERROR_97;
        return nullptr;
    }
    initBatchParamRec(param);
    readerParamsConf->param = param;
    clearCU_tables();

    const char *fileName = conf->confhandle->fileName;
    int lineNum = 0;
    bool found = false;
    const SectionWalkRules rules{reader, true, false, false};
    const bool read = walkSections(conf, rules, &lineNum, [&](const char *name) {
        if (strcasecmp(name, "parameters") != 0)
            return SectionRead::Unknown;
        const bool ok = do_Param(conf, fileName, &lineNum);
        found = found || ok;
        return sectionResult(ok);
    });
    if (!read) {
        zjqerrno = ZJQE_ERROR_97;
        return nullptr;
    }
    if (!found) {
        logMessage(LOG_ERR, "%s:File %s at line %d: No valid parameters are read", reader, fileName,
                   lineNum);
        zjqerrno = ZJQE_ERROR_98;
    }
    return readerParamsConf;
}

usersFileConf *zjq_readuser(parsedConf *conf, int options, clusterConf *cluster) {
    return zjq_readuser_ex(conf, options, cluster, nullptr);
}

usersFileConf *zjq_readuser_ex(parsedConf *conf, int options, clusterConf *cluster,
                               sharedConf *shared) {
    static const char reader[] = "zjq_readuser_ex";
    zjqerrno = 0;
    if (shared != nullptr)
        readerSharedConf = *shared;
    if (!confPresent(reader, conf))
        return nullptr;
    if (handleUserMem() != 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", reader, "handleUserMem");
        return nullptr;
    }
    if (!startUserGroupIndex(reader)) {
        zjqerrno = ZJQE_ERROR_97;
        return nullptr;
    }
    // A missing cluster configuration reads as an empty one.
    setReaderClusterConf(cluster);

    const char *fileName = conf->confhandle->fileName;
    int lineNum = 0;
    const SectionWalkRules rules{reader, false, false, true};
    const bool read = walkSections(conf, rules, &lineNum, [&](const char *name) {
        if (strcasecmp(name, "user") == 0)
            return sectionResult(do_Users(conf, fileName, &lineNum, options));
        if (strcasecmp(name, "usergroup") == 0)
            return sectionResult(timedCall(1, &usersGroupsSite, "zjq_readuser_ex/do_Groups", [&] {
                return do_Groups(userGroupTable(), conf, fileName, &lineNum, userGroupTableCount(),
                                 options);
            }));
        if (strcasecmp(name, "usermap") == 0)
            return sectionResult(do_UserMapping(conf, fileName, &lineNum, options) != 0);
        return SectionRead::Unknown;
    });
    if (!read || !buildUsersResult(reader)) {
        failUsersRead();
        return nullptr;
    }
    return readerUsersConf;
}

hostsFileConf *zjq_readhost(parsedConf *conf, qwzInfo *info, int options, clusterConf *cluster) {
    static const char reader[] = "zjq_readhost";
    // A missing cluster configuration reads as an empty one.
    clusterConf noCluster{};
    zjqerrno = 0;
    condensedGroupsSeen = 0;
    readerSharedConf = sharedConf{};
    assignHostDefaultValue(nullptr, 1);
    resetDefaultHostLimits();
    initCU_tables();
    init_jobvmHostsTab(cluster != nullptr ? cluster : &noCluster);

    if (info == nullptr) {
        logMessage(LOG_ERR, "%s: %s is Null", reader, "qwzinfo");
        zjqerrno = ZJQE_ERROR_97;
        return nullptr;
    }
    // Unlike the other refused arguments this one leaves zjqerrno at 0.
    if (options != 0 && cluster == nullptr) {
        logMessage(LOG_ERR, "%s: %s is Null", reader, "clusterConf");
        return nullptr;
    }
    if (options != 0 && readerUsersConf == nullptr) {
        logMessage(LOG_INFO, "%s: default user will be used.", reader);
        if (setDefaultUser() != 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", reader, "setDefaultUser");
            return nullptr;
        }
    }
    // The shared information is large: one copy for the process.
    static HostReadInfo readInfo;
    if (!copyHostReadInfo(reader, info, &readInfo)) {
        zjqerrno = ZJQE_ERROR_97;
        return nullptr;
    }
    // The rebuilt resource table goes on every exit.
    struct TableRelease {
        ~TableRelease() {
            readInfo.table.reset();
            readInfo.info.resTable = nullptr;
        }
    } tableRelease;
    setReaderClusterConf(cluster);
    if (!confPresent(reader, conf))
        return nullptr;
    if (handleHostMem() != 0)
        return nullptr;

    const char *fileName = conf->confhandle->fileName;
    int lineNum = 0;
    int hostSections = 0;
    bool found = false;
    const SectionWalkRules rules{reader, true, true, true};
    const bool read = walkSections(conf, rules, &lineNum, [&](const char *name) {
        if (strcasecmp(name, "host") == 0) {
            const int hostOptions = hostSections++ == 0 ? options : options | HOST_SECTION_LATER;
            const bool ok = timedCall(1, &hostsHostsSite, "zjq_readhost/do_Hosts", [&] {
                return do_Hosts(conf, fileName, &lineNum, &readInfo.info, hostOptions);
            });
            found = found || ok;
            return sectionResult(ok);
        }
        if (strcasecmp(name, "hostgroup") == 0)
            return sectionResult(timedCall(1, &hostsGroupsSite, "zjq_readhost/do_Groups", [&] {
                return do_Groups(hostGroupTable(), conf, fileName, &lineNum, hostGroupTableCount(),
                                 options);
            }));
        if (strcasecmp(name, "computeunit") == 0)
            return sectionResult(timedCall(1, &hostsUnitsSite, "zjq_readhost/do_CUs", [&] {
                return do_Groups(hostGroupTable(), conf, fileName, &lineNum, hostGroupTableCount(),
                                 options | GROUP_SECTION_CU);
            }));
        if (strcasecmp(name, "hostpartition") == 0)
            return sectionResult(do_hPartition(conf, fileName, &lineNum, options));
        return SectionRead::Unknown;
    });
    if (!read) {
        failHostsRead();
        return nullptr;
    }
    if (!found) {
        logMessage(LOG_ERR, "%s: Host section missing or invalid.", reader);
        zjqerrno = ZJQE_ERROR_98;
    }
    if (!buildHostsResult(reader)) {
        failHostsRead();
        return nullptr;
    }
    expandHostsPattern(reader, conf, lineNum);
    return readerHostsConf;
}
