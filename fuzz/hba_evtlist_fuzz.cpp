// Reading an HBA's event log as the event command does, against hostile
// answers: sequence numbers of any value, fetches that fail, and lists that
// claim any count and hold any bytes. No record may be taken from outside
// the batch asked for, no batch may ask for more than 32 records or another
// size than its count gives, and the reading ends after at most 2048
// batches (the whole 16-bit sequence space).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cli/CpMgmt/CmdPro/events/ITEvtLogRead.h"

namespace {

// The fuzzer's bytes as a stream; zeros once they run out.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    KX_EVT_LOG_INFO info;
    info.newestSeqNum = in.word();
    info.oldestSeqNum = in.word();
    info.clearSeqNum = info.shutdownSeqNum = info.bootSeqNum = 0;
    const U32 expected = evtLogEntryCount(info);
    if (expected == 0 || expected > kEvtLogSeqSpace)
        __builtin_trap();

    U32 batches = 0, askedTotal = 0;
    U32 askedNow = 0;
    const EvtLogReadResult result = readEventLog(
        info,
        [&](KX_EVT_LIST* list, U32 dataSize, U32 seqNum) -> int {
            ++batches;
            askedNow = list->count;
            if (askedNow == 0 || askedNow > kEvtLogBatch || dataSize != kxEvtListSize(askedNow) ||
                seqNum >= kEvtLogSeqSpace || batches > kEvtLogSeqSpace / kEvtLogBatch)
                __builtin_trap();
            askedTotal += askedNow;
            const uint8_t mode = in.byte();
            if (mode == 0xFF)
                return static_cast<int>(0x8000u | in.byte());
            // The answer: a claimed count and up to dataSize bytes of records.
            auto* bytes = reinterpret_cast<U8*>(list);
            const U32 claimed = in.word();
            std::memcpy(bytes, &claimed, sizeof(claimed));
            for (U32 i = 8; i < dataSize && in.at < in.size; ++i)
                bytes[i] = in.byte();
            return 0;
        },
        [&](const KX_EVT_DETAIL& event) {
            // Touch every byte the printer would read.
            volatile U32 sum = event.seqNum + event.timeStamp + event.code;
            for (char c : event.description)
                sum = sum + static_cast<U8>(c);
            (void)sum;
        });
    if (result.shown > askedTotal || askedTotal > expected)
        __builtin_trap();
    if (result.status == 0 && !result.empty && askedTotal != expected)
        __builtin_trap();
    return 0;
}
