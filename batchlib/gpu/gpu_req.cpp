// GPU requirement strings read into a gpuReq and written back in normalised
// form.
#include "batchlib/gpu/gpu_req.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/runtime/tokens.h"
#include "baselib/runtime/units.h"
#include "batchlib/gpu/gpu_vendor.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Batch error numbers the parser returns.
enum GpuReqError {
    GRE_BAD_ARG = 35,
    GRE_NO_MEM = 55,
    GRE_SYNTAX = 755,
    GRE_NUM = 756,
    GRE_MODE = 757,
    GRE_MPS = 758,
    GRE_J_EXCLUSIVE = 763,
    GRE_GMODEL = 798,
    GRE_GMEM = 799,
    GRE_GTILE = 800,
    GRE_NVLINK = 801,
    GRE_AFF = 814,
    GRE_BLOCK = 862,
    GRE_GPACK = 863,
    GRE_GLINK = 866,
    GRE_GVENDOR = 867,
    GRE_GLINK_NVLINK = 869,
    GRE_MIG = 870,
};

constexpr std::size_t MAX_ITEM = 767;
constexpr std::size_t MAX_TEXT = GPU_REQ_TEXT_LEN - 1;
constexpr double MIN_AMOUNT = 1e-11;

std::string_view trimmed(std::string_view s) {
    const char *ws = " \t\n\v\f\r";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool sameNoCase(std::string_view a, const char *b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// An integer strictly between 0 and INT_MAX.
bool countValue(const std::string &s, int *out) {
    if (s.empty()) {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v <= 0 || v >= INT_MAX) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// The whole text as a floating-point number.
bool floatValue(const std::string &s, double *out) {
    if (s.empty()) {
        return false;
    }
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

// 1 for "yes", 0 for "no", -1 otherwise.
int yesNo(std::string_view v) {
    if (sameNoCase(v, "yes")) {
        return 1;
    }
    return sameNoCase(v, "no") ? 0 : -1;
}

bool storeText(char *field, const std::string &text) {
    if (text.size() > MAX_TEXT) {
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

std::string printedAmount(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%lf", v);
    return buf;
}

// What a parse has seen, for the checks after the last item.
struct Given {
    bool num = false, mode = false, mps = false, jexcl = false;
    bool gmodel = false, gmem = false, gtile = false, nvlink = false, glink = false, mig = false;
};

int parseNum(const std::string &value, gpuReq *req) {
    std::string number = value;
    int unit = 0;
    if (std::size_t slash = value.find('/'); slash != std::string::npos) {
        std::string u = value.substr(slash + 1);
        if (u == "task") {
            unit = GPU_NUM_PER_TASK;
        } else if (u == "host") {
            unit = GPU_NUM_PER_HOST;
        } else {
            return GRE_SYNTAX;
        }
        number = value.substr(0, slash);
    }
    if (!countValue(number, &req->num)) {
        return GRE_NUM;
    }
    req->numUnit = unit;
    return 0;
}

int parseMps(std::string_view value, gpuReq *req) {
    int options = 0;
    std::string_view main = value;
    if (std::size_t comma = value.find(','); comma != std::string_view::npos) {
        main = value.substr(0, comma);
        std::string_view rest = trimmed(value.substr(comma + 1));
        if (main.empty() || rest.empty()) {
            return GRE_MPS;
        }
        while (true) {
            std::size_t c = rest.find(',');
            std::string_view opt = trimmed(rest.substr(0, c));
            if (sameNoCase(opt, "shared")) {
                options |= GPU_MPS_SHARED;
            } else if (sameNoCase(opt, "nocvd")) {
                options |= GPU_MPS_NOCVD;
            } else {
                return GRE_MPS;
            }
            if (c == std::string_view::npos) {
                break;
            }
            rest = rest.substr(c + 1);
        }
    }
    main = trimmed(main);
    if (sameNoCase(main, "yes") || sameNoCase(main, "default")) {
        req->mps = options | GPU_MPS_YES;
    } else if (sameNoCase(main, "no")) {
        if (options & GPU_MPS_SHARED) {
            return GRE_MPS;
        }
        req->mps = 0;
    } else if (sameNoCase(main, "per_socket")) {
        req->mps = options | GPU_MPS_PER_SOCKET;
    } else if (sameNoCase(main, "per_gpu")) {
        req->mps = options | GPU_MPS_PER_GPU;
    } else {
        return GRE_MPS;
    }
    return 0;
}

// gmodel: a model, optionally "-" and a memory amount that is stored
// converted to the configured unit unless it is a plain number.
int parseGmodel(const std::string &value, gpuReq *req) {
    if (value.size() > MAX_TEXT || value[0] == '-') {
        return GRE_GMODEL;
    }
    std::size_t dash = value.find('-');
    if (dash == std::string::npos) {
        storeText(req->gmodel, value);
        return 0;
    }
    std::string amount = value.substr(dash + 1);
    double v;
    if (floatValue(amount, &v)) {
        if (v < MIN_AMOUNT) {
            return GRE_GMODEL;
        }
        storeText(req->gmodel, value);
        return 0;
    }
    v = convUnitString2Double(amount.c_str(), 0);
    if (v < MIN_AMOUNT) {
        return GRE_GMODEL;
    }
    // A rewritten text longer than the field is refused rather than cut.
    return storeText(req->gmodel, value.substr(0, dash + 1) + printedAmount(v)) ? 0 : GRE_GMODEL;
}

int parseGmem(const std::string &value, gpuReq *req) {
    if (value.size() > MAX_TEXT) {
        return GRE_GMEM;
    }
    double v;
    if (floatValue(value, &v)) {
        if (v < MIN_AMOUNT) {
            return GRE_GMEM;
        }
        storeText(req->gmem, value);
        return 0;
    }
    v = convUnitString2Double(value.c_str(), 0);
    if (v < 0) {
        return GRE_GMEM;
    }
    return storeText(req->gmem, printedAmount(v)) ? 0 : GRE_GMEM;
}

int parseGtile(const std::string &value, gpuReq *req) {
    int n;
    if (value.size() > MAX_TEXT || (value != "'!'" && !countValue(value, &n))) {
        return GRE_GTILE;
    }
    storeText(req->gtile, value);
    return 0;
}

int parseMig(const std::string &value, gpuReq *req) {
    std::string work = value;
    char *cursor = work.data();
    int gi = -1, ci = -1;
    int rc = getNextMigSizes(&cursor, &gi, &ci);
    if (rc == -12) {
        return GRE_BAD_ARG;
    }
    if (rc == -5) {
        return GRE_NO_MEM;
    }
    if (rc != 0) {
        return GRE_MIG;
    }
    req->migGI = gi;
    req->migCI = ci;
    return 0;
}

int setYesNo(std::string_view value, std::int32_t *field, int error) {
    int yn = yesNo(value);
    if (yn < 0) {
        return error;
    }
    *field = yn;
    return 0;
}

using ItemFn = int (*)(const std::string &value, gpuReq *req, Given *given);

int itemMode(const std::string &v, gpuReq *req, Given *given) {
    given->mode = true;
    if (sameNoCase(v, "shared")) {
        req->mode = 0;
    } else if (sameNoCase(v, "exclusive_process")) {
        req->mode = 3;
    } else {
        return GRE_MODE;
    }
    return 0;
}

// nvlink=yes and glink=yes both set nvlink; which one was given is kept
// because the two together are refused.
int itemLink(const std::string &v, gpuReq *req, bool *given, int error) {
    *given = true;
    if (!sameNoCase(v, "yes")) {
        return error;
    }
    req->nvlink = 1;
    return 0;
}

int itemVendor(const std::string &v, gpuReq *req, Given *) {
    int code = getGpuVendorCode(v.c_str());
    if (code < 0) {
        return GRE_GVENDOR;
    }
    req->gvendor = code;
    return 0;
}

// The keys of a requirement, matched without regard to case.
struct ItemRow {
    const char *key;
    ItemFn apply;
};

static const ItemRow itemRows[] = {
    {"num",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->num = true;
         return parseNum(v, r);
     }},
    {"mode", itemMode},
    {"mps",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->mps = true;
         return parseMps(v, r);
     }},
    {"j_exclusive",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->jexcl = true;
         return setYesNo(v, &r->j_exclusive, GRE_J_EXCLUSIVE);
     }},
    {"gmodel",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->gmodel = true;
         return parseGmodel(v, r);
     }},
    {"gtile",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->gtile = true;
         return parseGtile(v, r);
     }},
    {"gmem",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->gmem = true;
         return parseGmem(v, r);
     }},
    {"nvlink", [](const std::string &v, gpuReq *r,
                  Given *g) { return itemLink(v, r, &g->nvlink, GRE_NVLINK); }},
    {"block",
     [](const std::string &v, gpuReq *r, Given *) { return setYesNo(v, &r->block, GRE_BLOCK); }},
    {"gpack",
     [](const std::string &v, gpuReq *r, Given *) { return setYesNo(v, &r->gpack, GRE_GPACK); }},
    {"aff", [](const std::string &v, gpuReq *r, Given *) { return setYesNo(v, &r->aff, GRE_AFF); }},
    {"glink", [](const std::string &v, gpuReq *r,
                 Given *g) { return itemLink(v, r, &g->glink, GRE_GLINK); }},
    {"gvendor", itemVendor},
    {"mig",
     [](const std::string &v, gpuReq *r, Given *g) {
         g->mig = true;
         return parseMig(v, r);
     }},
};

const ItemRow *findItem(std::string_view key) {
    for (const ItemRow &row : itemRows) {
        if (sameNoCase(key, row.key)) {
            return &row;
        }
    }
    return nullptr;
}

int applyItem(std::string_view key, std::string_view value, gpuReq *req, Given *given) {
    const ItemRow *row = findItem(key);
    return row != nullptr ? row->apply(std::string(value), req, given) : GRE_SYNTAX;
}

int checkWhole(gpuReq *req, const Given &given) {
    if (!given.num &&
        (given.gmodel || given.gmem || given.gtile || given.nvlink || given.glink || given.mig)) {
        return GRE_SYNTAX;
    }
    if (given.num && given.gtile && std::strcmp(req->gtile, "'!'") != 0) {
        int tile = std::atoi(req->gtile);
        if (tile <= 0 || req->num % tile != 0) {
            return GRE_GTILE;
        }
    }
    if (given.nvlink && given.glink) {
        return GRE_GLINK_NVLINK;
    }
    if (!given.num) {
        req->num = -1;
    }
    if (!given.mode) {
        req->mode = 4;
    }
    if (!given.mps) {
        req->mps = -1;
    }
    if (!given.jexcl) {
        req->j_exclusive = -1;
    }
    // block and gpack stay -1 from the preset when not given.
    return 0;
}

}  // namespace

void initGpuReq(gpuReq *req) {
    if (req == nullptr) {
        return;
    }
    std::memset(req, 0, sizeof *req);
    req->num = req->mps = req->j_exclusive = -1;
    req->aff = req->block = req->gpack = req->nvlink = req->gvendor = -1;
    req->migGI = req->migCI = -1;
    req->mode = 4;
    req->numUnit = 0;
    req->spare = 0;
}

int parseGpuReq(const char *text, gpuReq *req) {
    if (text == nullptr || req == nullptr) {
        return GRE_BAD_ARG;
    }
    std::string work(text);
    if (work.size() > 1 && work.front() == '"' && work.back() == '"') {
        work = work.substr(1, work.size() - 2);
    }
    req->num = 0;
    req->mps = 0;
    req->numUnit = 0;
    req->mode = req->aff = req->block = req->gpack = -1;
    req->nvlink = req->gvendor = req->migGI = req->migCI = -1;

    Given given;
    std::string_view rest(work);
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view item = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (item.empty()) {
            continue;
        }
        if (item.size() > MAX_ITEM) {
            item = item.substr(0, MAX_ITEM);
        }
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            return GRE_SYNTAX;
        }
        std::string_view key = trimmed(item.substr(0, eq));
        std::string_view value = trimmed(item.substr(eq + 1));
        if (key.empty() || value.empty()) {
            return GRE_SYNTAX;
        }
        if (int rc = applyItem(key, value, req, &given); rc != 0) {
            return rc;
        }
    }
    return checkWhole(req, given);
}

char *gpuReqToStr(const gpuReq *req) {
    if (req == nullptr) {
        return nullptr;
    }
    std::string out;
    auto item = [&out](const std::string &text) {
        if (!out.empty()) {
            out += ':';
        }
        out += text;
    };
    auto amount = [](const char *text) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.2lf", std::atof(text));
        return std::string(buf);
    };
    if (req->num > 0) {
        std::string s = "num=" + std::to_string(req->num);
        if (req->numUnit == GPU_NUM_PER_TASK) {
            s += "/task";
        } else if (req->numUnit == GPU_NUM_PER_HOST) {
            s += "/host";
        }
        item(s);
    }
    if (const char *mode = gpuModeName(req->mode); mode != nullptr) {
        item(std::string("mode=") + mode);
    }
    if (req->mps >= 0) {
        std::string s = "mps=";
        if (req->mps == 0) {
            s += "no";
        } else {
            if (req->mps & GPU_MPS_YES) {
                s += "yes";
            } else if (req->mps & GPU_MPS_PER_SOCKET) {
                s += "per_socket";
            } else if (req->mps & GPU_MPS_PER_GPU) {
                s += "per_gpu";
            }
            if (req->mps & GPU_MPS_SHARED) {
                s += ",shared";
            }
            if (req->mps & GPU_MPS_NOCVD) {
                s += ",nocvd";
            }
        }
        item(s);
    }
    if (req->j_exclusive >= 0) {
        item(req->j_exclusive != 0 ? "j_exclusive=yes" : "j_exclusive=no");
    }
    if (req->gmodel[0] != '\0') {
        std::string model(req->gmodel, strnlen(req->gmodel, sizeof req->gmodel));
        if (std::size_t dash = model.find('-'); dash != std::string::npos) {
            model = model.substr(0, dash + 1) + amount(model.c_str() + dash + 1);
        }
        item("gmodel=" + model);
    }
    if (req->gmem[0] != '\0') {
        std::string gmem(req->gmem, strnlen(req->gmem, sizeof req->gmem));
        item("gmem=" + amount(gmem.c_str()));
    }
    if (req->nvlink > 0) {
        item("glink=yes");
    }
    if (req->gtile[0] != '\0') {
        item("gtile=" + std::string(req->gtile, strnlen(req->gtile, sizeof req->gtile)));
    }
    if (req->aff == 0) {
        item("aff=no");
    }
    if (req->block == 1 || req->block == 0) {
        item(req->block == 1 ? "block=yes" : "block=no");
    }
    if (req->gpack == 1 || req->gpack == 0) {
        item(req->gpack == 1 ? "gpack=yes" : "gpack=no");
    }
    if (req->gvendor > 0) {
        if (const char *name = getGpuVendorName(req->gvendor); name != nullptr) {
            item(std::string("gvendor=") + name);
        }
    }
    if (req->migGI > 0 && req->migCI > 0) {
        item("mig=" + std::to_string(req->migGI) + "/" + std::to_string(req->migCI));
    }
    if (out.empty()) {
        return nullptr;
    }
    if (out.size() > 511) {
        out.resize(511);
    }
    char *result = strdup(out.c_str());
    if (result == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
    }
    return result;
}

const char *gpuModeName(int mode) {
    switch (mode) {
        case 0:
            return "shared";
        case 3:
            return "exclusive_process";
        default:
            return nullptr;
    }
}
