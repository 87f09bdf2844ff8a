// Read access to the values of the base parameter table by name.
#include "baselib/conf/base_params.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/params.h"
#include "winlib/user_map.h"

const char *baseParamValue(const char *name) {
    if (name == nullptr)
        return nullptr;
    for (const confParamEnt *row = baseParams; row->name != nullptr; ++row)
        if (std::strcmp(row->name, name) == 0 && (row->value != nullptr || isConfigLoaded()))
            return row->value;
    return isConfigLoaded() ? nullptr : std::getenv(name);
}

void handIdentitySettingsToPlatform() {
    static const char *const names[] = {"ZQV_SERVERDIR", "ZQV_USER_DOMAIN",
                                        "ZQV_WIN_USE_THREAD_TOKEN", "ZQV_GETPWNAM_RETRY",
                                        "ZJQ_UPPERCASE_DOMAIN_NAME"};
    for (const char *name : names) ntSetIdentityParam(name, baseParamValue(name));
}
