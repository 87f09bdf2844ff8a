// JSON text of a performance-metric reply: the descriptor rendering reshaped
// for display.
#include "batchlib/codec/perf_metrics.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The record whose name and total give the descriptor usage.
constexpr int kFdRecord = 10;
// The record whose current value and total decide whether utilisation shows.
constexpr int kUtilGateRecord = 7;
// Records whose total is shown as 0, and the first record that can show
// utilisation (reply indexes, whatever was dropped before them).
constexpr int kZeroTotalFirst = 11;
constexpr int kZeroTotalLast = 13;
constexpr int kFirstUtilRecord = 15;

struct TreeDeleter {
    void operator()(cJSON *tree) const { cJSON_Delete(tree); }
};

const perfMetricRec *replyRecord(const perfMetricReply *reply, int k) {
    if (reply->record == nullptr || k < 0 || k >= reply->num)
        return nullptr;
    return &reply->record[k];
}

std::string percentText(float fraction) {
    float pct = fraction * 100.0f;
    char buf[64];
    snprintf(buf, sizeof buf, "%.2f%s", pct, "%");
    return buf;
}

// Replaces the element's value and limit members by the utilisation texts of
// reply record r.  false when the tree cannot be changed.
bool showUtilisation(cJSON *elem, const perfMetricReply *reply, const perfMetricRec *rec) {
    const perfMetricRec *gate = replyRecord(reply, kUtilGateRecord);
    std::string current = "-";
    std::string total = "-";
    if (gate != nullptr && gate->current != 0)
        current = percentText(rec->ext->curUtil);
    // A gate record without a total shows no total utilisation either.
    if (gate != nullptr && gate->total != nullptr && strcmp(gate->total, "0") != 0)
        total = percentText(rec->ext->totalUtil);
    if (cJSON_AddStringToObject(elem, "current", current.c_str()) == nullptr ||
        cJSON_AddStringToObject(elem, "total", total.c_str()) == nullptr)
        return false;
    for (const char *name : {"current", "total", "max", "min", "avg"})
        cJSON_DeleteItemFromObjectCaseSensitive(elem, name);
    return true;
}

bool addFdUsage(cJSON *root, const perfMetricReply *reply) {
    const perfMetricRec *fd = replyRecord(reply, kFdRecord);
    if (reply->num <= kFdRecord || fd == nullptr || fd->current == -1)
        return true;
    // Without both texts the usage is unknown: no member.
    if (fd->name == nullptr || fd->total == nullptr)
        return true;
    long used = atol(fd->name);
    long total = atol(fd->total);
    cJSON *obj = cJSON_CreateObject();
    if (obj == nullptr)
        return false;
    if (cJSON_AddStringToObject(obj, "name", "qhubd file descriptor usage") == nullptr ||
        // In floating point: counts near the ends of the range would overflow.
        cJSON_AddNumberToObject(
            obj, "free", static_cast<double>(total) - static_cast<double>(used)) == nullptr ||
        cJSON_AddNumberToObject(obj, "used", static_cast<double>(used)) == nullptr ||
        cJSON_AddNumberToObject(obj, "total", static_cast<double>(total)) == nullptr ||
        !cJSON_AddItemToObject(root, "fd", obj)) {
        cJSON_Delete(obj);
        return false;
    }
    return true;
}

// Reshapes the rendered tree in place; false on any failure.
bool reshape(cJSON *root, const perfMetricReply *reply) {
    cJSON *array = cJSON_GetObjectItemCaseSensitive(root, "record");
    if (array == nullptr)
        return false;
    int n = cJSON_GetArraySize(array);
    // The reply record behind each array element; removals shift the
    // elements, not the records.
    std::vector<int> origin(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) origin[static_cast<size_t>(i)] = i;

    for (int p = 0; p < n;) {
        cJSON *elem = cJSON_GetArrayItem(array, p);
        if (elem == nullptr)
            return false;
        cJSON *name = cJSON_GetObjectItemCaseSensitive(elem, "name");
        if (!cJSON_IsString(name) || name->valuestring == nullptr)
            return false;
        if (isdigit(static_cast<unsigned char>(name->valuestring[0]))) {
            cJSON_DeleteItemFromArray(array, p);
            origin.erase(origin.begin() + p);
            n--;
            if (cJSON *num = cJSON_GetObjectItemCaseSensitive(root, "num"); num != nullptr)
                cJSON_SetNumberValue(num, n);
            continue;
        }
        int r = origin[static_cast<size_t>(p)];
        cJSON *total = cJSON_GetObjectItemCaseSensitive(elem, "total");
        if (total == nullptr)
            return false;
        int value = 0;
        if (r < kZeroTotalFirst || r > kZeroTotalLast) {
            if (!cJSON_IsString(total) || total->valuestring == nullptr)
                return false;
            value = atoi(total->valuestring);
        }
        if (!cJSON_ReplaceItemInObjectCaseSensitive(elem, "total", cJSON_CreateNumber(value)))
            return false;
        const perfMetricRec *prev = replyRecord(reply, r - 1);
        const perfMetricRec *rec = replyRecord(reply, r);
        if (r >= kFirstUtilRecord && prev != nullptr && prev->ext != nullptr && rec != nullptr &&
            rec->ext != nullptr && !showUtilisation(elem, reply, rec))
            return false;
        p++;
    }
    return addFdUsage(root, reply);
}

}  // namespace

int formatPerfMetrics(char **text, perfMetricReply *reply) {
    if (text == nullptr || reply == nullptr)
        return -1;
    char *rendered = nullptr;
    if (complexToJson_(reply, perfMetricReplyInfo, &rendered) != 0 || rendered == nullptr)
        return -1;
    *text = rendered;
    std::unique_ptr<cJSON, TreeDeleter> root(cJSON_Parse(rendered));
    if (root == nullptr || !reshape(root.get(), reply))
        return -1;
    char *out = cJSON_Print(root.get());
    if (out == nullptr)
        return -1;
    free(rendered);
    *text = out;
    return 0;
}
