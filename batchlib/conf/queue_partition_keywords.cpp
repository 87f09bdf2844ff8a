// Service-partition queue keywords.
#include "batchlib/conf/queue_partition_keywords.h"

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/param_parsers.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/records/zjq_errno.h"

namespace qpart {

// The default grace period of stopping the tasks of an online partition.
constexpr int kOnlineGraceMs = 250;

// A queue without a name prints as an empty string, so the messages below do not hand a null
// pointer to a %s.
const char *queueName(const QueueSection &s) {
    return s.q->queue ? s.q->queue : "";
}

// The bit tested here is set by queuePartitionType, so the answer counts only after that function
// has run for the section.
bool isOnline(const QueueSection &s) {
    return (s.q->queueAttributes & Q_ATTRIB_ONLINE_PARTITION) != 0;
}

// y/yes sets the lending bit, n/no clears it, anything else clears it with
// the keyword's message.
void lendingSwitch(QueueSection &s, QueueKeyIndex key, int bit, const char *tailFmt) {
    const char *v = queueValue(s, key);
    // An absent keyword leaves the bit as it was; it is not the same as "n", which clears it.
    if (v == nullptr)
        return;
    if (strcasecmp(v, "y") == 0 || strcasecmp(v, "yes") == 0) {
        s.q->lendBorrowFlags |= bit;
        return;
    }
    if (strcasecmp(v, "n") != 0 && strcasecmp(v, "no") != 0) {
        queueLog(s, LOG_ERR, tailFmt, queueName(s), v);
        zjqerrno = ZJQE_ERROR_98;
    }
    s.q->lendBorrowFlags &= ~bit;
}

// An integer from 0 (or 1) to 2147483646, else INT_MAX.
int partitionNumber(const char *text, int lower) {
    // The lower bound is itself refused: -1 makes 0 the smallest number, 0 makes it 1. INT_MAX is
    // both the upper bound and the mark of a bad number, which is why 2147483647 cannot be
    // configured.
    return strToIntInRange(text, INT_MAX, lower);
}

// A time of the partition in milliseconds: the number as milliseconds after
// an ms unit (cut off in *text), else seconds times 1000.  INT_MAX when the
// number is out of range or its milliseconds do not fit 32 bits.
int partitionMillis(std::string *text, int lower) {
    // The unit is cut by editing the string's own buffer, so the string is then resized to its new
    // terminator to keep length and text in step.
    const bool ms = stripMsUnit(text->data()) == 1;
    text->resize(std::strlen(text->c_str()));
    const int n = partitionNumber(text->c_str(), lower);
    if (n == INT_MAX || ms)
        return n;
    // The product is formed in 64 bits so that it cannot overflow before the test: 2147483 seconds
    // give 2147483000 and fit, while 2147484 give 2147484000 and become INT_MAX.
    const std::int64_t millis = static_cast<std::int64_t>(n) * 1000;
    return millis < INT_MAX ? static_cast<int>(millis) : INT_MAX;
}

}  // namespace qpart

// A bad value does not stop the section: it is logged and replaced by a fallback, and the next
// keyword is read. The type bit set at the end decides how queuePartitionTimes treats its own
// keywords, so this function has to run first.
void queuePartitionType(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_HOST_REALLOCATION_WAIT_TIME)) {
        const char *v = queueValue(s, QK_HOST_REALLOCATION_WAIT_TIME);
        int n = qpart::partitionNumber(v, -1);
        if (n == INT_MAX) {
            // The fallback replaces the INT_MAX mark before the member is stored, so the mark
            // itself does not reach hostReallocWaitTime.
            n = 60;
            queueLog(s, LOG_ERR,
                     "For service partition<%s>, HOST_REALLOCATION_WAIT_TIME value <%s> is "
                     "invalid. Valid values are 0 or a positive integer. The wait time will be 60 "
                     "seconds.",
                     qpart::queueName(s), v);
            zjqerrno = ZJQE_ERROR_98;
        }
        q->hostReallocWaitTime = n;
    }
    // Lending and borrowing are separate bits of one word, so a bad value for one leaves the other
    // as configured.
    qpart::lendingSwitch(s, QK_LEND_HOSTS, 0x1,
                         " For service partition<%s>, LEND_HOSTS<%s> is invalid. Valid values are "
                         "y|yes|n|no; Lending will be disabled");
    qpart::lendingSwitch(s, QK_BORROW_HOSTS, 0x2,
                         " For service partition<%s>, BORROW_HOSTS<%s> is invalid. Valid values "
                         "are y|yes|n|no; Borrowing will be disabled");
    if (queueSet(s, QK_MAX_CPU_LEND)) {
        const char *v = queueValue(s, QK_MAX_CPU_LEND);
        q->maxCpuLend = qpart::partitionNumber(v, -1);
        // Here INT_MAX is left in the member on purpose: it stands for "no lending limit", which
        // is also the fallback the message announces.
        if (q->maxCpuLend == INT_MAX) {
            queueLog(s, LOG_ERR,
                     "For service partition<%s>, MAX_CPU_LEND value <%s> is invalid. Valid values "
                     "are 0 or a positive integer. There will be no lending limit.",
                     qpart::queueName(s), v);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    const char *type = queueValue(s, QK_PARTITION_TYPE);
    if (type != nullptr && strcasecmp(type, "ONLINE") == 0) {
        q->queueAttributes |= Q_ATTRIB_ONLINE_PARTITION;
    } else {
        // A missing type and an unknown word both end as batch, but only the unknown word is
        // logged.
        q->queueAttributes |= Q_ATTRIB_BATCH_PARTITION;
        if (type != nullptr && strcasecmp(type, "BATCH") != 0)
            queueLog(s, LOG_ERR,
                     "<%s> is not a recognized partition type. ignored. The partition will be "
                     "BATCH type by default.",
                     type);
    }
}

// Reads the type bit once and then goes by it throughout: a batch partition refuses the scheduling
// interval and the preemption choice, while an online one gets fixed KZM bounds. The three KZM
// checks depend on their order, since each works on what the one before left.
void queuePartitionTimes(QueueSection &s) {
    queueInfoEnt *q = s.q;
    const bool online = qpart::isOnline(s);
    if (queueSet(s, QK_JOB_SCHEDULING_INTERVAL)) {
        if (online) {
            // A copy is used because partitionMillis cuts the unit off in place. "500ms" is stored
            // as 500 and "2" as 2000; 0 is refused because the lower bound passed is 0.
            std::string text(queueValue(s, QK_JOB_SCHEDULING_INTERVAL));
            q->jobSchedInterval = qpart::partitionMillis(&text, 0);
            // INT_MAX stays in the member after the message, so a refused interval can be told
            // from a configured one.
            if (q->jobSchedInterval == INT_MAX) {
                queueLog(s, LOG_ERR,
                         "For service partition<%s>, JOB_SCHEDULING_INTERVAL value <%s> is not "
                         "positive; ignored. The partition will use the cluster level "
                         "JOB_SCHEDULING_INTERVAL configured in zjq.params, or 5 seconds by "
                         "default.",
                         qpart::queueName(s), text.c_str());
                zjqerrno = ZJQE_ERROR_98;
            }
        } else {
            queueLog(s, LOG_ERR,
                     "For Non Express service partition<%s>, partition level "
                     "JOB_SCHEDULING_INTERVAL is not supported; ignored.",
                     qpart::queueName(s));
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    // The batch default is an endless grace period. It is set before the keyword is read so that a
    // valid value can still replace it.
    if (!online)
        q->taskStopGracePeriod = INT_MAX;
    if (queueSet(s, QK_CDZ_TASK_STOP_GRACE_PERIOD)) {
        // The original text is kept beside the working copy so that the messages can show the
        // value with its unit.
        const char *v = queueValue(s, QK_CDZ_TASK_STOP_GRACE_PERIOD);
        std::string text(v);
        int ms = qpart::partitionMillis(&text, -1);
        // Only the online case needs a replacement, 250 ms. For a batch partition the INT_MAX mark
        // already means endless and is stored as it is.
        if (ms == INT_MAX) {
            if (online) {
                ms = qpart::kOnlineGraceMs;
                queueLog(s, LOG_ERR,
                         "For service partition<%s>, CDZ_TASK_STOP_GRACE_PERIOD value <%s> is "
                         "invalid. Valid values are 0 or a positive integer. The grace period of "
                         "stopping cadenza task granularity will be 250 ms by default.",
                         qpart::queueName(s), v);
            } else {
                queueLog(s, LOG_ERR,
                         "For batch partition<%s>, CDZ_TASK_STOP_GRACE_PERIOD value <%s> is "
                         "invalid. Valid values are 0 or a positive integer. The grace period of "
                         "stopping cadenza batch job will be INFINIT by default.",
                         qpart::queueName(s), v);
            }
            zjqerrno = ZJQE_ERROR_98;
        }
        q->taskStopGracePeriod = ms;
    }
    // The table holds pointers into this queue's own record, so it is built anew on each call and
    // cannot be static.
    struct Kzm {
        QueueKeyIndex key;
        int *member;
        const char *tailFmt;
    } const kzms[] = {
        {QK_MIN_KZM, &q->minKzm,
         "For service partition<%s>, MIN_KZM value <%s> is invalid. Valid values are 0 or a "
         "positive integer. The number of minimum KZM will be 0 ms by default."},
        {QK_MAX_KZM, &q->maxKzm,
         "For service partition<%s>, MAX_KZM value <%s> is invalid. Valid values are 0 or a "
         "positive integer. The number of maximum KZM will be 0 ms by default."},
    };
    for (const Kzm &k : kzms) {
        if (!queueSet(s, k.key))
            continue;
        const char *v = queueValue(s, k.key);
        *k.member = qpart::partitionNumber(v, -1);
        // A bad bound becomes 0 at once, so the checks below compare real numbers. With MIN_KZM 5
        // and an unreadable MAX_KZM the pair is 5 and 0, and the order check then resets both.
        if (*k.member == INT_MAX) {
            *k.member = 0;
            queueLog(s, LOG_ERR, k.tailFmt, qpart::queueName(s), v);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    // True when exactly one of the two was given. After the reset both are 0, which passes the
    // next two checks, so one mistake does not produce several messages.
    if (queueGiven(s, QK_MIN_KZM) != queueGiven(s, QK_MAX_KZM)) {
        queueLog(s, LOG_ERR,
                 "For service partition<%s>, one of the MIN_KZM value and MAX_KZM value is not "
                 "set. Reset both of them to 0.",
                 qpart::queueName(s));
        zjqerrno = ZJQE_ERROR_98;
        q->minKzm = q->maxKzm = 0;
    }
    // Equal bounds are accepted; 20 as minimum with 10 as maximum is not.
    if (q->maxKzm < q->minKzm) {
        queueLog(s, LOG_ERR,
                 "For service partition<%s>, MAX_KZM value <%d> should not less than MIN_KZM value "
                 "<%d>. Reset both of them to 0.",
                 qpart::queueName(s), q->maxKzm, q->minKzm);
        zjqerrno = ZJQE_ERROR_98;
        q->minKzm = q->maxKzm = 0;
    }
    // A range open at the bottom, such as 0 to 10, is refused, while 0 and 0 together pass.
    if (q->maxKzm > 0 && q->minKzm == 0) {
        queueLog(s, LOG_ERR,
                 "For service partition<%s>, MIN_KZM value <%d> should not be 0 if the MAX_KZM "
                 "value <%d> is great then 0. Reset both of them to 0.",
                 qpart::queueName(s), q->minKzm, q->maxKzm);
        zjqerrno = ZJQE_ERROR_98;
        q->minKzm = q->maxKzm = 0;
    }
    // An online partition gets 1 and 1 whatever was configured. This comes after the checks, so
    // their messages still appear for online partitions too.
    if (online)
        q->minKzm = q->maxKzm = 1;

    const char *sip = queueValue(s, QK_SERVICE_INSTANCE_PREEMPTION);
    // The old text is owned by the queue and is freed before any branch stores a new one. The
    // member stays null when a batch partition names a value, but becomes RANDOM when the value is
    // absent or empty.
    std::free(q->serviceInstancePreemption);
    q->serviceInstancePreemption = nullptr;
    if (sip == nullptr || *sip == '\0') {
        q->serviceInstancePreemption = putstr_("RANDOM");
    } else if (!online) {
        queueLog(s, LOG_ERR,
                 "For service partition <%s>, SERVICE_INSTANCE_PREEMPTION parameter not supported.",
                 qpart::queueName(s));
        zjqerrno = ZJQE_ERROR_98;
    } else if (std::strcmp(sip, "RANDOM") == 0 || std::strcmp(sip, "RECENT") == 0) {
        // The words are compared with their case, so "recent" goes to the branch below and is
        // replaced by RANDOM.
        q->serviceInstancePreemption = putstr_(sip);
    } else {
        queueLog(s, LOG_ERR,
                 "For service partition<%s>, SERVICE_INSTANCE_PREEMPTION value <%s> should %s, or "
                 "%s, set to default value <%s>.",
                 qpart::queueName(s), sip, "RANDOM", "RECENT", "RANDOM");
        zjqerrno = ZJQE_ERROR_98;
        q->serviceInstancePreemption = putstr_("RANDOM");
    }
}
