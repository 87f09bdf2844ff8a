// Windows and Winsock codes from errno, the last-error slot and the texts.
#include "winlib/win_error.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <thread>

namespace {

// Each errno has two translations. Socket errors give the same number in both, while file errors
// such as ENOENT have no Winsock counterpart and become WSAEINVAL there. An errno without a
// mapping gives ERROR_GEN_FAILURE and WSAEINVAL, never success.
TEST(WinErrorTest, MapsErrnoTable) {
    struct Case {
        int err;
        std::uint32_t win;
        int wsa;
    };
    const Case cases[] = {
        {0, win::ERROR_SUCCESS, 0},
        {ENOENT, win::ERROR_FILE_NOT_FOUND, win::WSAEINVAL},
        {ENOTDIR, win::ERROR_PATH_NOT_FOUND, win::WSAEINVAL},
        {EACCES, win::ERROR_ACCESS_DENIED, win::WSAEACCES},
        {EPERM, win::ERROR_ACCESS_DENIED, win::WSAEACCES},
        {EBADF, win::ERROR_INVALID_HANDLE, win::WSAEBADF},
        {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY, win::WSAENOBUFS},
        {EINVAL, win::ERROR_INVALID_PARAMETER, win::WSAEINVAL},
        {EPIPE, win::ERROR_BROKEN_PIPE, win::WSAECONNRESET},
        {EEXIST, win::ERROR_ALREADY_EXISTS, win::WSAEINVAL},
        {EINTR, win::ERROR_OPERATION_ABORTED, win::WSAEINTR},
        {EAGAIN, win::WSAEWOULDBLOCK, win::WSAEWOULDBLOCK},
        {EWOULDBLOCK, win::WSAEWOULDBLOCK, win::WSAEWOULDBLOCK},
        {EINPROGRESS, win::WSAEINPROGRESS, win::WSAEINPROGRESS},
        {ECONNRESET, win::WSAECONNRESET, win::WSAECONNRESET},
        {ETIMEDOUT, win::WSAETIMEDOUT, win::WSAETIMEDOUT},
        {ECONNREFUSED, win::WSAECONNREFUSED, win::WSAECONNREFUSED},
        {EADDRINUSE, win::WSAEADDRINUSE, win::WSAEADDRINUSE},
        {ENOTSOCK, win::WSAENOTSOCK, win::WSAENOTSOCK},
        {EHOSTUNREACH, win::WSAEHOSTUNREACH, win::WSAEHOSTUNREACH},
        {EMFILE, win::ERROR_TOO_MANY_OPEN_FILES, win::WSAEMFILE},
        {99999, win::ERROR_GEN_FAILURE, win::WSAEINVAL},  // unknown errno
    };
    for (const Case &c : cases) {
        EXPECT_EQ(win::winErrorFromErrno(c.err), c.win) << c.err;
        EXPECT_EQ(win::wsaErrorFromErrno(c.err), c.wsa) << c.err;
    }
}

TEST(WinErrorTest, EveryMappedCodeHasAText) {
    // The range goes past the highest Linux errno and includes unassigned numbers, so the fallback
    // codes need a text too. A new mapping whose code has no text fails here.
    for (int err = 0; err < 140; ++err) {
        std::uint32_t code = win::winErrorFromErrno(err);
        EXPECT_STRNE(win::winErrorText(code), "") << "errno " << err << " code " << code;
        std::uint32_t wsa = static_cast<std::uint32_t>(win::wsaErrorFromErrno(err));
        EXPECT_STRNE(win::winErrorText(wsa), "") << "errno " << err << " wsa " << wsa;
    }
    EXPECT_STREQ(win::winErrorText(win::WSAETIMEDOUT),
                 "A connection attempt failed because the connected party did not properly "
                 "respond after a period of time, or established connection failed because "
                 "connected host has failed to respond.");
    // An unknown code gives an empty string, not null.
    EXPECT_STREQ(win::winErrorText(123456), "");
}

TEST(WinErrorTest, LastErrorIsPerThreadAndShared) {
    // The call stores the Windows code in the slot but returns the Winsock one. The two are equal
    // for ECONNREFUSED; ENOENT below shows the difference, returning WSAEINVAL while the slot
    // holds ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(win::setLastErrorFromErrno(ECONNREFUSED), win::WSAECONNREFUSED);
    EXPECT_EQ(win::GetLastError(), static_cast<std::uint32_t>(win::WSAECONNREFUSED));
    EXPECT_EQ(win::WSAGetLastError(), win::WSAECONNREFUSED);

    EXPECT_EQ(win::setLastErrorFromErrno(ENOENT), win::WSAEINVAL);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);

    // The Winsock functions use the same slot as GetLastError, so each overwrites what the other
    // stored.
    win::WSASetLastError(win::WSAEWOULDBLOCK);
    EXPECT_EQ(win::GetLastError(), static_cast<std::uint32_t>(win::WSAEWOULDBLOCK));

    // Starts at 1 so that the 0 expected later must have been read by the new thread from its own
    // untouched slot.
    std::uint32_t seenByOther = 1;
    std::thread other([&] {
        seenByOther = win::GetLastError();
        win::SetLastError(win::ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(seenByOther, win::ERROR_SUCCESS);
    // The other thread stored ERROR_ACCESS_DENIED before it ended; this thread's value must have
    // survived that.
    EXPECT_EQ(win::GetLastError(), static_cast<std::uint32_t>(win::WSAEWOULDBLOCK));
}

TEST(WinErrorTest, MapsAddressLookupResults) {
    struct Case {
        int gai;
        // Counts only with EAI_SYSTEM, where the lookup result merely says that the cause is in
        // errno; ECONNREFUSED then goes through the errno mapping.
        int err;
        int wsa;
    };
    // EAI_MEMORY is the one row that gives a plain Windows code instead of a Winsock one, hence
    // its cast.
    const Case cases[] = {
        {0, 0, 0},
        {EAI_NONAME, 0, win::WSAHOST_NOT_FOUND},
        {EAI_AGAIN, 0, win::WSATRY_AGAIN},
        {EAI_FAIL, 0, win::WSANO_RECOVERY},
        {EAI_SERVICE, 0, win::WSATYPE_NOT_FOUND},
        {EAI_FAMILY, 0, win::WSAEAFNOSUPPORT},
        {EAI_SOCKTYPE, 0, win::WSAESOCKTNOSUPPORT},
        {EAI_MEMORY, 0, static_cast<int>(win::ERROR_NOT_ENOUGH_MEMORY)},
        {EAI_SYSTEM, ECONNREFUSED, win::WSAECONNREFUSED},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(win::wsaErrorFromGai(c.gai, c.err), c.wsa) << c.gai;
        EXPECT_STRNE(win::winErrorText(static_cast<std::uint32_t>(c.wsa)), "") << c.gai;
    }
}

}  // namespace
