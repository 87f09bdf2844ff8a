// Password logons through Linux-PAM.
#include "winlib/pam_logon.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "winlib/nt_log.h"
#include "winlib/user_map.h"

namespace {

std::string pamConfDir;
bool pamConfDirSet = false;

// Answers hidden prompts with the password and takes informational messages;
// a prompt that expects visible input (a second factor, a new password) has
// no answer, so the conversation fails and so does the logon.
int pamLogonConverse(int count, const struct pam_message **msgs, struct pam_response **replies,
                     void *data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto *answers =
        static_cast<struct pam_response *>(std::calloc(count, sizeof(struct pam_response)));
    if (answers == nullptr)
        return PAM_BUF_ERR;
    const char *password = static_cast<const char *>(data);
    for (int i = 0; i < count; i++) {
        switch (msgs[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                answers[i].resp = strdup(password);
                if (answers[i].resp != nullptr)
                    continue;
                break;
            case PAM_TEXT_INFO:
            case PAM_ERROR_MSG:
                continue;
            default:
                break;
        }
        for (int k = 0; k < i; k++) {
            if (answers[k].resp != nullptr) {
                explicit_bzero(answers[k].resp, std::strlen(answers[k].resp));
                std::free(answers[k].resp);
            }
        }
        std::free(answers);
        return PAM_CONV_ERR;
    }
    *replies = answers;
    return PAM_SUCCESS;
}

}  // namespace

const char *ntPamService() {
    const char *service = ntIdentityParam("ZQV_PAM_SERVICE");
    return service != nullptr && *service != '\0' ? service : NT_PAM_DEFAULT_SERVICE;
}

void ntSetPamConfDir(const char *dir) {
    pamConfDirSet = dir != nullptr;
    pamConfDir = dir != nullptr ? dir : "";
}

int ntPamLogon(const char *user, const char *password, const char *caller) {
    if (caller == nullptr)
        caller = "ntPamLogon";
    if (user == nullptr || *user == '\0' || password == nullptr)
        return NT_LOGON_BAD_ARGS;
    const char *service = ntPamService();
    // The service names a file of the PAM folder: never a path elsewhere.
    if (std::strchr(service, '/') != nullptr) {
        ntLog(LOG_ERR, "%s: Failed to logon user %s. %s", caller, user, "bad PAM service name");
        return NT_LOGON_FAILURE;
    }
    struct pam_conv conv = {pamLogonConverse, const_cast<char *>(password)};
    pam_handle_t *pamh = nullptr;
    int rc = pam_start_confdir(service, user, &conv, pamConfDirSet ? pamConfDir.c_str() : nullptr,
                               &pamh);
    if (rc != PAM_SUCCESS) {
        ntLog(LOG_WARNING, "%s: Failed to logon user %s. %s", caller, user,
              pamh != nullptr ? pam_strerror(pamh, rc) : "PAM could not be started");
        if (pamh != nullptr)
            pam_end(pamh, rc);
        return NT_LOGON_FAILURE;
    }
    rc = pam_authenticate(pamh, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc == PAM_SUCCESS)
        rc = pam_acct_mgmt(pamh, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc != PAM_SUCCESS)
        ntLog(LOG_WARNING, "%s: Failed to logon user %s. %s", caller, user, pam_strerror(pamh, rc));
    pam_end(pamh, rc);
    return rc == PAM_SUCCESS ? NT_LOGON_OK : NT_LOGON_FAILURE;
}
