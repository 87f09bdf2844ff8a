// Job-ID records and job-keyed entry lists on the wire.
#include "batchlib/codec/job_id_records_xdr.h"

#include <cstdlib>
#include <initializer_list>

#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/job_id_xdr.h"

namespace {

constexpr unsigned JOB_ID_BYTES = 8;
// A length word, a job ID, an empty text and an int.
constexpr unsigned STR_INT_ENT_MIN = 4 + 8 + 4 + 4;
// A length word, two job IDs, two empty texts and three ints.
constexpr unsigned PAIR_ENT_MIN = 4 + 16 + 8 + 12;

bool codeJobId(XDR *xdrs, std::int64_t *jobId) {
    return xdrJobId_(xdrs, jobId, nullptr, JOBID_INDEX_ALWAYS);
}

bool codeJobIds(XDR *xdrs, int count, std::int64_t *ids) {
    for (int i = 0; i < count; i++) {
        if (!codeJobId(xdrs, &ids[i]))
            return false;
    }
    return true;
}

void freeJobIdListRec(jobIdListRec *rec) {
    codecFreeArray_(&rec->jobIds);
    for (char **t : {&rec->listText1, &rec->listText2, &rec->listText3, &rec->listText4})
        codecFreeText_(t);
    rec->listValue1 = 0;
    rec->numJobs = 0;
}

void freeJobIdIntList(jobIdIntList *rec) {
    rec->listValue1 = 0;
    codecFreeArray_(&rec->jobIds);
    codecFreeArray_(&rec->jobValues);
    rec->numJobs = 0;
}

void freeJobEntLists(jobEntLists *rec) {
    codecFreeElems_(&rec->numEnts1, &rec->ents1, xdr_jobStrIntEnt, nullptr);
    codecFreeElems_(&rec->numEnts2, &rec->ents2, xdr_jobPairEnt, nullptr);
}

}  // namespace

bool_t xdr_jobIdIntPair(XDR *xdrs, jobIdIntPair *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return codeJobId(xdrs, &rec->jobId) && xdr_int(xdrs, &rec->value1) &&
           xdr_int(xdrs, &rec->value2);
}

bool_t xdr_jobIdElem(XDR *xdrs, jobIdElem *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return codeJobId(xdrs, &rec->jobId);
}

bool_t xdr_jobIdListRec(XDR *xdrs, jobIdListRec *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeJobIdListRec(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = jobIdListRec{};
    int n = rec->numJobs;
    bool ok = xdr_int(xdrs, &rec->listValue1) && xdr_int(xdrs, &n) &&
              xdr_int(xdrs, &rec->listValue2) &&
              codecArrayFor_(xdrs, n, JOB_ID_BYTES, &rec->jobIds, &rec->numJobs) &&
              codeJobIds(xdrs, n, rec->jobIds) && xdr_dynString(xdrs, &rec->listText1) &&
              xdr_dynString(xdrs, &rec->listText2) && xdr_dynString(xdrs, &rec->listText3) &&
              xdr_dynString(xdrs, &rec->listText4);
    if (!ok && decoding)
        freeJobIdListRec(rec);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobIdIntList(XDR *xdrs, jobIdIntList *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeJobIdIntList(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = jobIdIntList{};
    int n = rec->numJobs;
    bool ok = xdr_int(xdrs, &rec->listValue1) && xdr_int(xdrs, &n);
    if (ok && decoding) {
        // Each job carries its ID and its value: twelve bytes at least.
        int stored = 0;
        ok = codecArrayFor_(xdrs, n, JOB_ID_BYTES + 4, &rec->jobIds, &stored) &&
             codecArrayFor_(xdrs, n, JOB_ID_BYTES + 4, &rec->jobValues, &rec->numJobs);
    } else if (ok) {
        ok = n <= 0 || (rec->jobIds != nullptr && rec->jobValues != nullptr);
    }
    ok = ok && codeJobIds(xdrs, n, rec->jobIds) && codecInts_(xdrs, n, rec->jobValues);
    if (!ok && decoding)
        freeJobIdIntList(rec);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobStrIntEnt(XDR *xdrs, jobStrIntEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&ent->entText);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = jobStrIntEnt{};
    bool ok = codeJobId(xdrs, &ent->jobId) && xdr_dynString(xdrs, &ent->entText) &&
              xdr_int(xdrs, &ent->entValue);
    if (!ok && decoding)
        codecFreeText_(&ent->entText);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobPairEnt(XDR *xdrs, jobPairEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&ent->entText);
        codecFreeText_(&ent->entText2);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = jobPairEnt{};
    bool ok = codeJobId(xdrs, &ent->jobId) && xdr_dynString(xdrs, &ent->entText) &&
              xdr_int(xdrs, &ent->entValue1) && xdr_int(xdrs, &ent->entValue2) &&
              xdr_int(xdrs, &ent->entValue4) && xdr_int(xdrs, &ent->entValue3) &&
              xdr_dynString(xdrs, &ent->entText2) && codeJobId(xdrs, &ent->jobId2);
    if (!ok && decoding) {
        codecFreeText_(&ent->entText);
        codecFreeText_(&ent->entText2);
    }
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobEntLists(XDR *xdrs, jobEntLists *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeJobEntLists(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = jobEntLists{};
    int n1 = rec->numEnts1;
    if (!xdr_int(xdrs, &rec->listValue1) || !xdr_int(xdrs, &n1))
        return FALSE;
    if (n1 == 0) {
        zjqerrno = ZJQE_XDR;
        return FALSE;
    }
    int n2 = rec->numEnts2;
    bool ok = codecArrayFor_(xdrs, n1, STR_INT_ENT_MIN, &rec->ents1, &rec->numEnts1) &&
              codecElems_(xdrs, hdr, n1, rec->ents1, xdr_jobStrIntEnt) &&
              xdr_int(xdrs, &rec->listValue2) && xdr_int(xdrs, &n2);
    if (ok && n2 != 0)
        ok = codecArrayFor_(xdrs, n2, PAIR_ENT_MIN, &rec->ents2, &rec->numEnts2) &&
             codecElems_(xdrs, hdr, n2, rec->ents2, xdr_jobPairEnt);
    if (!ok && decoding)
        freeJobEntLists(rec);
    return ok ? TRUE : FALSE;
}

int xdrsize_jobIdListRec(const jobIdListRec *rec) {
    if (rec == nullptr)
        return 0;
    int texts = 0;
    for (const char *t : {rec->listText1, rec->listText2, rec->listText3, rec->listText4})
        texts += xdrsize_string(t);
    return 8 * rec->numJobs + (texts & ~3) + 60;
}

int xdrsize_jobIdIntList(const jobIdIntList *rec) {
    if (rec == nullptr)
        return 0;
    return 12 * rec->numJobs + 28;
}

int xdrsize_jobEntLists(const jobEntLists *rec) {
    if (rec == nullptr)
        return 0;
    int sum = 32 + 28 * rec->numEnts1 + 60 * rec->numEnts2;
    for (int i = 0; rec->ents1 != nullptr && i < rec->numEnts1; i++)
        sum += codecStrCost_(rec->ents1[i].entText) + 4;
    for (int i = 0; rec->ents2 != nullptr && i < rec->numEnts2; i++)
        sum += codecStrCost_(rec->ents2[i].entText) + codecStrCost_(rec->ents2[i].entText2) + 8;
    return (sum & ~3) + 4;
}
