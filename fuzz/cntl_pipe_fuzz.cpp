// The control-pipe messages: request texts as the pipe server parses them,
// and usage block bodies as the client unpacks them.  First byte: 0 a
// request text, 1 a usage block body.  A body that unpacks is packed again
// into a block of its size and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/proc/control_pipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const char *body = reinterpret_cast<const char *>(data + 1);
    std::size_t len = size - 1;
    if (data[0] % 2 == 0) {
        int type = 0, code = 0, arg = 0, except = 0;
        if (parseCntlRequest_(body, len, &type, &code, &arg, &except) && type != CNTL_REQ &&
            type != CNTL_REQ_EXCEPT)
            std::abort();
        return 0;
    }
    if (len > static_cast<std::size_t>(JRUSAGE_BLOCK_MAX_SIZE))
        return 0;
    jRusage ru{};
    if (setBufToJRusage(body, static_cast<int>(len), &ru) != 0) {
        if (ru.pidInfo != nullptr || ru.pgid != nullptr)
            std::abort();
        return 0;
    }
    std::vector<char> again(static_cast<std::size_t>(jRusageBlockSize(ru.npids)), 0);
    setJRusageToBuf(&ru, again.data());
    jRusage back{};
    if (setBufToJRusage(again.data(), static_cast<int>(again.size()), &back) != 0)
        std::abort();
    if (back.npids != ru.npids || back.mem != ru.mem || back.nthreads != ru.nthreads ||
        back.npgids > ru.npgids)
        std::abort();
    for (int i = 0; i < ru.npids; ++i)
        if (back.pidInfo[i].pid != ru.pidInfo[i].pid || back.pidInfo[i].pgid != ru.pidInfo[i].pgid)
            std::abort();
    freeJRusageLists_(&back);
    freeJRusageLists_(&ru);
    return 0;
}
