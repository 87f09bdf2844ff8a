// The evtcat test tool as a program (see tests/fakes/evtcat.h).
#include <cstdio>

#include "tests/fakes/evtcat.h"
#include "tests/fakes/evtcat_job_records.h"

int main(int argc, char **argv) {
    evtcatRegisterJobRecords();
    return evtcatRun(argc, argv, stdout);
}
