/*
 * Turns raw SMP response bytes into plain values for the callers. Each decoder first has framed
 * make a zero-filled copy of fixed size, then masks out the bits it wants and folds wider fields
 * together with bigEndian, so a short or null response decodes to zeros. functionResult looks at
 * the raw bytes instead, since in a zero-filled copy a missing result could not be told from a
 * zero the expander sent.
 */
#include "cli/CpMgmt/CmdPro/encl/SmpFrames.h"

#include <algorithm>
#include <cstring>

namespace smp {

namespace {

// A copy of the response in the frame's layout, zero past what was sent.
template <typename Frame>
Frame framed(const U8* response, size_t size) {
    Frame frame;
    std::memset(&frame, 0, sizeof(frame));
    if (response)
        std::memcpy(&frame, response, std::min(size, sizeof(frame)));
    return frame;
}

// The array reference takes exactly four bytes, so the narrowing cast loses nothing.
U32 counter(const U8 (&bytes)[4]) {
    return static_cast<U32>(bigEndian(bytes, 4));
}

}  // namespace

U64 bigEndian(const U8* data, size_t n) {
    U64 value = 0;
    // Bytes 0x12 0x34 give 0x12, then 0x1200 | 0x34 = 0x1234; bytes past the eighth are ignored.
    for (size_t i = 0; i < n && i < 8; ++i)
        value = value << 8 | data[i];
    return value;
}

GeneralInfo decodeReportGeneral(const U8* response, size_t size) {
    const auto frame = framed<_QJ_SMP_RESPONSE_REPORT_GENERAL_T>(response, size);
    GeneralInfo info;
    info.numberOfPhys = frame.numberOfPhys;
    info.enclosureLogicalId = bigEndian(frame.enclosureLogicalIdentifier, 8);
    info.zoningEnabled = frame.zoneBits & 0x01;
    info.zoningSupported = frame.zoneBits & 0x02;
    info.physicalPresenceAsserted = frame.zoneBits & 0x04;
    info.physicalPresenceSupported = frame.zoneBits & 0x08;
    info.zoneLocked = frame.zoneBits & 0x10;
    // The top two bits hold a code from 0 to 3: zoneBits 0xC1 gives 3 here and sets only
    // zoningEnabled above.
    info.numberOfZoneGroups = static_cast<U8>(frame.zoneBits >> 6);
    return info;
}

DiscoverInfo decodeDiscover(const U8* response, size_t size) {
    const auto frame = framed<_QJ_SMP_RESPONSE_DISCOVER_T>(response, size);
    DiscoverInfo info;
    info.attachedDeviceType = static_cast<U8>(frame.attachedDeviceType >> 4);
    info.attachedInitiators = frame.attachedInitiators;
    info.attachedTargets = frame.attachedTargets;
    info.attachedSasAddress = bigEndian(frame.attachedSasAddress, 8);
    info.attachedPhyId = frame.attachedPhyIdentifier;
    info.virtualPhy = frame.virtualPhy & 0x80;
    return info;
}

PhyErrorCounters decodePhyErrorLog(const U8* response, size_t size) {
    const auto frame = framed<_QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T>(response, size);
    PhyErrorCounters c;
    c.invalidDwordCount = counter(frame.invalidDwordCount);
    c.runningDisparityErrorCount = counter(frame.runningDisparityErrorCount);
    c.lossDwordSyncCount = counter(frame.lossOfDwordSynchronizationCount);
    c.phyResetProblemCount = counter(frame.phyResetProblemCount);
    return c;
}

U8 functionResult(const U8* response, size_t size) {
    return response && size > 2 ? response[2] : 0xFF;
}

}  // namespace smp
