// Runs of members that lie alike in two record types (same types, same
// distances from the run's first member, the padding between them
// included), copied as one block.  Each run is checked member by member
// where it is defined, so that a change of either layout stops the build.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

struct MemberRun {
    std::size_t to;    // offset of the run in the record written
    std::size_t from;  // offset of the run in the record read
    std::size_t size;
};

template <typename To, typename From>
[[gnu::always_inline]] inline void copyRun(To *to, const From *from, const MemberRun &run) {
    std::memcpy(reinterpret_cast<char *>(to) + run.to,
                reinterpret_cast<const char *>(from) + run.from, run.size);
}

// The run of To's members toFirst..toLast, read from From's fromFirst on.
#define MEMBER_RUN(To, toFirst, toLast, From, fromFirst)                      \
    MemberRun {                                                               \
        offsetof(To, toFirst), offsetof(From, fromFirst),                     \
            offsetof(To, toLast) + sizeof(To::toLast) - offsetof(To, toFirst) \
    }
// toMember of the run lies where fromMember does, with the same type.
#define MEMBER_RUN_ALIKE(run, To, toMember, From, fromMember)                                 \
    static_assert(offsetof(To, toMember) - run.to == offsetof(From, fromMember) - run.from && \
                      std::is_same_v<decltype(To::toMember), decltype(From::fromMember)>,     \
                  #toMember " lies as " #fromMember)
// The run ends with From's fromLast.
#define MEMBER_RUN_LAST(run, From, fromLast) \
    static_assert(run.from + run.size == offsetof(From, fromLast) + sizeof(From::fromLast))
