// Test tool: the regular-expression hooks a daemon installs, built on
// std::regex (ECMAScript).  Header-only, so that <regex> is compiled in the
// test programs rather than in the optimised test-tool library.
#pragma once

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "batchlib/conf/hooks.h"

// Installs the hooks while the object lives: the compile hook refuses the
// texts std::regex refuses and hands back a copy of the text; the match
// hook searches the host name with it.  With identity set, the compile hook
// accepts every text unchanged.
class RegexHooks {
  public:
    explicit RegexHooks(bool identity = false) {
        compiled().clear();
        setRegExpCompileHook(identity ? identityCompile : regexCompile);
        setRegExpMatchHook(regexMatch);
    }
    ~RegexHooks() {
        setRegExpCompileHook(nullptr);
        setRegExpMatchHook(nullptr);
    }
    RegexHooks(const RegexHooks &) = delete;
    RegexHooks &operator=(const RegexHooks &) = delete;

    // The texts the compile hook was given.
    static std::vector<std::string> &compiled() {
        static std::vector<std::string> texts;
        return texts;
    }

  private:
    static char *regexCompile(const char *text) {
        compiled().emplace_back(text);
        try {
            std::regex check(text, std::regex::ECMAScript);
        } catch (const std::regex_error &) {
            return nullptr;
        }
        return strdup(text);
    }
    static char *identityCompile(const char *text) {
        compiled().emplace_back(text);
        return strdup(text);
    }
    static int regexMatch(const char *compiled, const char *host) {
        try {
            return std::regex_search(host, std::regex(compiled, std::regex::ECMAScript)) ? 1 : 0;
        } catch (const std::regex_error &) {
            return 0;
        }
    }
};
