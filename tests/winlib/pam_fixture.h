// A folder of PAM service files for tests: PAM reads it in place of the
// system's configuration, so the logons need no change to the machine.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "winlib/pam_logon.h"
#include "winlib/user_map.h"

class PamFolder {
  public:
    // Services written at once: "permit" accepts everyone, "deny" refuses
    // at authentication, "noaccount" authenticates and refuses the account,
    // "secret" accepts only the password "s3cret" through the conversation;
    // "other", which PAM uses for a service without a file, refuses.
    PamFolder() {
        char tmpl[] = "/tmp/zqvpamXXXXXX";
        if (mkdtemp(tmpl) != nullptr)
            dir_ = tmpl;
        write("permit", "auth required pam_permit.so\naccount required pam_permit.so\n");
        write("deny", "auth required pam_deny.so\naccount required pam_permit.so\n");
        write("other", "auth required pam_deny.so\naccount required pam_deny.so\n");
        write("noaccount", "auth required pam_permit.so\naccount required pam_deny.so\n");
        const std::string check = dir_ + "/check-password";
        std::ofstream(check) << "#!/bin/sh\nIFS= read -r pw\n[ \"$pw\" = s3cret ]\n";
        std::filesystem::permissions(check, std::filesystem::perms::owner_all);
        write("secret", "auth required pam_exec.so quiet expose_authtok " + check +
                            "\naccount required pam_permit.so\n");
        ntSetPamConfDir(dir_.c_str());
    }
    ~PamFolder() {
        ntSetPamConfDir(nullptr);
        ntSetIdentityParam("ZQV_PAM_SERVICE", nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PamFolder(const PamFolder &) = delete;
    PamFolder &operator=(const PamFolder &) = delete;

    void write(const std::string &service, const std::string &text) {
        std::ofstream(dir_ + "/" + service) << text;
    }
    // Makes the logons use that service.
    static void use(const char *service) { ntSetIdentityParam("ZQV_PAM_SERVICE", service); }
    const std::string &dir() const { return dir_; }

  private:
    std::string dir_;
};
