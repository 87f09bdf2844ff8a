// Parses the input as a vqshow -o format string with the command's field
// table registered as the command registers it: the separator clause, the
// column parser, and the resource-column parser with dynamic-resource and
// GPU names.  First byte: the no-header flag and the name case.
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/cluster/host_gpu.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "cmd/vqshow/output/flex_format.h"
#include "fuzz/fuzz_input.h"

namespace {

resourceEntry resources[3] = {
    {"scratch", "", RES_STRING, 0, 0, 0},
    {"mem", "", RES_NUMERIC, 1, 0, 0},
    {"gpu_matrixlic", "", RES_NUMERIC, 1, 0, 0},
};
qwzInfo *info;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static std::vector<flexOutputField> fields(std::begin(flexOutputFields),
                                               std::end(flexOutputFields));
    if (initFlexibleOutput(fields.data(), FLEX_FIELD_COUNT) < 0)
        std::abort();
    initDynRscNames(4);
    addDynRscName("gpu_matrixlic");
    addDynRscName("scratch");
    initGpuRscNames(200);
    hostGpuInfo host{};
    host.gpuC = 2;
    addGpuRscNames(&host, 1);
    info = new qwzInfo{};
    info->nRes = 3;
    info->resTable = resources;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.take();
    const int noHeader = flags & 1;
    const int keepCase = (flags >> 1) & 1;
    const std::string format = in.text();

    std::string cut = format;
    char separator = ' ';
    extractSeparatorClause(cut.data(), &separator);

    flexColumnSet set;
    parseFlexibleFormat(format.c_str(), noHeader, &set);

    flexOutputColumn own[4] = {};
    flexOutputColumn *columns = own;
    int capacity = 4;
    if (parseRscFormat(format.c_str(), noHeader, &capacity, &columns, info, keepCase) >= 0 &&
        columns != own)
        std::free(columns);
    return 0;
}
