// Hand-over of the identity settings to the platform layer.
#include "baselib/conf/base_params.h"

#include "baselib/conf/params.h"
#include "winlib/user_map.h"

void handIdentitySettingsToPlatform() {
    static const char *const names[] = {"ZQV_SERVERDIR",
                                        "ZQV_USER_DOMAIN",
                                        "ZQV_WIN_USE_THREAD_TOKEN",
                                        "ZQV_GETPWNAM_RETRY",
                                        "ZJQ_UPPERCASE_DOMAIN_NAME",
                                        "ZQV_SECUREDIR",
                                        "ZQV_PASSWD_DIR",
                                        "ZQV_CONFDIR",
                                        "ZQV_SAVE_OLD_FORMAT_PASSWD"};
    for (const char *name : names) ntSetIdentityParam(name, baseParamValue(name));
}
