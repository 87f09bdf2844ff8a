// Portable error numbers and the local errno values they stand for.
#include "baselib/rexec/portable_errno.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Every row whose number differs between the portable table and the classic
// numbering, named by its error (the daemon's platform gives its own numbers
// to these names).
struct PortableNamedRow {
    int portable;
    int local;
};
const PortableNamedRow portableNamedRows[] = {
    {26, ETXTBSY},      {35, EWOULDBLOCK},     {36, EINPROGRESS},     {37, EALREADY},
    {38, ENOTSOCK},     {39, EDESTADDRREQ},    {40, EMSGSIZE},        {41, EPROTOTYPE},
    {42, ENOPROTOOPT},  {43, EPROTONOSUPPORT}, {44, ESOCKTNOSUPPORT}, {45, EOPNOTSUPP},
    {46, EPFNOSUPPORT}, {47, EAFNOSUPPORT},    {48, EADDRINUSE},      {49, EADDRNOTAVAIL},
    {50, ENETDOWN},     {51, ENETUNREACH},     {52, ENETRESET},       {53, ECONNABORTED},
    {54, ECONNRESET},   {55, ENOBUFS},         {56, EISCONN},         {57, ENOTCONN},
    {58, ESHUTDOWN},    {59, ETOOMANYREFS},    {60, ETIMEDOUT},       {61, ECONNREFUSED},
    {62, ELOOP},        {63, ENAMETOOLONG},    {64, EHOSTDOWN},       {65, EHOSTUNREACH},
    {66, ENOTEMPTY},    {67, ESTALE},          {68, EREMOTE},         {69, EDEADLK},
    {70, ENOLCK},       {71, ENOSYS},
};

TEST(PortableErrno, PortableNamedRowsMapBothWays) {
    for (const PortableNamedRow &r : portableNamedRows) {
        SCOPED_TRACE(r.portable);
        EXPECT_EQ(portableToErrno(r.portable), r.local);
        // EWOULDBLOCK is EAGAIN here, whose own row comes first.
        EXPECT_EQ(errnoToPortable(r.local), r.local == EAGAIN ? 11 : r.portable);
    }
}

TEST(PortableErrno, ClassicNumbersMapToThemselves) {
    for (int i = 0; i <= 34; ++i) {
        if (i == 26)
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(portableToErrno(i), i);
        EXPECT_EQ(errnoToPortable(i), i);
    }
}

TEST(PortableErrno, NumbersOutsideTheTable) {
    struct Case {
        int in;
        int toErrno;
        int toPortable;
    };
    const Case cases[] = {
        {-1, -1, -1},       {-40, -40, -40},     {72, 72, 72},
        {500, 500, 500},    {41, EPROTOTYPE, 0},  // no local errno 41: no row holds it
        {10044, 10044, 44},                       // the sockets code of a row's error
        {10071, 10071, 68},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(portableToErrno(c.in), c.toErrno);
        EXPECT_EQ(errnoToPortable(c.in), c.toPortable);
    }
}

}  // namespace
