// Error texts of the base library's numbers and of system errors.
#include "baselib/runtime/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "winlib/win_error.h"

namespace {

struct LibErrCase {
    int number;
    int masterDown;
    std::uint32_t lastError;
    const char *expected;
};

TEST(LibErrMsgTest, TextsOfNumbers) {
    const LibErrCase cases[] = {
        {0, 0, 0, "Error 0"},
        {12, 0, 0, "Communication time out"},
        {5, 0, 0, "HXD is down; try later"},
        {5, 1, 0, "Master HXD is down; try later"},
        {102, 0, 0, "Master HXD is down; try later"},
        {4, 1, 0, "Cannot locate master HXD now, try later"},
        {123, 0, 0,
         "ZAN_DISABLE_UNRESOLVABLE_HOST is configured, master will ingore unresolvable host."},
        {136, 0, 0, ""},
        {151, 0, 0, "Hxd failed to initialize cpu binding information"},
        // Numbers without a text print their catalogue number.
        {65, 0, 0, "Error -1"},
        {112, 0, 0, "Error -1"},
        {130, 0, 0, "Error -1"},
        {131, 0, 0, "Error -1"},
        // Numbers outside the table print themselves.
        {152, 0, 0, "Error 152"},
        {153, 0, 0, "Error 153"},
        {-1, 0, 0, "Error -1"},
        {1005, 0, 0, "Error 1005"},
        // System-class numbers carry the last system error's text.
        {7, 0, 10061, "A socket operation has failed: Connection refused"},
        {7, 0, 2,
         "A socket operation has failed: error 2: The system cannot find the file "
         "specified."},
        {69, 0, 10047, "File operation failed: winsock error 10047"},
        {86, 0, 0, "A system call failed: error 0"},
        {12, 0, 10061, "Communication time out"},
        // The text of every other number with a row.
        {1, 0, 0, "XDR operation error"},
        {2, 0, 10061, "Failed in sending/receiving a message: Connection refused"},
        {3, 0, 0, "Bad arguments"},
        {4, 0, 0, "Cannot locate master HXD now, try later"},
        {6, 0, 0, "HXD protocol error"},
        {7, 0, 10061, "A socket operation has failed: Connection refused"},
        {8, 0, 10061, "Failed in an accept system call: Connection refused"},
        {9, 0, 0, "Bad ZQV task configuration file format"},
        {10, 0, 0, "Not enough host(s) currently eligible"},
        {11, 0, 0, "No host is eligible"},
        {13, 0, 0, "Qwio has not been started"},
        {14, 0, 0, "Operation permission denied by HXD"},
        {15, 0, 0, "Operation ignored by HXD"},
        {16, 0, 0, "Host name not recognizable by HXD"},
        {17, 0, 0, "Host already locked"},
        {18, 0, 0, "Host was not locked"},
        {19, 0, 0, "Unknown host model"},
        {20, 0, 10061, "A signal related system call failed: Connection refused"},
        {21, 0, 0, "Bad resource requirement syntax"},
        {22, 0, 0, "No remote child"},
        {23, 0, 0, "Memory allocation failed"},
        {24, 0, 0, "Unable to open file zqv.conf"},
        {25, 0, 0, "Bad configuration environment, something missing in zqv.conf?"},
        {26, 0, 0, "Hxd is not a registered service"},
        {27, 0, 0, "Vxd is not a registered service"},
        {28, 0, 0, "VXD is serving too many connections"},
        {29, 0, 0, "Bad user ID"},
        {30, 0, 0, "Root user rejected"},
        {31, 0, 0, "User permission denied"},
        {32, 0, 0, "Bad operation code"},
        {33, 0, 0, "Protocol error with VXD"},
        {34, 0, 0, "VXD callback fails; see VXD error log for more details"},
        {35, 0, 0, "VXD malloc fails"},
        {36, 0, 0, "Fatal error in VXD; check VXD error log for more details"},
        {37, 0, 0, "VXD cannot alloc pty"},
        {38, 0, 0, "VXD cannot allocate socketpair as stdin/stdout/stderr for task"},
        {39, 0, 0, "VXD fork fails"},
        {40, 0, 0, "Running out of privileged socks"},
        {41, 0, 0, "getwd failed"},
        {42, 0, 0, "Connection is lost"},
        {43, 0, 0, "No such remote child"},
        {44, 0, 0, "Permission denied"},
        {45, 0, 0, "Ptymode inconsistency on qwz_rtask"},
        {46, 0, 0, "Bad host name"},
        {47, 0, 0, "QWIO protocol error"},
        {48, 0, 10061, "A wait system call failed: Connection refused"},
        {49, 0, 0, "Bad parameters for setstdin"},
        {50, 0, 0, "Insufficient list length for returned rpids"},
        {51, 0, 0, "Invalid cluster name"},
        {52, 0, 0, "Incompatible versions of tty params"},
        {53, 0, 10061, "Failed in a execv() system call: Connection refused"},
        {54, 0, 0, "No such directory"},
        {55, 0, 0, "Directory may not be accessible"},
        {56, 0, 0, "Invalid service Id"},
        {57, 0, 0, "Request from a non-ZQV host rejected"},
        {58, 0, 0, "Unknown resource name"},
        {59, 0, 0, "Unknown resource value"},
        {60, 0, 0, "Task already exists"},
        {61, 0, 0, "Task does not exist"},
        {62, 0, 0, "Task table is full"},
        {63, 0, 10061, "A resource limit system call failed: Connection refused"},
        {64, 0, 0, "Bad index name list"},
        {66, 0, 0, "HXD malloc failed"},
        {67, 0, 0, "NIO not initialized"},
        {68, 0, 0, "Bad syntax in zqv.conf"},
        {69, 0, 10061, "File operation failed: Connection refused"},
        {70, 0, 10061, "A connect sys call failed: Connection refused"},
        {71, 0, 10061, "A select system call failed: Connection refused"},
        {72, 0, 0, "End of file"},
        {73, 0, 0, "Bad zqv accounting record format"},
        {74, 0, 0, "Bad time specification"},
        {75, 0, 0, "Unable to fork child"},
        {76, 0, 10061, "Failed to setup pipe: Connection refused"},
        {77, 0, 10061, "Unable to access xvet/xrunwrap file: Connection refused"},
        {78, 0, 0, "Failed to execute DCE task"},
        {79, 0, 0, "External authentication failed"},
        {80, 0, 0, "Cannot open file"},
        {81, 0, 0, "Out of communication channels"},
        {82, 0, 0, "Bad communication channel"},
        {83, 0, 0, "Internal library error"},
        {84, 0, 0, "Protocol error with server"},
        {85, 0, 0, "A thread system call failed"},
        {86, 0, 10061, "A system call failed: Connection refused"},
        {87, 0, 0, "Failed to logon user"},
        {88, 0, 0, "Failed to get rusage"},
        {89, 0, 0, "No shared resources"},
        {90, 0, 0, "Bad resource name"},
        {91, 0, 0, "Failed to contact VXD parent"},
        {92, 0, 0,
         "Failed to get user password. Use the qwzpasswd command to register user password"},
        {93, 0, 0, "Unable to open zqv.sudoers"},
        {94, 0, 0, "zqv.sudoers must only be readable by root"},
        {95, 0, 0, "i18n setlocale failed"},
        {96, 0, 0, "i18n catopen failed"},
        {97, 0, 0, "i18n malloc failed"},
        {98, 0, 0, "Cannot allocate memory"},
        {99, 0, 10061, "A registry system call failed: Connection refused"},
        {100, 0, 0, "Close a NULL-FILE pointer"},
        {101, 0, 0, "Server host HXD configuration is not ready yet"},
        {103, 0, 0, "Requested label is not valid"},
        {104, 0, 0, "Requested label is above your allowed range"},
        {105, 0, 0, "Request label rejected by /etc/rhost.conf"},
        {106, 0, 0, "Request label doesn't dominate current label"},
        {108, 0, 0,
         "The network location cannot be reached. For information about network troubleshooting, "
         "see Windows Help"},
        {109, 0, 0,
         "Failed to get configuration information from hosts specified by the ZQV_SERVER_HOSTS "
         "parameter in zqv.conf"},
        {110, 0, 0, "Failed to initialize terminal service session."},
        {111, 0, 0, "Dynamic addHost denied."},
        {113, 0, 0, "Unable to open file zan.conf"},
        {114, 0, 0,
         "There is either a configuration error in zan.conf or some mandatory parameters are "
         "missing in zan.conf or in one or more environment variables."},
        {115, 0, 0, "Bad syntax in zan.conf"},
        {116, 0, 0,
         "Failed to get configuration information from hosts specified by the ZAN_MASTER_LIST "
         "parameter in zan.conf"},
        {117, 0, 0, "Failed to lookup hostname from Name server"},
        {118, 0, 0, "User password incorrect."},
        {119, 0, 0, "User name is not in password database."},
        {120, 0, 0, "The host is not a Windows host."},
        {121, 0, 0, "The host is not a master candidate host."},
        {122, 0, 0,
         "Permission denied. This command must be issued from a master, master candidate or local "
         "host."},
        {124, 0, 0, "Resource is not consumable."},
        {125, 0, 0, "Host is in exiting loop for rejected by clusters."},
        {126, 0, 0, "Bad string syntax."},
        {127, 0, 0, "Fail to persist live reconfig in master HXD."},
        {128, 0, 0, "Live reconfig operation is failed in HXD."},
        {129, 0, 0,
         "The host type can not be recognized. Please check ZQV_WINDOWS_HOST_TYPES, and assure the "
         "host types defined by ZQV_WINDOWS_HOST_TYPES also be defined in zqv.shared."},
        {132, 0, 0, "Miss error message for QWZE_SLOTS_IN_RUSAGE"},
        {133, 0, 0, "Miss error message for QWZE_INVALID_EXCLAMATION_MARK"},
        {134, 0, 0, "Miss error message for QWZE_INVALID_MASTERHOSTS_NUMBER"},
        {135, 0, 0, "Cannot remove Dynamic cluster job container"},
        {137, 0, 0, "The registering host is recognized as a server or static client"},
        {138, 0, 0, "HXD could not complete the host registration"},
        {139, 0, 0, "An integer must follow an open bracket"},
        {140, 0, 0, "An end index must follow a dash or colon"},
        {141, 0, 0, "Integers must come before and after the comma"},
        {142, 0, 0, "Incorrect condensed host specification"},
        {143, 0, 0, "The start index cannot be greater than the end index"},
        {144, 0, 0, "The index must be fewer than 10 digits"},
        {145, 0, 0, "You specified an end index that has fewer digits than the start index"},
        {146, 0, 0,
         "The end index you specified has more prefix numbers (zeroes) than that of the start "
         "index"},
        {147, 0, 0, "Index must be an integer or a range"},
        {148, 0, 0,
         "You cannot specify a number of hosts with -m option that exceeds the value of "
         "ZJQ_MAX_ASKED_HOSTS_NUMBER in zqv.conf"},
        {149, 0, 0, "No space left on device."},
        {150, 0, 0, "No nvidia gpu topology on host"},
    };
    for (const auto &c : cases) {
        qwzerrno = c.number;
        masterHxdDown = c.masterDown;
        win::SetLastError(c.lastError);
        EXPECT_EQ(std::string(getLibErrMsg()), c.expected) << "number " << c.number;
    }
    masterHxdDown = 0;
}

TEST(LibErrMsgTest, EveryNumberWithARowHasItsOwnText) {
    const std::set<int> noText = {65, 112, 130, 131};
    std::set<std::string> seen;
    win::SetLastError(0);
    for (int n = 1; n < libErrCount; ++n) {
        if (noText.count(n) != 0 || n == 136)
            continue;
        qwzerrno = n;
        std::string text = getLibErrMsg();
        EXPECT_FALSE(text.empty()) << n;
        EXPECT_NE(text.rfind("Error ", 0), 0u) << n << ": " << text;
        // Rows differ, except 102, which is also what 5 reads as.
        EXPECT_TRUE(seen.insert(text).second) << "duplicate text at " << n;
    }
    EXPECT_EQ(libErrCount, 152);
}

TEST(LibErrMsgTest, LastErrorIsReadBeforeAnythingElse) {
    // The text of the last error set by the failing call survives into the
    // message even though composing it makes further calls.
    qwzerrno = 70;
    win::SetLastError(10060);
    EXPECT_STREQ(getLibErrMsg(), "A connect sys call failed: Connection timed out");
    win::SetLastError(10054);
    EXPECT_STREQ(getLibErrMsg(), "A connect sys call failed: Connection reset by peer");
}

TEST(SysErrMsgTest, SocketAndSystemNumbers) {
    const std::pair<std::uint32_t, const char *> cases[] = {
        {10035, "Operation would block"},
        {10046, "Protocol family not supported"},
        {10047, "winsock error 10047"},
        {10048, "Address already in use"},
        {10071, "Too many levels of remote in path"},
        {10072, "winsock error 10072"},
        {10080, "winsock error 10080"},
        {10091, "Winsock not ready"},
        {10093, "Winsock DLL not initialized"},
        {11001, "winsock error 11001"},
        {5, "error 5: Access is denied."},
        {0, "error 0"},
        {9999, "error 9999"},
    };
    for (const auto &[number, text] : cases) EXPECT_STREQ(getSysErrMsg(number), text) << number;
}

TEST(PrintLibErrorTest, PrefixAndNullPrefix) {
    qwzerrno = 3;
    testing::internal::CaptureStderr();
    printLibError("vqshow");
    printLibError(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vqshow: Bad arguments\nBad arguments\n");
}

TEST(ThreadErrnoSlotTest, OneSlotPerThreadStartingAtZero) {
    int *mine = getThreadErrnoSlot();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(*mine, 0);
    *mine = 42;
    EXPECT_EQ(getThreadErrnoSlot(), mine);
    int *other = nullptr;
    int otherValue = -1;
    std::thread t([&] {
        other = getThreadErrnoSlot();
        otherValue = other != nullptr ? *other : -1;
    });
    t.join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(otherValue, 0);
    EXPECT_EQ(*mine, 42);
    freeThreadErrnoSlot();
}

}  // namespace
