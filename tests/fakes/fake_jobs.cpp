// Sample jobs and the test master's classic job query answers.
#include "tests/fakes/fake_jobs.h"

#include "batchlib/client/id_lists.h"

namespace fakes {

std::int64_t SampleJob::jobId() const {
    std::int64_t id = 0;
    packJobId64(&id, jobNumber, arrayIndex);
    return id;
}

std::string encodeJobRecord(const SampleJob &, int, unsigned *) {
    return {};
}
std::string encodeJobHead(const std::vector<std::int64_t> &, const std::vector<std::string> &,
                          int) {
    return {};
}
std::vector<SampleJob> sampleCluster() {
    return {};
}
SampleJob syntheticJob(std::int64_t i) {
    SampleJob j;
    j.jobNumber = static_cast<int>(i + 1);
    return j;
}
bool jobMatches(const SampleJob &, const jobQueryReq &) {
    return false;
}
void installClassicQuery(FakeQhb &, std::vector<SampleJob>, ClassicQueryOptions) {}
bool decodeJobQueryRequest(const QhbSeen &, jobQueryReq *) {
    return false;
}
void freeDecodedJobQuery(jobQueryReq *) {}

struct StreamingJobMaster::Impl {};
StreamingJobMaster::StreamingJobMaster(std::int64_t, std::function<SampleJob(std::int64_t)>, int)
    : impl_(new Impl) {}
StreamingJobMaster::~StreamingJobMaster() {
    delete impl_;
}
int StreamingJobMaster::port() const {
    return 0;
}
bool StreamingJobMaster::ok() const {
    return false;
}
std::int64_t StreamingJobMaster::sent() const {
    return 0;
}

}  // namespace fakes
