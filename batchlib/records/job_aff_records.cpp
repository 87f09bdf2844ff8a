// Release routines of the job-affinity records and the three-text record.
#include "batchlib/records/job_aff_records.h"

#include <cstdlib>

namespace {

// Data callback of the term's table: each entry holds a heap named table.
void releaseJobAffEntryData(void *data) {
    auto *rec = static_cast<jobAffNamedTab *>(data);
    freeJobAffReq(rec);
    std::free(rec);
}

}  // namespace

void freeJobAffReq(jobAffNamedTab *rec) {
    if (rec == nullptr)
        return;
    if (rec->tab != nullptr) {
        h_releaseTabKeepData_(rec->tab);
        std::free(rec->tab);
        rec->tab = nullptr;
    }
    std::free(rec->name);
    rec->name = nullptr;
}

void clearJobAffAttrList(jobAffTerm *term) {
    if (term == nullptr)
        return;
    if (term->attrs != nullptr) {
        h_releaseTabWith_(term->attrs, releaseJobAffEntryData);
        std::free(term->attrs);
        term->attrs = nullptr;
    }
    term->count = 0;
}

void freeNamedTabRec(jobAffNamedTab **rec) {
    if (rec == nullptr || *rec == nullptr)
        return;
    freeJobAffReq(*rec);
    std::free(*rec);
    *rec = nullptr;
}

void freeJobAffTermRec_(jobAffTerm **term) {
    if (term == nullptr || *term == nullptr)
        return;
    clearJobAffAttrList(*term);
    std::free(*term);
    *term = nullptr;
}

void freeStrRec3_(strRec3 *rec) {
    if (rec == nullptr)
        return;
    std::free(rec->text1);
    std::free(rec->text2);
    std::free(rec->text3);
    rec->text1 = nullptr;
    rec->text2 = nullptr;
    rec->text3 = nullptr;
    rec->value = 0;
}

void freeStrRec3Ptr_(strRec3 **rec) {
    if (rec == nullptr || *rec == nullptr)
        return;
    freeStrRec3_(*rec);
    std::free(*rec);
    *rec = nullptr;
}

std::int64_t intToLong(int value) {
    return static_cast<std::int64_t>(value);
}
