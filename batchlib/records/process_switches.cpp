// Process-wide switches of the batch library.
#include "batchlib/records/process_switches.h"

namespace {

// Static storage starts these at 0, so a getter called before its setter reports 0, which callers
// testing against zero take as off.
int largeClusterSwitch = 0;
int largeClusterSwitch2 = 0;
int processSwitch3 = 0;
int processSwitch4 = 0;
int processSwitch5 = 0;
int masterReplyFlag = 0;

}  // namespace

void setLargeClusterMode(int value) {
    largeClusterSwitch = value;
}

int isLargeClusterMode() {
    return largeClusterSwitch;
}

int setLargeClusterMode2(int value) {
    largeClusterSwitch2 = value;
    return largeClusterSwitch2;
}

int isLargeClusterMode2() {
    return largeClusterSwitch2;
}

int setProcessSwitch3(int value) {
    // The assignment itself yields the value stored, so the caller gets it back without a second
    // read.
    return processSwitch3 = value;
}

int setProcessSwitch4(int value) {
    return processSwitch4 = value;
}

int setProcessSwitch5(int value) {
    return processSwitch5 = value;
}

int getProcessSwitch3() {
    return processSwitch3;
}

int getProcessSwitch4() {
    return processSwitch4;
}

int getProcessSwitch5() {
    return processSwitch5;
}

void setMasterReplyFlag(int value) {
    // Stored as given, not reduced to 0 or 1, so readers should test for non-zero.
    masterReplyFlag = value;
}

int getMasterReplyFlag() {
    return masterReplyFlag;
}
