// The reader's own storage and the thread's binding of it.
#include "batchlib/codec/job_decode_reader.h"

#include "baselib/runtime/block_pool.h"

constinit thread_local jobDecodeReader *codecBoundReader_ = nullptr;

jobDecodeReader::~jobDecodeReader() {
    poolFree(spareNames);
    spareNames = nullptr;
    spareSize = 0;
    if (codecBoundReader_ == this)
        codecBoundReader_ = nullptr;
}
