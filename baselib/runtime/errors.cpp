// Texts of the base library's error numbers and of Windows system errors.
#include "baselib/runtime/errors.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winlib/nt_utils.h"
#include "winlib/win_error.h"

// Turns the library's error number and the last Windows error into text, and gives each thread an
// integer of its own. The library number picks a row of a fixed table, and for failed system calls
// the Windows text is appended through getSysErrMsg. Composed texts sit in two static buffers
// shared by the process, so such a text lasts only until the next call that writes the same
// buffer, and callers must not free it. The per-thread integers hang on a key that is made on
// first use and given up by freeThreadErrnoSlot.
const int libErrCount = QWZE_NERR;
// Only the value 1 has an effect: getLibErrMsg then answers QWZE_HXD_DOWN with the text of the
// QWZE_MASTER_HXD_DOWN row.
int masterHxdDown = 0;

namespace {

// One row per error number: its text and its message-catalogue number.  A
// negative catalogue number marks a number without text.
struct LibErrRow {
    // Points at a string literal, so getLibErrMsg can return it directly and it outlives later
    // calls, unlike the texts built in libErrBuf.
    const char *text;
    // In this code only the sign is used: getLibErrMsg tests it to tell a row with text from a
    // placeholder.
    int catId;
};

// The number given here feeds the catalogue number alone, so ROW(5, ...) stores 105; which error a
// row answers depends on its position in the array.
#define ROW(n, text) \
    { text, 100 + (n) }
// A placeholder still takes up a row. Dropping one would shift every later text down to the wrong
// error number.
#define NO_TEXT \
    { "", -1 }

// Indexed directly by error number, so rows must stay in ascending order without gaps. A new
// number is added at its own index, with NO_TEXT for any number skipped before it.
const LibErrRow libErrRows[] = {
    ROW(0, "Error 0"),
    ROW(1, "XDR operation error"),
    ROW(2, "Failed in sending/receiving a message"),
    ROW(3, "Bad arguments"),
    ROW(4, "Cannot locate master HXD now, try later"),
    ROW(5, "HXD is down; try later"),
    ROW(6, "HXD protocol error"),
    ROW(7, "A socket operation has failed"),
    ROW(8, "Failed in an accept system call"),
    ROW(9, "Bad ZQV task configuration file format"),
    ROW(10, "Not enough host(s) currently eligible"),
    ROW(11, "No host is eligible"),
    ROW(12, "Communication time out"),
    ROW(13, "Qwio has not been started"),
    ROW(14, "Operation permission denied by HXD"),
    ROW(15, "Operation ignored by HXD"),
    ROW(16, "Host name not recognizable by HXD"),
    ROW(17, "Host already locked"),
    ROW(18, "Host was not locked"),
    ROW(19, "Unknown host model"),
    ROW(20, "A signal related system call failed"),
    ROW(21, "Bad resource requirement syntax"),
    ROW(22, "No remote child"),
    ROW(23, "Memory allocation failed"),
    ROW(24, "Unable to open file zqv.conf"),
    ROW(25, "Bad configuration environment, something missing in zqv.conf?"),
    ROW(26, "Hxd is not a registered service"),
    ROW(27, "Vxd is not a registered service"),
    ROW(28, "VXD is serving too many connections"),
    ROW(29, "Bad user ID"),
    ROW(30, "Root user rejected"),
    ROW(31, "User permission denied"),
    ROW(32, "Bad operation code"),
    ROW(33, "Protocol error with VXD"),
    ROW(34, "VXD callback fails; see VXD error log for more details"),
    ROW(35, "VXD malloc fails"),
    ROW(36, "Fatal error in VXD; check VXD error log for more details"),
    ROW(37, "VXD cannot alloc pty"),
    ROW(38, "VXD cannot allocate socketpair as stdin/stdout/stderr for task"),
    ROW(39, "VXD fork fails"),
    ROW(40, "Running out of privileged socks"),
    ROW(41, "getwd failed"),
    ROW(42, "Connection is lost"),
    ROW(43, "No such remote child"),
    ROW(44, "Permission denied"),
    ROW(45, "Ptymode inconsistency on qwz_rtask"),
    ROW(46, "Bad host name"),
    ROW(47, "QWIO protocol error"),
    ROW(48, "A wait system call failed"),
    ROW(49, "Bad parameters for setstdin"),
    ROW(50, "Insufficient list length for returned rpids"),
    ROW(51, "Invalid cluster name"),
    ROW(52, "Incompatible versions of tty params"),
    ROW(53, "Failed in a execv() system call"),
    ROW(54, "No such directory"),
    ROW(55, "Directory may not be accessible"),
    ROW(56, "Invalid service Id"),
    ROW(57, "Request from a non-ZQV host rejected"),
    ROW(58, "Unknown resource name"),
    ROW(59, "Unknown resource value"),
    ROW(60, "Task already exists"),
    ROW(61, "Task does not exist"),
    ROW(62, "Task table is full"),
    ROW(63, "A resource limit system call failed"),
    ROW(64, "Bad index name list"),
    NO_TEXT,  // 65
    ROW(66, "HXD malloc failed"),
    ROW(67, "NIO not initialized"),
    ROW(68, "Bad syntax in zqv.conf"),
    ROW(69, "File operation failed"),
    ROW(70, "A connect sys call failed"),
    ROW(71, "A select system call failed"),
    ROW(72, "End of file"),
    ROW(73, "Bad zqv accounting record format"),
    ROW(74, "Bad time specification"),
    ROW(75, "Unable to fork child"),
    ROW(76, "Failed to setup pipe"),
    ROW(77, "Unable to access xvet/xrunwrap file"),
    ROW(78, "Failed to execute DCE task"),
    ROW(79, "External authentication failed"),
    ROW(80, "Cannot open file"),
    ROW(81, "Out of communication channels"),
    ROW(82, "Bad communication channel"),
    ROW(83, "Internal library error"),
    ROW(84, "Protocol error with server"),
    ROW(85, "A thread system call failed"),
    ROW(86, "A system call failed"),
    ROW(87, "Failed to logon user"),
    ROW(88, "Failed to get rusage"),
    ROW(89, "No shared resources"),
    ROW(90, "Bad resource name"),
    ROW(91, "Failed to contact VXD parent"),
    ROW(92, "Failed to get user password. Use the qwzpasswd command to register user password"),
    ROW(93, "Unable to open zqv.sudoers"),
    ROW(94, "zqv.sudoers must only be readable by root"),
    ROW(95, "i18n setlocale failed"),
    ROW(96, "i18n catopen failed"),
    ROW(97, "i18n malloc failed"),
    ROW(98, "Cannot allocate memory"),
    ROW(99, "A registry system call failed"),
    ROW(100, "Close a NULL-FILE pointer"),
    ROW(101, "Server host HXD configuration is not ready yet"),
    ROW(102, "Master HXD is down; try later"),
    ROW(103, "Requested label is not valid"),
    ROW(104, "Requested label is above your allowed range"),
    ROW(105, "Request label rejected by /etc/rhost.conf"),
    ROW(106, "Request label doesn't dominate current label"),
    ROW(107, "The file server accepts no new connections at this time"),
    ROW(108,
        "The network location cannot be reached. For information about network "
        "troubleshooting, see Windows Help"),
    ROW(109,
        "Failed to get configuration information from hosts specified by the "
        "ZQV_SERVER_HOSTS parameter in zqv.conf"),
    ROW(110, "Failed to initialize terminal service session."),
    ROW(111, "Dynamic addHost denied."),
    NO_TEXT,  // 112
    ROW(113, "Unable to open file zan.conf"),
    ROW(114,
        "There is either a configuration error in zan.conf or some mandatory parameters "
        "are missing in zan.conf or in one or more environment variables."),
    ROW(115, "Bad syntax in zan.conf"),
    ROW(116,
        "Failed to get configuration information from hosts specified by the "
        "ZAN_MASTER_LIST parameter in zan.conf"),
    ROW(117, "Failed to lookup hostname from Name server"),
    ROW(118, "User password incorrect."),
    ROW(119, "User name is not in password database."),
    ROW(120, "The host is not a Windows host."),
    ROW(121, "The host is not a master candidate host."),
    ROW(122,
        "Permission denied. This command must be issued from a master, master candidate "
        "or local host."),
    ROW(123,
        "ZAN_DISABLE_UNRESOLVABLE_HOST is configured, master will ingore unresolvable "
        "host."),
    ROW(124, "Resource is not consumable."),
    ROW(125, "Host is in exiting loop for rejected by clusters."),
    ROW(126, "Bad string syntax."),
    ROW(127, "Fail to persist live reconfig in master HXD."),
    ROW(128, "Live reconfig operation is failed in HXD."),
    ROW(129,
        "The host type can not be recognized. Please check ZQV_WINDOWS_HOST_TYPES, and "
        "assure the host types defined by ZQV_WINDOWS_HOST_TYPES also be defined in "
        "zqv.shared."),
    NO_TEXT,  // 130
    NO_TEXT,  // 131
    ROW(132, "Miss error message for QWZE_SLOTS_IN_RUSAGE"),
    ROW(133, "Miss error message for QWZE_INVALID_EXCLAMATION_MARK"),
    ROW(134, "Miss error message for QWZE_INVALID_MASTERHOSTS_NUMBER"),
    ROW(135, "Cannot remove Dynamic cluster job container"),
    ROW(136, ""),
    ROW(137, "The registering host is recognized as a server or static client"),
    ROW(138, "HXD could not complete the host registration"),
    ROW(139, "An integer must follow an open bracket"),
    ROW(140, "An end index must follow a dash or colon"),
    ROW(141, "Integers must come before and after the comma"),
    ROW(142, "Incorrect condensed host specification"),
    ROW(143, "The start index cannot be greater than the end index"),
    ROW(144, "The index must be fewer than 10 digits"),
    ROW(145, "You specified an end index that has fewer digits than the start index"),
    ROW(146,
        "The end index you specified has more prefix numbers (zeroes) than that of the "
        "start index"),
    ROW(147, "Index must be an integer or a range"),
    ROW(148,
        "You cannot specify a number of hosts with -m option that exceeds the value of "
        "ZJQ_MAX_ASKED_HOSTS_NUMBER in zqv.conf"),
    ROW(149, "No space left on device."),
    ROW(150, "No nvidia gpu topology on host"),
    ROW(151, "Hxd failed to initialize cpu binding information"),
};

#undef ROW
#undef NO_TEXT

// Guards the lookup in getLibErrMsg, which checks the number against QWZE_NERR and not against the
// array's size. It compares counts only: two swapped rows would still compile.
static_assert(sizeof(libErrRows) / sizeof(libErrRows[0]) == QWZE_NERR, "one row per error number");

// Numbers that stand for a failed system call: their text is followed by the
// Windows error text of that call.
bool isSystemClass(int n) {
    // The labels are row indexes of libErrRows and must follow any renumbering there. For example,
    // 7 is the failed socket operation and gets a Windows text appended, while 3, bad arguments,
    // is returned as it stands.
    switch (n) {
        case 2:
        case 7:
        case 8:
        case 20:
        case 48:
        case 53:
        case 63:
        case 69:
        case 70:
        case 71:
        case 76:
        case 77:
        case 86:
        case 99:
            return true;
        default:
            return false;
    }
}

// Texts of the Winsock error numbers with a fixed text.
struct SockErrRow {
    // Kept as a signed int, which is why sockErrText casts it before comparing it with the
    // unsigned error number.
    int number;
    const char *text;
};

// Searched by number and not by position, so gaps are allowed. A number left out, such as 10047,
// is still reported by getSysErrMsg as "winsock error 10047".
const SockErrRow sockErrRows[] = {
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "Disc quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Winsock not ready"},
    {10092, "Winsock version not supported"},
    {10093, "Winsock DLL not initialized"},
};

// Scans the table from the start and returns the literal itself, or null for an unlisted number,
// which the caller has to turn into a text of its own.
const char *sockErrText(std::uint32_t err) {
    for (const auto &row : sockErrRows)
        if (static_cast<std::uint32_t>(row.number) == err)
            return row.text;
    return nullptr;
}

// Must stay separate from sysErrBuf: getLibErrMsg formats the text that getSysErrMsg may have left
// there into this buffer, and snprintf is undefined when source and destination overlap. Longer
// texts are cut at 255 characters here and at 127 there.
char libErrBuf[256];
char sysErrBuf[128];

// The per-thread error slot's key, made once per process.
pthread_once_t slotOnce = PTHREAD_ONCE_INIT;
// Holds a valid key only while slotKeyMade is true, so each use has to test that flag first.
pthread_key_t slotKey;
bool slotKeyMade = false;

// A thread's integer is freed when the thread ends.
void makeSlotKey() {
    // Runs at most once per process through pthread_once, so a failure here is not retried and
    // getThreadErrnoSlot keeps returning null. Passing free as the destructor releases a thread's
    // integer at thread exit; pthreads skips it for threads whose value is null.
    slotKeyMade = pthread_key_create(&slotKey, free) == 0;
}

}  // namespace

// Returns either a table literal or libErrBuf. The checks run from the number's range, through
// rows without text, to system-call numbers, and last to the master substitution, so each step can
// rely on the ones before it.
const char *getLibErrMsg() {
    // Read first: anything below may change the thread's last error.
    std::uint32_t lastErr = win::GetLastError();
    // Copied once, so that the range check, the row lookup and the class test all work on the same
    // value.
    int n = qwzerrno;
    // Has to come before the table is indexed; a negative number or one past the last row is
    // reported by its bare value.
    if (n < 0 || n >= libErrCount) {
        snprintf(libErrBuf, sizeof libErrBuf, "Error %d", n);
        return libErrBuf;
    }
    const LibErrRow &row = libErrRows[n];
    if (row.catId < 0) {
        snprintf(libErrBuf, sizeof libErrBuf, "Error %d", row.catId);
        return libErrBuf;
    }
    if (isSystemClass(n)) {
        // With error number 7 and last error 10061 this gives "A socket operation has failed:
        // Connection refused". When the last error is 0 the part after the colon reads "error 0".
        snprintf(libErrBuf, sizeof libErrBuf, "%s: %s", row.text, getSysErrMsg(lastErr));
        return libErrBuf;
    }
    // Swaps only the text returned; qwzerrno keeps its value, so callers that test the number see
    // no difference.
    if (n == QWZE_HXD_DOWN && masterHxdDown == 1)
        return libErrRows[QWZE_MASTER_HXD_DOWN].text;
    return row.text;
}

void printLibError(const char *prefix) {
    // Fetched before anything is written, because output to stderr could itself change the
    // thread's last error. A null prefix leaves out the colon as well.
    const char *text = getLibErrMsg();
    if (prefix != nullptr)
        fprintf(stderr, "%s: %s\n", prefix, text);
    else
        fprintf(stderr, "%s\n", text);
}

const char *getSysErrMsg(std::uint32_t err) {
    // Windows socket errors are numbered from 10000 up, so this bound separates the system message
    // table from the fixed Winsock texts.
    if (err < 10000) {
        // The system message table; 0 forms no text.
        const char *text = formatWinError(err);
        // A null or empty message falls back to the number alone, so the result is never an empty
        // string.
        if (text != nullptr && *text != '\0' && err != 0)
            snprintf(sysErrBuf, sizeof sysErrBuf, "error %u: %s", err, text);
        else
            snprintf(sysErrBuf, sizeof sysErrBuf, "error %u", err);
        return sysErrBuf;
    }
    // A listed number returns its literal without touching sysErrBuf, so a text composed there by
    // an earlier call survives.
    if (const char *text = sockErrText(err))
        return text;
    snprintf(sysErrBuf, sizeof sysErrBuf, "winsock error %u", err);
    return sysErrBuf;
}

// Returns the calling thread's integer, creating it as 0 on that thread's first call. It gives
// null when the key could not be made or has been given up, or when memory or storing the value
// fails, so callers must check. The pointer belongs to the key and must not be freed by the
// caller.
int *getThreadErrnoSlot() {
    pthread_once(&slotOnce, makeSlotKey);
    if (!slotKeyMade)
        return nullptr;
    // Null here means that this thread has stored nothing under the key yet.
    auto *slot = static_cast<int *>(pthread_getspecific(slotKey));
    if (slot != nullptr)
        return slot;
    slot = static_cast<int *>(malloc(sizeof(int)));
    if (slot == nullptr)
        return nullptr;
    *slot = 0;
    // An integer that is not stored under the key would be found by neither a later call nor the
    // thread-exit destructor, so it is released at once.
    if (pthread_setspecific(slotKey, slot) != 0) {
        free(slot);
        return nullptr;
    }
    return slot;
}

// Frees the calling thread's integer and then gives up the key for the whole process. Pointers
// this thread got from getThreadErrnoSlot are dead afterwards, and a second call returns at the
// flag test.
void freeThreadErrnoSlot() {
    if (!slotKeyMade)
        return;
    free(pthread_getspecific(slotKey));
    // Cleared so that the key does not go on holding the pointer just freed.
    pthread_setspecific(slotKey, nullptr);
    pthread_key_delete(slotKey);
    // The once control is not reset, so makeSlotKey will not run again: from here on
    // getThreadErrnoSlot returns null in every thread. That makes this a step for the end of use,
    // not a way to reset the integer.
    slotKeyMade = false;
}
