// The evtcat test tool as a program (see tests/fakes/evtcat.h).
#include <cstdio>

#include "tests/fakes/evtcat.h"

int main(int argc, char **argv) {
    return evtcatRun(argc, argv, stdout);
}
