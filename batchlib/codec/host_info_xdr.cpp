// Host information entries, the host reply with the codec's storage of
// decoded hosts and their per-index arrays, and the host reply with groups.
#include "batchlib/codec/host_info_xdr.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/xtree_xdr.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/records/gpu_alloc.h"

namespace {

// Moves host entries and their replies between memory and an XDR stream, with the same functions
// encoding, decoding or freeing according to x_op. On decode a reply reads its counts, has
// prepareHostStorage size the process-wide hostSt and point the entries at their slices, then
// reads each entry with xdr_hostInfoEnt. Names, mark words and per-index floats live in that
// shared storage, while the other texts, networks, topology, GPU data and attributes belong to the
// entry and are freed by releaseHostOwned. The next decode reuses hostSt, so an earlier decoded
// reply must no longer be in use by then.
constexpr const char *HOST_ENT_FN = "xdr_hostInfoEnt";
constexpr std::size_t HOST_NAME_BUF = HOST_INFO_NAME_MAX + 1;
constexpr std::size_t HOST_WINDOWS_BUF = HOST_INFO_WINDOWS_MAX + 1;
// The two texts of an entry share one block of 578 bytes: 64 + 1 for the host name, then 512 + 1
// for the windows text, which therefore starts at offset 65.
constexpr std::size_t HOST_NAME_BLOCK = HOST_NAME_BUF + HOST_WINDOWS_BUF;
// The least an entry takes on the wire besides its per-index values: its
// length word, three string length words, nine ints and two mark words.
constexpr unsigned HOST_MIN_ENTRY_WIRE = 60;
// A network entry: its length word, the name's length word and three ints.
constexpr unsigned HOST_MIN_NETWORK_WIRE = 20;

bool_t hostEntFailed(const char *what) {
    logMessage(LOG_ERR, "%s: %s() failed.", HOST_ENT_FN, what);
    return FALSE;
}

// The codec's storage, for the life of the process.
struct HostStore {
    // cap counts the allocated entries and can exceed the numHosts of the last reply, so the
    // release loops run to cap.
    hostInfoEnt *ents = nullptr;
    char *names = nullptr;  // a host and a windows buffer per entry
    int cap = 0;
    float *sched = nullptr;  // numHosts x nIdx each, grown by allocLoadIdx
    float *stop = nullptr;
    int loadCount = 0;
    float *figA = nullptr;  // numHosts x nIdx each, new on every decode
    float *figB = nullptr;
    int *busySched = nullptr;  // numHosts x (nIdx / 32 + 1) each
    int *busyStop = nullptr;
    // Each form has its own free routine. The form is remembered because the release happens
    // during a later call, whose header may name the other one.
    bool complexGpu = false;  // the form the held GPU data was decoded in
};
HostStore hostSt;

void freeHostText(char **text) {
    std::free(*text);
    *text = nullptr;
}

void releaseHostNetworks(hostInfoEnt *ent, int count) {
    // count may be less than the array's length: when decoding fails at element i the caller
    // passes i + 1, so the partly read element is released too.
    for (int i = 0; ent->networkInfoArray != nullptr && i < count; i++)
        xdr_freeWith_(xdr_networkInfo, &ent->networkInfoArray[i], nullptr);
    std::free(ent->networkInfoArray);
    ent->networkInfoArray = nullptr;
    ent->numNetwork = 0;
}

void releaseHostGpu(hostInfoEnt *ent, bool complexForm) {
    if (ent->gpuInfo == nullptr)
        return;
    if (complexForm)
        free_complex_gpuHostData(ent->gpuInfo);
    else
        freeGpuHostData(ent->gpuInfo);
    std::free(ent->gpuInfo);
    ent->gpuInfo = nullptr;
}

// Everything an entry owns: the text figure, the network entries, the
// affinity text, the topology tree, the GPU data and the attributes.
void releaseHostOwned(hostInfoEnt *ent, bool complexGpu) {
    // host, windows and the per-index arrays are left alone: they are slices of shared storage,
    // not blocks of their own, and cannot be passed to free.
    freeHostText(&ent->textFigure);
    releaseHostNetworks(ent, ent->numNetwork);
    freeHostText(&ent->affinity);
    xtreeFree_(ent->topology);
    ent->topology = nullptr;
    releaseHostGpu(ent, complexGpu);
    freeComplex(&ent->hostAttrInfo, hostAttrInfoInfo);
}

// True when a field gated from version gate travels: always for an encoder
// of a row every encoder writes, else from the gate's version on.
bool hostFieldTravels(XDR *xdrs, int version, int gate, bool encodersAlways) {
    // With encodersAlways set the gate binds decoders only: at version 3 an encoder still writes a
    // row gated at 4, while a decoder does not read it.
    if (xdrs->x_op == XDR_ENCODE && encodersAlways)
        return true;
    return version >= gate;
}

// The name and window text into or out of the reply's buffers.
bool hostNameBuffers(XDR *xdrs, hostInfoEnt *ent) {
    if (ent->host == nullptr || ent->windows == nullptr)
        return false;
    // Both branches carry name, cpuFactor and windows in the same order. Decoding also passes the
    // buffer sizes, 65 and 513, next to the text limits.
    if (xdrs->x_op == XDR_DECODE)
        return xdrDecodeFixedStr_(xdrs, ent->host, HOST_NAME_BUF, HOST_INFO_NAME_MAX) &&
               xdr_float(xdrs, &ent->cpuFactor) &&
               xdrDecodeFixedStr_(xdrs, ent->windows, HOST_WINDOWS_BUF, HOST_INFO_WINDOWS_MAX);
    return xdr_string(xdrs, &ent->host, HOST_INFO_NAME_MAX) && xdr_float(xdrs, &ent->cpuFactor) &&
           xdr_string(xdrs, &ent->windows, HOST_INFO_WINDOWS_MAX);
}

// Rows 13 to 15: the mark words, the thresholds and, from version 4, the
// per-index figures, all in the arrays the reply assigned.
bool hostPerIndex(XDR *xdrs, hostInfoEnt *ent, int version, int n) {
    // One word marks 32 indices and the + 1 guarantees at least one word: n = 11 gives 1, n = 32
    // gives 2. prepareHostStorage must use the same formula, or the slices of neighbouring hosts
    // would overlap.
    const int words = n / 32 + 1;
    if (ent->busySched == nullptr || ent->busyStop == nullptr)
        return false;
    // The two arrays alternate on the wire, one busySched word and then one busyStop word, and so
    // do the float pairs below. Separate loops per array would change the format.
    for (int w = 0; w < words; w++)
        if (!xdr_int(xdrs, &ent->busySched[w]) || !xdr_int(xdrs, &ent->busyStop[w]))
            return false;
    if (n > 0 && (ent->loadSched == nullptr || ent->loadStop == nullptr))
        return false;
    for (int i = 0; i < n; i++)
        if (!xdr_float(xdrs, &ent->loadSched[i]) || !xdr_float(xdrs, &ent->loadStop[i]))
            return false;
    if (!hostFieldTravels(xdrs, version, 4, true))
        return true;
    if (n > 0 && (ent->figureA == nullptr || ent->figureB == nullptr))
        return false;
    for (int i = 0; i < n; i++)
        if (!xdr_float(xdrs, &ent->figureA[i]) || !xdr_float(xdrs, &ent->figureB[i]))
            return false;
    return true;
}

// Row 20: the count, then the entries as length-prefixed elements.
bool hostNetworks(XDR *xdrs, hostInfoEnt *ent, ZQVHeader *hdr) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    int count = ent->numNetwork;
    if (!decode && count > 0 && ent->networkInfoArray == nullptr)
        return false;
    if (!xdr_int(xdrs, &count))
        return hostEntFailed("xdr_int/numNetwork");
    if (decode) {
        // The entry is emptied before the count is checked, so a refused count never stands beside
        // a missing array.
        ent->numNetwork = 0;
        ent->networkInfoArray = nullptr;
        // At 20 bytes or more per entry, a count of 1000 needs at least 20000 bytes in the stream,
        // so a corrupt count is refused before it sizes an allocation.
        if (count < 0 || !codecCountOk_(xdrs, count, HOST_MIN_NETWORK_WIRE))
            return hostEntFailed("xdr_int/numNetwork");
        bool noMem = false;
        ent->networkInfoArray =
            codecCallocArray_<networkInfo>(xdrs, count, HOST_MIN_NETWORK_WIRE, &noMem);
        if (noMem)
            return hostEntFailed("calloc");
        ent->numNetwork = count;
    }
    for (int i = 0; i < ent->numNetwork; i++) {
        if (!xdr_arrayElement(xdrs, &ent->networkInfoArray[i], hdr, xdr_networkInfo)) {
            if (decode)
                releaseHostNetworks(ent, i + 1);
            return hostEntFailed("xdr_arrayElement/networkInfoArray");
        }
    }
    return true;
}

// Row 22: 1 and the tree, or 0.
bool hostTopology(XDR *xdrs, hostInfoEnt *ent) {
    int has = ent->topology != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &has))
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        ent->topology = nullptr;
        // Any value other than 1 means no tree, and nothing more is read for this row.
        if (has != 1)
            return true;
        auto *node = static_cast<xtree_t *>(std::malloc(sizeof(xtree_t)));
        if (node == nullptr || xtreeInit_(node) != 0) {
            std::free(node);
            return false;
        }
        if (!xdr_xtree_t(xdrs, node)) {
            xtreeFree_(node);
            return false;
        }
        // The tree is attached only once it has been read completely, so after a failure topology
        // is null and a later release has no half-built tree to walk.
        ent->topology = node;
        return true;
    }
    return has != 1 || xdr_xtree_t(xdrs, ent->topology);
}

// Row 25 in the descriptor form.
bool hostGpuComplex(XDR *xdrs, hostInfoEnt *ent, ZQVHeader *hdr) {
    if (xdrs->x_op != XDR_DECODE) {
        // An entry without GPU data still writes the row, from a zeroed record, because the
        // decoder reads one whenever the version or flag bit calls for it.
        gpuHostData none{};
        return xdr_complex_gpuHostData(xdrs, ent->gpuInfo != nullptr ? ent->gpuInfo : &none, hdr);
    }
    if (ent->gpuInfo == nullptr) {
        ent->gpuInfo = static_cast<gpuHostData *>(std::calloc(1, sizeof(gpuHostData)));
        if (ent->gpuInfo == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "calloc", " xdr_gpuHostData");
            return false;
        }
    }
    if (xdr_complex_gpuHostData(xdrs, ent->gpuInfo, hdr))
        return true;
    logMessage(LOG_ERR, "%s: %s() failed.", "xdr_complex_gpuHostData", " xdr_gpuHostData");
    // The whole record goes, even one that was attached before the call, so gpuInfo is null after
    // a failed decode.
    releaseHostGpu(ent, true);
    return false;
}

// Fits xdr_hostInfoEnt to the signature xdr_arrayElement calls. extra is the address of the
// reply's nIdx, which the entry needs but does not carry on the wire.
bool_t hostEntElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *extra) {
    return xdr_hostInfoEnt(xdrs, static_cast<hostInfoEnt *>(elem), hdr, static_cast<int *>(extra));
}

void releaseHostStorage() {
    // The entries must be released first: the pointers they own are stored in the ents block freed
    // next.
    for (int i = 0; i < hostSt.cap; i++) releaseHostOwned(&hostSt.ents[i], hostSt.complexGpu);
    std::free(hostSt.ents);
    std::free(hostSt.names);
    std::free(hostSt.sched);
    std::free(hostSt.stop);
    std::free(hostSt.figA);
    std::free(hostSt.figB);
    std::free(hostSt.busySched);
    std::free(hostSt.busyStop);
    // Resets the capacities together with the pointers. A loadCount left above 0 would make
    // prepareHostStorage skip allocLoadIdx and hand out slices of a null array.
    hostSt = HostStore{};
}

// Storage for numHosts entries over nIdx indices, every entry released and
// cleared and pointed at its buffers and slices.
bool prepareHostStorage(int numHosts, int nIdx, bool complexGpu) {
    for (int i = 0; i < hostSt.cap; i++) releaseHostOwned(&hostSt.ents[i], hostSt.complexGpu);
    // Changed only after the loop, because the entries just released were decoded in the previous
    // form and need its free routine.
    hostSt.complexGpu = complexGpu;
    if (numHosts > hostSt.cap) {
        // Both new blocks must exist before an old one is freed, so a failure leaves ents, names
        // and cap matching each other. Nothing is copied over, as the old entries have just been
        // released.
        auto *ents = static_cast<hostInfoEnt *>(
            std::calloc(static_cast<std::size_t>(numHosts), sizeof(hostInfoEnt)));
        auto *names =
            static_cast<char *>(std::calloc(static_cast<std::size_t>(numHosts), HOST_NAME_BLOCK));
        if (ents == nullptr || names == nullptr) {
            std::free(ents);
            std::free(names);
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
        std::free(hostSt.ents);
        std::free(hostSt.names);
        hostSt.ents = ents;
        hostSt.names = names;
        hostSt.cap = numHosts;
    }
    if (numHosts == 0)
        return true;
    const std::size_t hosts = static_cast<std::size_t>(numHosts);
    const std::size_t words = static_cast<std::size_t>(nIdx / 32 + 1);
    const std::size_t perIdx = hosts * static_cast<std::size_t>(nIdx);
    // allocLoadIdx takes its count as an int, so the products are computed in size_t and checked
    // first: 50000 hosts with 50000 indices make 2500000000, above INT_MAX, and are refused.
    if (perIdx > static_cast<std::size_t>(INT_MAX) ||
        hosts * words > static_cast<std::size_t>(INT_MAX))
        return false;
    // The threshold arrays are kept while they are large enough and may hold old values.
    // hostPerIndex overwrites all n slots of a host, since the thresholds travel at every version.
    if (static_cast<int>(perIdx) > hostSt.loadCount &&
        allocLoadIdx(&hostSt.sched, &hostSt.stop, &hostSt.loadCount, static_cast<int>(perIdx)) != 0)
        return false;
    // These arrays are replaced on each decode so that they start at zero. A peer below version 4
    // sends no figures, and those of the previous reply would otherwise show through.
    std::free(hostSt.figA);
    std::free(hostSt.figB);
    std::free(hostSt.busySched);
    std::free(hostSt.busyStop);
    // With no load indices perIdx is 0, and calloc may return null for a size of 0, which the
    // check below would take for a lack of memory.
    const std::size_t floats = perIdx > 0 ? perIdx : 1;
    hostSt.figA = static_cast<float *>(std::calloc(floats, sizeof(float)));
    hostSt.figB = static_cast<float *>(std::calloc(floats, sizeof(float)));
    hostSt.busySched = static_cast<int *>(std::calloc(hosts * words, sizeof(int)));
    hostSt.busyStop = static_cast<int *>(std::calloc(hosts * words, sizeof(int)));
    if (hostSt.figA == nullptr || hostSt.figB == nullptr || hostSt.busySched == nullptr ||
        hostSt.busyStop == nullptr)
        return false;
    // Runs to cap so that entries left from a larger reply are cleared too. Those beyond numHosts
    // get their name buffers but no per-index slices.
    for (int i = 0; i < hostSt.cap; i++) {
        hostInfoEnt &e = hostSt.ents[i];
        e = hostInfoEnt{};
        e.host = hostSt.names + static_cast<std::size_t>(i) * HOST_NAME_BLOCK;
        e.windows = e.host + HOST_NAME_BUF;
        if (i >= numHosts)
            continue;
        // Host i starts at float i * nIdx and at mark word i * words: with nIdx = 11, host 2
        // starts at float 22 and at word 2.
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(nIdx);
        e.numLoadIndices = nIdx;
        e.busySched = hostSt.busySched + static_cast<std::size_t>(i) * words;
        e.busyStop = hostSt.busyStop + static_cast<std::size_t>(i) * words;
        e.loadSched = hostSt.sched + at;
        e.loadStop = hostSt.stop + at;
        e.figureA = hostSt.figA + at;
        e.figureB = hostSt.figB + at;
    }
    return true;
}

}  // namespace

// The statements below follow the order of the wire, so a row cannot be moved without breaking the
// exchange with peers.
bool_t xdr_hostInfoEnt(XDR *xdrs, hostInfoEnt *ent, ZQVHeader *hdr, int *nIdx) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    const bool complexGpu = hdr != nullptr && (hdr->reserved0 & GPU_HDR_COMPLEX) != 0;
    if (xdrs->x_op == XDR_FREE) {
        releaseHostOwned(ent, complexGpu);
        return TRUE;
    }
    if (nIdx == nullptr || *nIdx < 0)
        return FALSE;
    const bool decode = xdrs->x_op == XDR_DECODE;
    const int v = codecVersion_(hdr);
    const int n = *nIdx;
    if (decode) {
        if (ent->host == nullptr || ent->windows == nullptr)
            return FALSE;
        ent->host[0] = '\0';
        ent->windows[0] = '\0';
        // Of the owned members only textFigure is freed here. The network array, affinity and
        // topology are overwritten without a free, so a reused entry must have been released
        // beforehand, as prepareHostStorage does.
        freeHostText(&ent->textFigure);
    }
    if (!hostNameBuffers(xdrs, ent))
        return FALSE;
    int *fixed[] = {&ent->maxUserJobs, &ent->maxJobs, &ent->figure1,
                    &ent->figure2,     &ent->figure3, &ent->figure4,
                    &ent->figure5,     &ent->figure6, &ent->migThreshold};
    for (int *value : fixed)
        if (!xdr_int(xdrs, value))
            return FALSE;
    if (!hostPerIndex(xdrs, ent, v, n))
        return FALSE;
    if (hostFieldTravels(xdrs, v, 4, true)) {
        if (!xdr_int(xdrs, &ent->figure7))
            return FALSE;
    } else {
        // Only a decoder below version 4 gets here, as an encoder always takes the branch above.
        // figure7x may later be copied from this value.
        ent->figure7 = 0;
    }
    if (hostFieldTravels(xdrs, v, 11, true))
        for (float &f : ent->floatFigure)
            if (!xdr_float(xdrs, &f))
                return hostEntFailed(" xdr_float");
    // Passing false makes the gate hold for encoders as well: a version 12 encoder leaves out
    // these two floats and the text.
    if (hostFieldTravels(xdrs, v, 13, false)) {
        if (!xdr_float(xdrs, &ent->exitRate) || !xdr_float(xdrs, &ent->floatFigure6))
            return hostEntFailed(" xdr_float");
        if (!xdr_var_string2(xdrs, &ent->textFigure))
            return hostEntFailed(" xdr_var_string");
    }
    if (hostFieldTravels(xdrs, v, 27, true)) {
        if (!hostNetworks(xdrs, ent, hdr))
            return FALSE;
    } else if (decode) {
        ent->numNetwork = 0;
        ent->networkInfoArray = nullptr;
    }
    if (hostFieldTravels(xdrs, v, 27, false)) {
        if (decode)
            ent->affinity = nullptr;
        if (!xdr_var_string2(xdrs, &ent->affinity))
            return hostEntFailed(" xdr_var_string");
        if (!hostTopology(xdrs, ent))
            return FALSE;
    } else if (decode) {
        ent->affinity = nullptr;
        ent->topology = nullptr;
    }
    if (hostFieldTravels(xdrs, v, 28, false)) {
        if (!xdr_int(xdrs, &ent->figure8) || !xdr_int(xdrs, &ent->figure9) ||
            !xdr_int(xdrs, &ent->figure10))
            return FALSE;
    } else if (decode) {
        ent->figure8 = ent->figure9 = ent->figure10 = 0;
    }
    if (hostFieldTravels(xdrs, v, 30, false)) {
        if (!xdr_int(xdrs, &ent->figure2x) || !xdr_int(xdrs, &ent->figure3x) ||
            !xdr_int(xdrs, &ent->figure4x) || !xdr_int(xdrs, &ent->figure5x) ||
            !xdr_int(xdrs, &ent->figure7x))
            return FALSE;
    } else if (decode) {
        // Below version 30 the peer sends only the plain figures, so the x members take their
        // values: a figure2 of 8 gives a figure2x of 8. figure7 must already be settled by the
        // version 4 row.
        ent->figure2x = ent->figure2;
        ent->figure3x = ent->figure3;
        ent->figure4x = ent->figure4;
        ent->figure5x = ent->figure5;
        ent->figure7x = ent->figure7;
    }
    // The mark has to precede the test: at version 34 the row travels only when its bit is set, so
    // without it the encoder would skip the data. The attributes below work the same way.
    if (!decode)
        codecMarkFlagField_(hdr, HOST_INFO_HDR_GPU);
    if (codecHasFlagField_(hdr, HOST_INFO_HDR_GPU)) {
        if (complexGpu) {
            if (!hostGpuComplex(xdrs, ent, hdr))
                return FALSE;
        } else if (!xdr_hostInfoEnt_gpuData(xdrs, ent, hdr)) {
            return hostEntFailed(" xdr_gpuHostData");
        }
    } else if (decode) {
        ent->gpuInfo = nullptr;
    }
    if (!decode)
        codecMarkFlagField_(hdr, HOST_INFO_HDR_ATTR);
    if (codecHasFlagField_(hdr, HOST_INFO_HDR_ATTR))
        return xdr_complex(xdrs, &ent->hostAttrInfo, hostAttrInfoInfo);
    if (decode)
        ent->hostAttrInfo = hostAttrInfo{};
    return TRUE;
}

bool_t xdr_hostInfoEntReply(XDR *xdrs, hostInfoEntReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // A reply that points into the codec's storage is cleared before that storage goes. A
        // reply with its own array keeps its members, but the codec's storage is released in
        // either case.
        if (reply->hosts == hostSt.ents) {
            reply->hosts = nullptr;
            reply->numHosts = 0;
        }
        releaseHostStorage();
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (!xdr_int(xdrs, &reply->numHosts) || !xdr_int(xdrs, &reply->statusWord) ||
        !xdr_int(xdrs, &reply->nIdx))
        return FALSE;
    if (reply->numHosts < 0 || reply->nIdx < 0)
        return FALSE;
    if (decode) {
        // Every host carries two floats per load index: both counts must fit
        // in what the stream still holds before anything is allocated.
        if (reply->numHosts > 0 &&
            (!codecCountOk_(xdrs, reply->nIdx, 8) ||
             !codecCountOk_(xdrs, reply->numHosts,
                            HOST_MIN_ENTRY_WIRE + 8u * static_cast<unsigned>(reply->nIdx))))
            return FALSE;
        // This must be the same test as in xdr_hostInfoEnt, since the form recorded in hostSt
        // decides how the GPU data read there is freed later.
        const bool complexGpu = hdr != nullptr && (hdr->reserved0 & GPU_HDR_COMPLEX) != 0;
        if (!prepareHostStorage(reply->numHosts, reply->nIdx, complexGpu))
            return FALSE;
        // Set before the entries are read, so after a failure the reply still points at codec
        // storage. What was decoded up to then is released by the next decode or by free mode.
        reply->hosts = hostSt.ents;
    } else if (reply->numHosts > 0 && reply->hosts == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < reply->numHosts; i++)
        if (!xdr_arrayElement(xdrs, &reply->hosts[i], hdr, hostEntElem, &reply->nIdx))
            return FALSE;
    if (hostFieldTravels(xdrs, codecVersion_(hdr), 5, true))
        return xdr_int(xdrs, &reply->replyFlags);
    reply->replyFlags = 0;
    return TRUE;
}

bool_t xdr_hostInfoGrpReply(XDR *xdrs, hostInfoGrpReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // This releases the codec's one shared host storage, so the hosts of any other decoded
        // host reply become invalid too.
        if (reply->hosts != nullptr)
            xdr_hostInfoEntReply(xdrs, reply->hosts, hdr);
        if (reply->groups != nullptr)
            xdr_groupInfoReply(xdrs, reply->groups, hdr);
        // Free mode of the host reply releases what the record points to but not the record, which
        // the decode branch allocated separately.
        std::free(reply->hosts);
        std::free(reply->groups);
        reply->hosts = nullptr;
        reply->groups = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Earlier pointers are overwritten without a free, so a reply passed for decoding must not
        // own records any more.
        reply->hosts = static_cast<hostInfoEntReply *>(std::calloc(1, sizeof(hostInfoEntReply)));
        reply->groups = static_cast<groupInfoReply *>(std::calloc(1, sizeof(groupInfoReply)));
        if (reply->hosts == nullptr || reply->groups == nullptr) {
            std::free(reply->hosts);
            std::free(reply->groups);
            reply->hosts = nullptr;
            reply->groups = nullptr;
            return FALSE;
        }
    }
    if (reply->hosts == nullptr || reply->groups == nullptr)
        return FALSE;
    // The groups are handled only after the hosts succeed. If either half fails while decoding,
    // both records stay attached and the caller still has to use free mode.
    return xdr_hostInfoEntReply(xdrs, reply->hosts, hdr) &&
           xdr_groupInfoReply(xdrs, reply->groups, hdr);
}
