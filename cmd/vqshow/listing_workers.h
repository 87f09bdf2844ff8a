// A long listing's records decoded and printed in worker processes: this
// process reads the reply's packets and hands them out in chunks, each
// worker (a fork of this process, so a copy of the query's state) decodes
// and prints its chunks into storage of its own, and this process writes the
// printed chunks on standard output in the reply's order.
//
// A worker's chunk counts only when its records printed nothing but their
// rows: a record whose step failed, logged a line or wrote on standard
// error, a row that did not fit, or a worker that ended or stopped
// answering, makes this process do that chunk again itself, as the plain
// loop would, and list the rest of the reply alone.
#pragma once

#include "baselib/xdr/header.h"

namespace qpath {

// What the listing does with one record packet, as fetchFieldPacket_ takes
// it: decode, filter and print.  1 printed, 0 passed over, -1 the fetch
// failed (zjqerrno set, the connection closed).  Printing goes to stdout.
using RecordStep = int (*)(void *ctx, int remaining, char *packet, const ZQVHeader &hdr, int *more);

// Reads the next record packet of the reply, as readFieldPacket_ does.
using PacketRead = int (*)(char **packet, ZQVHeader *hdr);

// Takes at once the packets the reads would give next without a wait,
// copied into `into` (room for maxBytes, all of which the copy may use):
// their bytes (0 for none, the reads then go on), *count the packets,
// *lastAt where the last starts.
using PacketRunRead = int (*)(char *into, int maxBytes, int *count, int *lastAt);
// A packet of such a run: its header's first words into *hdr, *body its
// body (hdr->length bytes, null for none); the count its read would give.
using RunPacketAt = int (*)(const char *at, ZQVHeader *hdr, const char **body);

// What a listing holds to print at its end (the JSON document) rather than
// printing it record by record: a worker writes what a chunk's records held
// on a file, and this process takes that text in the chunk's place.
struct HeldChunks {
    void (*begin)();             // a worker, before a chunk's records
    long long (*write)(int fd);  // after them: the bytes written at fd's offset, -1 on failure
    // Here, for each chunk in order; false when memory runs out.
    bool (*take)(int fd, long long offset, long long length);
};

struct RecordListing {
    RecordStep step;
    void *ctx;
    PacketRead read;
    const HeldChunks *held;  // null: the records print as they are listed
    // Both null: the packets are read one by one.
    PacketRunRead readRun = nullptr;
    RunPacketAt packetAt = nullptr;
};

// Gives back the held texts of the listings in workers once the document
// that holds them is printed.
void releaseHeldTexts();

// The workers for a reply with this many records to come: 0 (list alone)
// for a short reply or a process that may run on one processor only.
int listingWorkerCount(int recordsToCome);

// Lists the records still to come of the reply (read with listing.read)
// with `workers` workers (at least 1).  *printed grows by the records printed.
// 1 when the last record was listed (*more is then 0); 0 when the caller
// lists the rest with its own loop (*more is the count the last packet
// read gave, not 0); -1 when a fetch failed here (the caller reports it as
// after a failed fetch of its loop).
int listInWorkers(int workers, const RecordListing &listing, long *printed, int *more);

}  // namespace qpath
