// The exception handler registry: named callbacks raised by library code.
#include "batchlib/transport/exc_handlers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/hash_table.h"
#include "batchlib/records/zjq_errno.h"

hTab *exceptionTable = nullptr;

namespace {

SubmitUsagePrinter usagePrinter = nullptr;

}  // namespace

int initExceptionTable() {
    auto *tab = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
    if (tab == nullptr)
        return -1;
    h_initTab(tab, 8);
    if (!h_tabReady_(tab)) {
        std::free(tab);
        return -1;
    }
    exceptionTable = tab;
    return 0;
}

catchEnt *newCatchEnt() {
    return static_cast<catchEnt *>(std::calloc(1, sizeof(catchEnt)));
}

int zjq_catch(const char *key, int (*handler)(void *arg)) {
    if (key == nullptr || *key == '\0') {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    if (exceptionTable == nullptr) {
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    catchEnt *ent = nullptr;
    if (hEnt *e = h_getEnt_(exceptionTable, key); e != nullptr)
        ent = static_cast<catchEnt *>(e->data);
    if (ent == nullptr) {
        ent = newCatchEnt();
        hEnt *e = ent != nullptr ? h_addEnt_(exceptionTable, key, nullptr) : nullptr;
        if (e == nullptr) {
            std::free(ent);
            std::fprintf(stderr, "%s: failed to create a exception for key %s\n", "zjq_catch()",
                         key);
            zjqerrno = ZJQE_INTERNAL;
            return -1;
        }
        e->data = ent;
    }
    if (ent->name == nullptr) {
        ent->name = strdup(key);
        if (ent->name == nullptr) {
            zjqerrno = ZJQE_INTERNAL;
            return -1;
        }
    }
    ent->handler = handler;
    return 0;
}

void zjq_raise(const char *key, void *arg) {
    if (key == nullptr || *key == '\0' || exceptionTable == nullptr)
        return;
    hEnt *e = h_getEnt_(exceptionTable, key);
    if (e == nullptr || e->data == nullptr)
        return;
    auto *ent = static_cast<catchEnt *>(e->data);
    if (ent->handler != nullptr)
        ent->handler(arg);
}

SubmitUsagePrinter setSubmitUsagePrinter(SubmitUsagePrinter printer) {
    SubmitUsagePrinter old = usagePrinter;
    usagePrinter = printer;
    return old;
}

int usageExceptionHandler(void *arg) {
    auto *exc = static_cast<submitUsageExc *>(arg);
    if (exc != nullptr && usagePrinter != nullptr)
        usagePrinter(exc->options, exc->msgBuf);
    return 0;
}
