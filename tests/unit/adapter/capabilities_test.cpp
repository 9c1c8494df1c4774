// Capability queries of the controller data object. Over a controller
// information record recorded from a tri-mode board: every answer against the
// byte and bit (or field) the firmware keeps it in, each bit on and off, and
// what each query answers when the record cannot be read. Against the
// simulated firmware: the allowed configuration changes and the personality,
// asked again at every question, the one held information read and its retry,
// and the built-in board's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

// A firmware status the transport passes up unchanged.
constexpr int kRefused = 4;

// Turns the fixture's text into bytes, two hex digits at a time, skipping empty lines and lines
// that start with '#'. A data line must hold bare digit pairs: the loop steps by two, so a
// separator would shift the pairs after it, and an odd last digit is dropped. A file that cannot
// be opened gives an empty vector, which the callers catch by comparing the size with
// KX_CTRL_INFO.
std::vector<U8> recordedInfo() {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/adapter/ctrl_info_tri_mode_16i.hex");
    std::vector<U8> bytes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            bytes.push_back(static_cast<U8>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The data object of a controller that is not there: it answers from the
// record it is given, and any read it sends fails with -1.
class Recorded : public AdapterDataOxu {
  public:
    // Leaves the held record empty, so a query has to try a read first and gets its failure.
    Recorded() : AdapterDataOxu(nullptr, nullptr) {}
    // Fills the held record in advance, so queries find it loaded and send no read. The bytes must
    // number at least sizeof(KX_CTRL_INFO), because memcpy takes that many without looking at the
    // vector's size; the tests assert the size before they come here. The record is a copy, so
    // later changes to the vector do not reach this object.
    explicit Recorded(const std::vector<U8>& info) : Recorded() {
        kxCtrlInfoPtr_ = std::make_unique<KX_CTRL_INFO>();
        std::memcpy(kxCtrlInfoPtr_.get(), info.data(), sizeof(KX_CTRL_INFO));
    }
};

void setBit(std::vector<U8>& record, unsigned byte, unsigned bit, bool on) {
    // Bit 0 is the least significant: bit 2 gives the mask 0x04. The cast is needed because the
    // shift and the complement work in a wider type than U8.
    const U8 mask = static_cast<U8>(1u << bit);
    // at() throws on an offset beyond the record, so a mistyped byte number in a table stops the
    // test instead of writing past the end.
    record.at(byte) = static_cast<U8>(on ? record.at(byte) | mask : record.at(byte) & ~mask);
}

// The parameter is unsigned and 64 bits wide. A U32 holding a failed status of -1 prints as
// 4294967295, but a plain negative int would be widened to a far larger number, so callers cast a
// status first or use std::to_string on it.
std::string s(unsigned long long v) {
    return std::to_string(v);
}

// Two different presets of an output, to tell an untouched output from one
// that was written.
template <typename Out>
Out preset(int which) {
    // The cast keeps the low bytes, so a U8 gets 0xA5 or 0x5A and a U32 the whole pattern. The two
    // values stay different at any of these widths.
    return static_cast<Out>(which == 0 ? 0xA5A5A5A5u : 0x5A5A5A5Au);
}
template <>
bool preset<bool>(int which) {
    // Both general patterns would turn into true as a bool and could no longer be told apart,
    // hence false and true here.
    return which != 0;
}

// One query and its answers: with the bit set, with it clear, and when the
// controller information cannot be read.
struct Query {
    // Works on the base class, so the same query can be put to a recorded object or to any other
    // adapter.
    std::function<std::string(AdapterData&)> ask;
    const char* on;
    const char* off;
    const char* unreadable;
};

// Status and one output: "status:value", the value "untouched" when the
// query left the output as it was.
template <typename Out>
std::string statusAndOutput(const std::function<int(Out*)>& call) {
    // One preset is not enough: a bool that starts as false and is answered with false looks the
    // same as one never written. Starting once from each preset settles it, since a written answer
    // cannot match both.
    Out first = preset<Out>(0);
    Out second = preset<Out>(1);
    // The query runs twice, which counts double wherever a test counts requests. The status
    // reported is that of the first call.
    const int status = call(&first);
    call(&second);
    // Untouched means that both outputs still hold their own presets. In all other cases the first
    // output is shown.
    if (first == preset<Out>(0) && second == preset<Out>(1))
        return std::to_string(status) + ":untouched";
    return std::to_string(status) + ":" + s(static_cast<U32>(first));
}

// The output type is deduced from the member pointer, so bool, U8 and wider outputs share this
// wrapper. The three answers fit a single-bit query on a Recorded object; tests of wider fields
// take just the ask function and bring their own expectation.
template <typename Out>
Query withStatus(int (AdapterData::*op)(Out*)) {
    // The member pointer is captured by value because the returned query is used after this call
    // has ended.
    return {[op](AdapterData& a) {
                return statusAndOutput<Out>([&](Out* out) { return (a.*op)(out); });
            },
            "0:1", "0:0", "-1:untouched"};
}

// A query that returns a plain bool has no status with which to report a failed load. It answers
// yes or no all the same, and failedLoad says which of the two it must be.
Query plain(bool (AdapterData::*op)(), bool failedLoad) {
    return {[op](AdapterData& a) { return std::string((a.*op)() ? "1" : "0"); }, "1", "0",
            failedLoad ? "1" : "0"};
}

// One row of the table: the bit that decides the answer, and the query to ask with that bit set,
// then clear, and once without any record.
struct BitCase {
    const char* name;
    unsigned byte;
    unsigned bit;
    Query query;
    // Other bits the answer also reads; cleared in both runs.
    std::vector<std::pair<unsigned, unsigned>> alsoReads = {};
    // Replaces the query's answer for the set bit alone; the answers for the clear bit and the
    // unreadable record still come from the query.
    const char* onAnswer = nullptr;  // null: the query's own
};

using AD = AdapterData;

// Every single-bit capability query, with its source byte and bit.
std::vector<BitCase> bitCases() {
    // Offsets count bytes from the start of KX_CTRL_INFO. isCtrlASD and isPRL11Supported say yes
    // on either of two bits, so each has two rows that name the other bit in alsoReads; left set
    // in the recording, it would keep the answer at 1 after the tested bit is cleared. The second
    // argument of plain is true for queries such as isNCQSupported that answer yes when the record
    // cannot be read.
    return {
        {"getRevertibleHotSparesState", 1505, 2, withStatus(&AD::getRevertibleHotSparesState)},
        {"getSupportPSMaxWithCache", 1509, 5, withStatus(&AD::getSupportPSMaxWithCache)},
        {"isAlarmPresent", 1456, 1, withStatus(&AD::isAlarmPresent)},
        {"isAllowHDDSSDMix", 1520, 6, withStatus(&AD::isAllowHDDSSDMix)},
        {"isAllowMixInLd", 1520, 3, withStatus(&AD::isAllowMixInLd)},
        {"isAllowSSDMixInLd", 1520, 5, withStatus(&AD::isAllowSSDMixInLd)},
        {"isBBMSupported", 1509, 1, withStatus(&AD::isBBMSupported)},
        {"isBlockSSDWriteCacheChange", 1956, 6, withStatus(&AD::isBlockSSDWriteCacheChange)},
        {"isBreakMirrorSupported", 1509, 6, withStatus(&AD::isBreakMirrorSupported)},
        {"isCacheFlushWVSupported", 2027, 3, withStatus(&AD::isCacheFlushWVSupported)},
        {"isCbsupported", 2026, 1, withStatus(&AD::isCbsupported)},
        {"isClearSnapDumpSupported", 2121, 6, plain(&AD::isClearSnapDumpSupported, false)},
        {"isCpldSupported", 2026, 5, withStatus(&AD::isCpldSupported)},
        {"isCtrlASD ssm", 1457, 4, plain(&AD::isCtrlASD, false), {{1510, 2}}},
        {"isCtrlASD write back", 1510, 2, plain(&AD::isCtrlASD, false), {{1457, 4}}},
        {"isCtrlGavroQuintora", 1457, 4, plain(&AD::isCtrlGavroQuintora, false)},
        {"isCtrlInCertProvMode", 2381, 1, plain(&AD::isCtrlInCertProvMode, true)},
        {"isCtrlInSafeModeBoot", 1529, 2, plain(&AD::isCtrlInSafeModeBoot, true)},
        {"isCtrlSupportPDPendingDefectCount", 2126, 5,
         plain(&AD::isCtrlSupportPDPendingDefectCount, true)},
        {"isCurSpeedAndClkModeNVMeSupported", 2123, 1,
         plain(&AD::isCurSpeedAndClkModeNVMeSupported, false)},
        {"isCurSpeedSASSupported", 2123, 0, plain(&AD::isCurSpeedSASSupported, false)},
        {"isDeqLogSupported", 2025, 0, withStatus(&AD::isDeqLogSupported)},
        {"isDiscardcacheSupported", 2026, 3, withStatus(&AD::isDiscardcacheSupported)},
        {"isDiskCachesupported", 2026, 6, plain(&AD::isDiskCachesupported, false)},
        {"isDskCachePlChnglb", 1508, 4, withStatus(&AD::isDskCachePlChnglb)},
        {"isEmulatedDrivesSupported", 1958, 1, withStatus(&AD::isEmulatedDrivesSupported)},
        {"isEnclEnumSupported", 1506, 5, withStatus(&AD::isEnclEnumSupported)},
        {"isEnclPartnerDevIdSupported", 1507, 0, withStatus(&AD::isEnclPartnerDevIdSupported)},
        {"isEncryptedMfcSupported", 2044, 3, plain(&AD::isEncryptedMfcSupported, false)},
        {"isEnhancedRaid1Esupported", 1958, 4, withStatus(&AD::isEnhancedRaid1Esupported)},
        {"isExpanderPresent", 1456, 7, withStatus(&AD::isExpanderPresent)},
        {"isExtMfgVPDFlashSupported", 2120, 5, plain(&AD::isExtMfgVPDFlashSupported, false)},
        {"isFactoryRepurposeSupported", 2127, 7, withStatus(&AD::isFactoryRepurposeSupported)},
        {"isfailPdOnSmartErrorSupported", 1956, 0, withStatus(&AD::isfailPdOnSmartErrorSupported)},
        {"isForceEmulationSupported", 2025, 2, withStatus(&AD::isForceEmulationSupported)},
        {"isForeignImportSupported", 1505, 3, plain(&AD::isForeignImportSupported, false)},
        {"isGen2Card", 1507, 3, withStatus(&AD::isGen2Card)},
        {"isHOQRebuildsupported", 2025, 3, plain(&AD::isHOQRebuildsupported, false)},
        {"isImageUploadSupported", 2044, 4, plain(&AD::isImageUploadSupported, false)},
        {"isJBODSupported", 1957, 3, withStatus(&AD::isJBODSupported)},
        {"isLargeIOSupported", 2027, 6, withStatus(&AD::isLargeIOSupported)},
        {"isLargeQDSupported", 2027, 4, withStatus(&AD::isLargeQDSupported)},
        {"isLDHideSupported", 1510, 5, plain(&AD::isLDHideSupported, false)},
        {"isLdRbldErrCounterSupported", 1511, 2, withStatus(&AD::isLdRbldErrCounterSupported)},
        {"isMaintenanceModeSupported", 1959, 5, withStatus(&AD::isMaintenanceModeSupported)},
        {"isManualSSCAssociation", 1510, 0, withStatus(&AD::isManualSSCAssociation)},
        {"isMemoryPresent", 1456, 4, withStatus(&AD::isMemoryPresent)},
        {"isNCQSupported", 1517, 6, plain(&AD::isNCQSupported, true)},
        {"isNewFrnCfgAPISupported", 1506, 4, withStatus(&AD::isNewFrnCfgAPISupported)},
        {"isNvmeErrorDeviceConnectorIndexSupported", 2124, 6,
         plain(&AD::isNvmeErrorDeviceConnectorIndexSupported, false)},
        {"isNVMeRepairSupported", 2123, 5, plain(&AD::isNVMeRepairSupported, false)},
        {"isNvmeWidthsSupported", 2123, 2, plain(&AD::isNvmeWidthsSupported, false)},
        {"isOCEwithNoDriveAdditionSupported", 1507, 4,
         withStatus(&AD::isOCEwithNoDriveAdditionSupported)},
        {"isOnDemandSnapDumpSupported", 2121, 5, plain(&AD::isOnDemandSnapDumpSupported, false)},
        {"isParallelPDFwUpdateSupported", 1518, 1,
         plain(&AD::isParallelPDFwUpdateSupported, false)},
        {"isPCIESupported", 2120, 4, withStatus(&AD::isPCIESupported)},
        {"isPDPhysicalLinkSpeedSupported", 1518, 7,
         withStatus(&AD::isPDPhysicalLinkSpeedSupported)},
        {"isPDPowerOffSupported", 1519, 1, withStatus(&AD::isPDPowerOffSupported)},
        {"isPDTempSupported", 1517, 3, withStatus(&AD::isPDTempSupported)},
        {"isPISupported", 1956, 0, withStatus(&AD::isPISupported)},
        {"isPlatformSecSupported", 2123, 6, plain(&AD::isPlatformSecSupported, false)},
        {"isPointInTimeProgressSupported", 1958, 5,
         plain(&AD::isPointInTimeProgressSupported, false)},
        {"isPowerStateSupported", 1517, 0, withStatus(&AD::isPowerStateSupported)},
        {"isPredFailDATimeSupported", 2124, 1, plain(&AD::isPredFailDATimeSupported, false)},
        {"isPRL11Supported RLQ0", 1501, 2, withStatus(&AD::isPRL11Supported), {{1501, 3}}},
        {"isPRL11Supported 1E0 RLQ0", 1501, 3, withStatus(&AD::isPRL11Supported), {{1501, 2}}},
        {"isPsSupportedOnVDs", 1509, 4, withStatus(&AD::isPsSupportedOnVDs)},
        {"isReportDelayOcrRangeSupported", 2127, 0,
         plain(&AD::isReportDelayOcrRangeSupported, false)},
        {"isSanitizeExtSupported", 1518, 6, withStatus(&AD::isSanitizeExtSupported)},
        {"IsSanitizeSupported", 1518, 3, withStatus(&AD::IsSanitizeSupported)},
        {"isSelfDiagnosticsSupported", 1505, 4, plain(&AD::isSelfDiagnosticsSupported, false)},
        {"isSnapDumpPTBToggleSupported", 2124, 0, plain(&AD::isSnapDumpPTBToggleSupported, false)},
        {"isSnapDumpSupported", 2121, 0, plain(&AD::isSnapDumpSupported, false)},
        {"isSpinUprequiredForCfg", 1517, 1, withStatus(&AD::isSpinUprequiredForCfg)},
        // Spanned sliced layouts are never offered: a set bit answers no too.
        {"isSRL03Supported", 1501, 0, withStatus(&AD::isSRL03Supported), {}, "0:0"},
        {"isSSCPolicyWB", 1529, 1, withStatus(&AD::isSSCPolicyWB)},
        {"isSSCSupportRaid1", 1501, 5, withStatus(&AD::isSSCSupportRaid1)},
        {"isSSCSupportRaid1E", 1501, 7, withStatus(&AD::isSSCSupportRaid1E)},
        {"isSSCSupportRaid5", 1501, 6, withStatus(&AD::isSSCSupportRaid5)},
        {"isSSCWriteBackEnabled", 1509, 7, withStatus(&AD::isSSCWriteBackEnabled)},
        {"isSSDWearGaugeSupported", 1518, 4, withStatus(&AD::isSSDWearGaugeSupported)},
        {"isSupportAllowedOpsforDrvRemoval", 2025, 4,
         withStatus(&AD::isSupportAllowedOpsforDrvRemoval)},
        {"isSupportDegradedMedia", 1518, 0, plain(&AD::isSupportDegradedMedia, true)},
        {"isSupportDisableAutoSelectBootDrive", 2127, 6,
         plain(&AD::isSupportDisableAutoSelectBootDrive, false)},
        // The load status itself when the record cannot be read.
        {"isSupportDisableSESMonitoring",
         2026,
         0,
         {[](AdapterData& a) { return s(a.isSupportDisableSESMonitoring()); }, "1", "0",
          "4294967295"}},
        {"isSupportEmergencySpares", 1957, 0, withStatus(&AD::isSupportEmergencySpares)},
        {"isSupportEmulatedDrives", 1958, 1, withStatus(&AD::isSupportEmulatedDrives)},
        {"isSupportEnclExt", 1959, 4, plain(&AD::isSupportEnclExt, false)},
        {"isSupportExtLDAllowedOps", 1511, 1, plain(&AD::isSupportExtLDAllowedOps, false)},
        {"isSupportLimitMaxRateSATA", 1517, 7, plain(&AD::isSupportLimitMaxRateSATA, true)},
        {"isSupportNVCacheErase", 2025, 1, plain(&AD::isSupportNVCacheErase, true)},
        {"isSupportNVMeThermalPollInterval", 2127, 3,
         plain(&AD::isSupportNVMeThermalPollInterval, true)},
        {"isSupportRaid5", 1500, 2, withStatus(&AD::isSupportRaid5)},
        {"isSupportRaid6", 1500, 4, withStatus(&AD::isSupportRaid6)},
        {"isSupportRealTimeScheduler", 1957, 7, plain(&AD::isSupportRealTimeScheduler, false)},
        {"isSupportThermalPollInterval", 2024, 2, plain(&AD::isSupportThermalPollInterval, true)},
        {"isSuspendResumeBGOpsSupported",
         1956,
         7,
         {[](AdapterData& a) {
              // This query takes its output by reference, so its member pointer does not fit
              // withStatus and the call is wrapped by hand with the same three answers.
              return statusAndOutput<bool>(
                  [&](bool* out) { return a.isSuspendResumeBGOpsSupported(*out); });
          },
          "0:1", "0:0", "-1:untouched"}},
        {"isTargetIdReuseSupported", 2126, 0, plain(&AD::isTargetIdReuseSupported, false)},
        {"isUnmapVDSupported", 1510, 4, withStatus(&AD::isUnmapVDSupported)},
        {"isupgradableCPLD", 1457, 6, withStatus(&AD::isupgradableCPLD)},
        {"isWCESupported", 1517, 5, plain(&AD::isWCESupported, true)},
        {"isZephrunEnabled", 1509, 2, withStatus(&AD::isZephrunEnabled)},
    };
}

// Queries of two outputs: "status:first,second", "untouched" when neither
// output was written.
std::string twoOutputs(const std::function<int(U8*, U8*)>& call) {
    // Both outputs start from the same preset and the query runs once. A genuine answer of 165,165
    // would therefore pass for untouched, so expected values must avoid that pair. If just one
    // output is written, the other shows as 165.
    U8 a = 0xA5, b = 0xA5;
    const int status = call(&a, &b);
    if (a == 0xA5 && b == 0xA5)
        return std::to_string(status) + ":untouched";
    return std::to_string(status) + ":" + s(a) + "," + s(b);
}

}  // namespace

TEST(AdapterCapabilities, EachBitAnswersOnItsOwnByteAndBit) {
    const std::vector<U8> recorded = recordedInfo();
    // Must stop the test here: a shorter recording would let the Recorded constructor read past
    // the end of the vector.
    ASSERT_EQ(recorded.size(), sizeof(KX_CTRL_INFO));
    for (const BitCase& c : bitCases()) {
        // Every row starts from the recording again, so bits changed for one query cannot leak
        // into the next.
        std::vector<U8> record = recorded;
        // Cleared before the tested bit is set, and left clear for both questions, so that the
        // tested bit alone decides.
        for (const auto& other : c.alsoReads)
            setBit(record, other.first, other.second, false);
        setBit(record, c.byte, c.bit, true);
        // The object keeps its own copy of the record, so the cleared bit below needs a second
        // object to be seen.
        Recorded withBit(record);
        EXPECT_EQ(c.query.ask(withBit), c.onAnswer ? c.onAnswer : c.query.on) << c.name;
        setBit(record, c.byte, c.bit, false);
        Recorded withoutBit(record);
        EXPECT_EQ(c.query.ask(withoutBit), c.query.off) << c.name;
    }
}

TEST(AdapterCapabilities, UnreadableInformationGivesEachQuerysFailedLoadAnswer) {
    for (const BitCase& c : bitCases()) {
        // A new object for each query, so no answer can rest on something an earlier query left
        // behind.
        Recorded unreadable;
        EXPECT_EQ(c.query.ask(unreadable), c.query.unreadable) << c.name;
    }
    Recorded unreadable;
    // Binds the object to a member pointer with two U8 outputs, so the checks below differ only in
    // the query.
    const auto two = [&](int (AdapterData::*op)(U8*, U8*)) {
        return twoOutputs([&](U8* a, U8* b) { return (unreadable.*op)(a, b); });
    };
    EXPECT_EQ(two(&AD::istempSensorCtrlSpt), "-1:untouched");
    EXPECT_EQ(two(&AD::istempSensorRocSpt), "-1:untouched");
    EXPECT_EQ(two(&AD::getReportDelayOcrRangeforSD), "-1:untouched");
    // Entry 0 exists in the table, so the -1 comes from the failed read and not from the index
    // check.
    EXPECT_EQ(twoOutputs([&](U8* a, U8* b) { return unreadable.getPerfTunerValue(0, a, b); }),
              "-1:untouched");
    // A braced list in a range-for needs elements of one type, so these queries, which share an
    // output type, are kept apart from the two in the next loop.
    for (auto op :
         {&AD::getMaintenanceMode, &AD::getNumVFsEnabled, &AD::getPerfMode,
          &AD::getProfileMgmtSupport, &AD::getsupportPersonalityChange, &AD::isSSCSupported})
        EXPECT_EQ(withStatus(op).ask(unreadable), "-1:untouched");
    for (auto op : {&AD::getddfSize, &AD::getEccBucketCount})
        EXPECT_EQ(withStatus(op).ask(unreadable), "-1:untouched");
    // A plain bool again: the failed load counts as no.
    EXPECT_FALSE(unreadable.isTransportReadySupported());
    // The layout of the configuration is never chosen for want of an answer.
    EXPECT_FALSE(unreadable.isSupportKxArrayExt());
    // Nothing is read for slicing with spanning.
    EXPECT_EQ(withStatus(&AD::isSlicingSupportedWithSpanning).ask(unreadable), "0:1");
}

TEST(AdapterCapabilities, FieldsAnswerAsStored) {
    using Writes = std::vector<std::pair<unsigned, std::vector<U8>>>;
    // The writes are laid over a copy of the recording, each as a start offset and the bytes to
    // put there, before the question is asked.
    struct Case {
        const char* name;
        Writes writes;
        std::function<std::string(AdapterData&)> ask;
        const char* expected;
    };
    // Takes only the question from withStatus; its ready-made answers 0:1 and 0:0 do not fit
    // fields with more than two values.
    const auto one = [](auto op) { return withStatus(op).ask; };
    const auto two = [](int (AdapterData::*op)(U8*, U8*)) {
        return [op](AdapterData& a) {
            return twoOutputs([&](U8* x, U8* y) { return (a.*op)(x, y); });
        };
    };
    // Returns a question for one table entry, with the index captured by value so that it outlives
    // this call.
    const auto tuner = [](U8 index) {
        return [index](AdapterData& a) {
            return twoOutputs([&](U8* x, U8* y) { return a.getPerfTunerValue(index, x, y); });
        };
    };
    const auto arrayExt = [](AdapterData& a) { return s(a.isSupportKxArrayExt()); };
    const auto transport = [](AdapterData& a) { return s(a.isTransportReadySupported()); };
    // Eight different bytes make four pairs from offset 1584. Entry 2 starts at 1584 + 2 × 2 and
    // reads 0x0E and 0x0F, expected as 14,15. Entry 4 would start after the last pair and must be
    // refused.
    const std::vector<U8> tuners = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
    // Two-byte fields are little-endian: 0x34, 0x12 is 0x1234, or 4660. The maintenance mode is
    // bits 3 and 4 of its byte, so 0x18 gives 3, while 0xE7 sets all the other bits and must give
    // 0. The performance mode is the two low bits, so 0xFE gives 2. The SSD cache size 0x00, 0x01
    // is 256, which must count as present although its low byte is zero.
    const Case cases[] = {
        {"ddf size", {{1926, {0x34, 0x12}}}, one(&AD::getddfSize), "0:4660"},
        {"ecc buckets", {{1524, {0x02, 0x01}}}, one(&AD::getEccBucketCount), "0:258"},
        {"maintenance mode 3", {{1529, {0x18}}}, one(&AD::getMaintenanceMode), "0:3"},
        {"maintenance mode 1", {{1529, {0x08}}}, one(&AD::getMaintenanceMode), "0:1"},
        {"maintenance mode beside its neighbours",
         {{1529, {0xE7}}},
         one(&AD::getMaintenanceMode),
         "0:0"},
        {"virtual functions", {{2021, {7}}}, one(&AD::getNumVFsEnabled), "0:7"},
        {"performance mode", {{1583, {0xFE}}}, one(&AD::getPerfMode), "0:2"},
        {"profile change", {{2120, {0x04}}}, one(&AD::getProfileMgmtSupport), "0:2"},
        {"profile change beside its neighbours",
         {{2120, {0xF9}}},
         one(&AD::getProfileMgmtSupport),
         "0:0"},
        {"personality change", {{2024, {0xFE}}}, one(&AD::getsupportPersonalityChange), "0:2"},
        {"SSD cache size in the high byte",
         {{1936, {0x00, 0x01}}},
         one(&AD::isSSCSupported),
         "0:1"},
        {"no SSD cache", {{1936, {0x00, 0x00}}}, one(&AD::isSSCSupported), "0:0"},
        {"transportable drives", {{1998, {1}}}, transport, "1"},
        {"no transportable drives", {{1998, {0}}}, transport, "0"},
        {"shutdown delay range",
         {{2482, {5, 30}}},
         two(&AD::getReportDelayOcrRangeforSD),
         "0:5,30"},
        {"controller sensor",
         {{1457, {0x08}}, {1994, {48}}},
         two(&AD::istempSensorCtrlSpt),
         "0:1,48"},
        {"controller temperature without its sensor",
         {{1457, {0xF7}}, {1994, {48}}},
         two(&AD::istempSensorCtrlSpt),
         "0:0,48"},
        {"ROC sensor", {{1457, {0x04}}, {1993, {52}}}, two(&AD::istempSensorRocSpt), "0:1,52"},
        {"ROC temperature without its sensor",
         {{1457, {0xFB}}, {1993, {52}}},
         two(&AD::istempSensorRocSpt),
         "0:0,52"},
        {"tuner entry 0", {{1584, tuners}}, tuner(0), "0:10,11"},
        {"tuner entry 2", {{1584, tuners}}, tuner(2), "0:14,15"},
        {"tuner entry 3", {{1584, tuners}}, tuner(3), "0:16,17"},
        {"tuner entry past the table", {{1584, tuners}}, tuner(4), "-1:untouched"},
        {"tuner entry far past the table", {{1584, tuners}}, tuner(255), "-1:untouched"},
        {"extended arrays", {{2044, {0x01}}, {2120, {0x01}}}, arrayExt, "1"},
        {"extended information alone", {{2044, {0x01}}, {2120, {0x00}}}, arrayExt, "0"},
        {"extended configuration alone", {{2044, {0x00}}, {2120, {0x01}}}, arrayExt, "0"},
    };
    const std::vector<U8> recorded = recordedInfo();
    ASSERT_EQ(recorded.size(), sizeof(KX_CTRL_INFO));
    for (const Case& c : cases) {
        std::vector<U8> record = recorded;
        // std::copy does not check the end of the record, so offset plus length has to stay within
        // KX_CTRL_INFO.
        for (const auto& w : c.writes)
            std::copy(w.second.begin(), w.second.end(), record.begin() + w.first);
        Recorded adapter(record);
        EXPECT_EQ(c.ask(adapter), c.expected) << c.name;
    }
}

namespace {

// Replaces the scenario's whole fault list; an empty array means that nothing is refused.
Json withFaults(Json scenario, Json faults) {
    scenario["faults"] = std::move(faults);
    return scenario;
}

// With call left at 0 the rule has no "call" key and refuses the opcode at every request. Any
// other number refuses just that one, counted from 1.
Json failOn(U32 opcode, int call = 0) {
    Json rule = {{"opcode", opcode}, {"status", kRefused}};
    if (call != 0)
        rule["call"] = call;
    return rule;
}

// adapterOperations.supportAllowedOps: the firmware validates configuration
// changes.
constexpr const char* kValidates = "0x00400000";
// adapterOperations3.supportPersonalityChange = 1.
constexpr const char* kPersonalityChange = "0x00000001";

// Gives single digits that can be joined into one expected line.
std::string b(bool v) {
    return v ? "1" : "0";
}

}  // namespace

TEST(AdapterCapabilities, AllowedChangesFollowTheFirmwaresValidation) {
    // The expected text holds the add answer, the clear answer and the EPD answer in that order,
    // the first two with their status. isMakeEPDAllowed has no status and shows a bare digit.
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        const char* expected;  // add, clear (status:answer), make EPD
        // Each status query asks twice (see statusAndOutput): 5 questions
        // when the firmware validates, one request while the answer holds.
        size_t allowedOpsReads;
    };
    // Without validation the add and clear answers are yes and no request is sent. An unreadable
    // allowed-operations record makes add and clear pass up status 4 and EPD answer 0, and all
    // five questions send a request. Unreadable controller information also gives status 4, but
    // there EPD answers 1 and the allowed operations are not requested at all.
    const Case cases[] = {
        {"no validation: everything but EPDs",
         {{"capabilities", Json::object()}},
         Json::array(),
         "0:1 0:1 0",
         0},
        {"validation, adding and making EPDs (record 9)",
         {{"capabilities", {{"adapterOperations", kValidates}}},
          {"allowedOps", {{"addConfig", true}, {"clearConfig", false}, {"makeEPD", true}}}},
         Json::array(),
         "0:1 0:0 1",
         1},
        {"validation, the controller's own answer",
         {{"capabilities", {{"adapterOperations", kValidates}}}},
         Json::array(),
         "0:1 0:1 0",
         1},
        {"validation, nothing allowed now",
         {{"capabilities", {{"adapterOperations", kValidates}}},
          {"allowedOps", {{"addConfig", false}, {"clearConfig", false}}}},
         Json::array(),
         "0:0 0:0 0",
         1},
        {"allowed operations unreadable",
         {{"capabilities", {{"adapterOperations", kValidates}}}},
         Json::array({failOn(KX_DCMD_CFG_GET_ALLOWED_OPS)}),
         "4:untouched 4:untouched 0",
         5},
        {"controller information unreadable",
         {{"capabilities", {{"adapterOperations", kValidates}}}},
         Json::array({failOn(KX_DCMD_CTRL_GET_INFO)}),
         "4:untouched 4:untouched 1",
         0},
    };
    for (const Case& c : cases) {
        // A simulator of its own for each case keeps the request counts separate.
        SimHost host(withFaults(oneController(c.patch), c.faults));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            Adapter& a = *adapter;
            // Add, clear and EPD are asked in separate statements, so their order is fixed;
            // together they make 2 + 2 + 1 questions.
            const std::string add =
                statusAndOutput<bool>([&](bool* v) { return a.isAddConfigAllowed(v); });
            const std::string clear =
                statusAndOutput<bool>([&](bool* v) { return a.isClearConfigAllowed(v); });
            return add + " " + clear + " " + b(a.isMakeEPDAllowed());
        });
        EXPECT_EQ(out, c.expected) << c.name;
        // Asked at every question, and only when the firmware validates; a
        // refusal is asked again each time.
        EXPECT_EQ(host.dcmds(KX_DCMD_CFG_GET_ALLOWED_OPS).size(), c.allowedOpsReads) << c.name;
    }
}

TEST(AdapterCapabilities, PersonalityIsAskedAtEveryQuestion) {
    // Two questions asked twice make four. An answer that was read serves all four, so one request
    // is expected; a refusal is not kept, so four are.
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        const char* expected;  // SDS, JBOD, twice each
        const char* status;    // of the personality reads
        size_t reads;          // sent: a refused read is sent again
    };
    const Json change = {{"adapterOperations3", kPersonalityChange}};
    // The two failing cases name SDS and JBOD as current and still expect 0 throughout: a
    // personality that cannot be read counts as neither. Status 2 is the simulator's answer to a
    // request it does not know, status 4 the injected refusal.
    const Case cases[] = {
        {"running as SDS",
         {{"capabilities", change}, {"personality", {{"current", {"SDS"}}}}},
         Json::array(),
         "1 0 1 0",
         "0",
         1},
        {"RAID with JBOD",
         {{"capabilities", change}, {"personality", {{"current", {"RAID", "JBOD"}}}}},
         Json::array(),
         "0 1 0 1",
         "0",
         1},
        {"a RAID controller by default", {{"capabilities", change}}, Json::array(), "0 0 0 0", "0", 1},
        // A firmware without personalities does not know the request.
        {"no personality change",
         {{"personality", {{"current", {"SDS", "JBOD"}}}}},
         Json::array(),
         "0 0 0 0",
         "2",
         4},
        {"personality unreadable",
         {{"capabilities", change}, {"personality", {{"current", {"SDS", "JBOD"}}}}},
         Json::array({failOn(KX_DCMD_CTRL_PERSONALITY_GET)}),
         "0 0 0 0",
         "4",
         4},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(c.patch), c.faults));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            std::string text;
            // The second round shows whether an answer or a failure from the first one changes
            // what is said later.
            for (int i = 0; i < 2; ++i)
                text += std::string(i ? " " : "") + b(adapter->isSDSsupported()) + " " +
                        b(adapter->isJBODPersonalitysupported());
            return text;
        });
        EXPECT_EQ(out, c.expected) << c.name;
        const auto reads = host.dcmds(KX_DCMD_CTRL_PERSONALITY_GET);
        // Asserted before the loop below, which would pass without checking anything if no request
        // had been sent.
        ASSERT_EQ(reads.size(), c.reads) << c.name;
        // The line ends with the length, 24 bytes, and the status, so the loop also checks that
        // each repeated request is refused in the same way.
        for (const std::string& r : reads)
            EXPECT_EQ(r, "0x011C0100/00/24/" + std::string(c.status)) << c.name;
    }
}

TEST(AdapterCapabilities, InformationIsReadOnceAndAFailedReadIsTriedAgain) {
    // NCQ clear, foreign import set, the alarm present.
    const Json patch = {{"capabilities",
                         {{"pdOperations", "0x00000000"},
                          {"adapterOperations", "0x00000800"},
                          {"hwPresent", "0x00000002"}}}};
    // Exactly the first three reads are refused, one for each question of the first round, so the
    // fourth request is the first to succeed.
    SimHost host(withFaults(oneController(patch),
                            {failOn(KX_DCMD_CTRL_GET_INFO, 1), failOn(KX_DCMD_CTRL_GET_INFO, 2),
                             failOn(KX_DCMD_CTRL_GET_INFO, 3)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        Adapter& a = *adapter;
        // All three questions meet a refused read, whichever is evaluated first. The last one
        // returns the load status itself, here the firmware's 4.
        std::string text = b(a.isNCQSupported()) + " " + b(a.isForeignImportSupported()) + " " +
                           s(a.isSupportDisableSESMonitoring());
        // A statement of its own, so these questions come after the three refusals. The first of
        // them sends the fourth read, and the rest, including the doubled alarm question, use the
        // record it brought. That is why the count stays at 4.
        text += " | " + b(a.isNCQSupported()) + " " + b(a.isForeignImportSupported()) + " " +
                statusAndOutput<bool>([&](bool* v) { return a.isAlarmPresent(v); });
        return text;
    });
    // The failed-load answers with the firmware's status, then the record's.
    EXPECT_EQ(out, "1 0 4 | 0 1 0:1");
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 4u);
}

TEST(AdapterCapabilities, BuiltInTriModeBoardAnnouncesItsCapabilities) {
    // A null scenario selects the simulator's built-in board.
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        Adapter& a = *adapter;
        // Outputs start at false or 0, so a query that leaves its output alone cannot produce the
        // 1 expected for most of them.
        bool gen2 = false, pcie = false, add = false, clear = false;
        U8 personality = 0, sensor = 0, temperature = 0;
        U32 jbod = 0, sanitize = 0;
        // The bitwise or runs every call and keeps any failing status visible as a nonzero result.
        // The calls stand in their own statement because the text below reads the outputs, and the
        // order of evaluation within one long sum is not fixed.
        const int status = a.isGen2Card(&gen2) | a.isPCIESupported(&pcie) |
                           a.isJBODSupported(&jbod) | a.isSanitizeExtSupported(&sanitize) |
                           a.getsupportPersonalityChange(&personality) |
                           a.istempSensorRocSpt(&sensor, &temperature) |
                           a.isAddConfigAllowed(&add) | a.isClearConfigAllowed(&clear);
        // Cast to unsigned before widening, so a status of -1 would print as 4294967295.
        return s(static_cast<unsigned>(status)) + " gen2 " + b(gen2) + " pcie " + b(pcie) +
               " jbod " + s(jbod) + " sanitizeExt " + s(sanitize) + " personality " +
               s(personality) + " roc " + s(sensor) + "/" + s(temperature) + " snapdump " +
               b(a.isSnapDumpSupported()) + " upload " + b(a.isImageUploadSupported()) + " sds " +
               b(a.isSDSsupported()) + " jbodPersonality " + b(a.isJBODPersonalitysupported()) +
               " add " + b(add) + " clear " + b(clear) + " epd " + b(a.isMakeEPDAllowed()) +
               " expander " +
               b(statusAndOutput<bool>([&](bool* v) { return a.isExpanderPresent(v); }) == "0:1");
    });
    // The ROC entry shows the sensor flag and the temperature, 1 and 52. The expander's 0 covers
    // both a no and a failed query, since it is compared with "0:1" as a whole.
    EXPECT_EQ(out,
              "0 gen2 1 pcie 1 jbod 1 sanitizeExt 1 personality 1 roc 1/52 snapdump 1 upload 1 "
              "sds 0 jbodPersonality 0 add 1 clear 1 epd 1 expander 0");
}

TEST(AdapterCapabilities, ScenarioRefusesPersonalitiesAndAllowedChangesItCannotHold) {
    // Nine empty entries, for the patch with an overlong list of supported personalities.
    const Json tooMany =
        Json::array({Json::object(), Json::object(), Json::object(), Json::object(), Json::object(),
                     Json::object(), Json::object(), Json::object(), Json::object()});
    // Among these are an unknown personality name, a string where a list is expected, the number 1
    // in place of a boolean, and the key makeEpd, which differs from the accepted makeEPD in case
    // alone. A scenario has to be refused for these rather than quietly run with defaults.
    const Json patches[] = {
        {{"personality", {{"current", {"RAID5"}}}}},
        {{"personality", {{"current", "RAID"}}}},
        {{"personality", {{"supported", tooMany}}}},
        {{"personality", {{"supported", {{{"personality", {"HBA"}}, {"compatibles", {}}}}}}}},
        {{"personality", {{"default", {"RAID"}}}}},
        {{"allowedOps", {{"addConfig", 1}}}},
        {{"allowedOps", {{"makeEpd", true}}}},
    };
    for (const Json& patch : patches) {
        SimHost host(oneController(patch));
        // A refused scenario shows as no controller being found, so the test needs no access to
        // the simulator's error text.
        const std::string out =
            host.run([] { return std::string(firstController() ? "loaded" : "refused"); });
        // The patch is printed on failure because these cases have no names.
        EXPECT_EQ(out, "refused") << patch.dump();
    }
}
