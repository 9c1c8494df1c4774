// Controller self-tests: the self-check (DMA, XOR, disk, memory, NVRAM and
// link tests) and the SAS PHY loopback test, each turned into one report
// object per test or per PHY. Neither keeps anything.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"

namespace {

// The whole answer area of the self-check, and the room for results a
// controller that returns them is given: the header and six entries.
constexpr U32 kSelfCheckBufferSize = 204800;
constexpr U32 kSelfCheckResultRoom = static_cast<U32>(kxDiagInfoSize(6));
// The division rounds down, so the last entry counted lies wholly inside the buffer. startDiag
// uses this to limit the count the controller reports.
constexpr U32 kSelfCheckMaxEntries =
    (kSelfCheckBufferSize - offsetof(KX_DIAG_INFO, diagInfo)) / sizeof(KX_DIAG_DETAILS);

// A test code outside the list still gets a row in the report, with "Unknown" as its type.
const char* diagTestName(U8 test) {
    switch (test) {
        case KX_DIAG_TEST_DMA:
            return "DMA";
        case KX_DIAG_TEST_XOR:
            return "XOR";
        case KX_DIAG_TEST_DISK:
            return "DISK";
        case KX_DIAG_TEST_MEMORY:
            return "Memory";
        case KX_DIAG_TEST_NVRAM:
            return "NVRAM";
        case KX_DIAG_TEST_LINK:
            return "LINK";
    }
    return "Unknown";
}

// The trailing parentheses zero the bytes, and nothrow turns a failed allocation into a null
// pointer, which both callers test for and answer with -1.
std::unique_ptr<U8[]> zeroedBuffer(size_t size) {
    return std::unique_ptr<U8[]>(new (std::nothrow) U8[size]());
}

}  // namespace

// Returns the status of the command, not of the tests: a test that failed shows as "Failed" in its
// object while the method still returns 0. objResp may be null; the self-check then runs and its
// results are dropped.
int AdapterDataOxu::startDiag(U32 duration, json::Array* objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::startDiag");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    std::unique_ptr<U8[]> buffer = zeroedBuffer(kSelfCheckBufferSize);
    if (!buffer)
        return -1;
    KX_DIAG_INFO* info = reinterpret_cast<KX_DIAG_INFO*>(buffer.get());
    // This one flag sets the size field, the mode word in the mailbox and whether the reply is
    // read, so the three stay in step. It needs the controller information loaded above.
    const bool results = kxCtrlInfoPtr_->adapterOperations2.supportDiagResults != 0;
    if (results)
        info->size = kSelfCheckResultRoom;
    DCMD_MBOX mbox = mailbox();
    mbox.w[0] = duration;
    mbox.w[1] = results ? KX_DIAG_SELF_CHECK_RESULTS : KX_DIAG_SELF_CHECK_RUN;
    status = sendDcmd(KX_DCMD_CTRL_DIAG_SELF_CHECK, mbox, buffer.get(), kSelfCheckBufferSize,
                      kSelfCheckBufferSize);
    if (status == 0 && results && objResp) {
        // The count comes from the controller and is cut to what the buffer can hold before the
        // loop uses it. The limit is the whole buffer, not the six entries announced in the size
        // field.
        const U32 count = info->diagCount < kSelfCheckMaxEntries ? info->diagCount
                                                                 : kSelfCheckMaxEntries;
        for (U32 i = 0; i < count; ++i) {
            // Entries are indexed from the raw buffer at the offset of diagInfo, the same offset
            // kSelfCheckMaxEntries is worked out from, so index and limit agree.
            const KX_DIAG_DETAILS& d = reinterpret_cast<const KX_DIAG_DETAILS*>(
                buffer.get() + offsetof(KX_DIAG_INFO, diagInfo))[i];
            json::Object obj;
            obj["Type"] = json::String(diagTestName(d.diagTest));
            // strnlen stops at the end of the field, since a name that fills it has no terminating
            // NUL.
            obj["Name"] =
                json::String(std::string(d.testName, strnlen(d.testName, sizeof(d.testName))));
            obj["Status"] = json::String(d.status == 0 ? "Success" : "Failed");
            objResp->Insert(obj);
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::startDiag retCode = %d", status);
    return status;
}

// There are two results: the return value tells whether the command went through, and *status
// whether a tested PHY reported a failure. Early returns leave *status true, so it means something
// only after a return of 0.
int AdapterDataOxu::startDiagPhyLoopBackTest(U32 duration, json::Array* arrObjResp,
                                             bool* status) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::startDiagPhyLoopBackTest");
    *status = true;
    // The test takes its duration in one mailbox byte: a longer one would run
    // for its low 8 bits only, so it is refused rather than shortened.
    if (duration > 0xFF) {
        DEBUG_LOG(WARNING,
                  "AdapterDataOxu::startDiagPhyLoopBackTest - duration %u s does not fit the "
                  "request (at most 255 s)",
                  duration);
        return -1;
    }
    U32 phyCount = 0;
    const int countStatus = getPhyCount(&phyCount);
    if (countStatus != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::startDiagPhyLoopBackTest - PHY count read failed %d",
                  countStatus);
        return countStatus;
    }
    // The size is held in 64 bits so that one too large for the 32-bit size field and transfer
    // lengths is refused below instead of being cut.
    const U64 size = kxDiagPhyLoopbackSize(phyCount);
    if (size > 0xFFFFFFFFu)
        return -1;
    std::unique_ptr<U8[]> buffer = zeroedBuffer(size);
    if (!buffer)
        return -1;
    KX_DIAG_PHY_LOOPBACK* result = reinterpret_cast<KX_DIAG_PHY_LOOPBACK*>(buffer.get());
    result->size = static_cast<U32>(size);
    // The cast loses nothing because durations over 255 have been refused; 256 would have become 0
    // here.
    DCMD_MBOX mbox = mailbox(static_cast<U8>(duration));
    // Without a controller object this -1 stands, and the results are not read.
    int retCode = -1;
    if (controllerPtr_) {
        DcmdOxuDpPrvParams request(KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, mbox, buffer.get(),
                                   static_cast<U32>(size), 0, 0, static_cast<U32>(size));
        retCode = controllerPtr_->execute(&request);
    }
    if (retCode == 0) {
        // The buffer was sized for the first PHY count, so that count is the upper limit: with
        // room for 8 and a reply of 12, 8 entries are read.
        const U32 count = result->phyCount < phyCount ? result->phyCount : phyCount;
        for (U32 n = 0; n < count; ++n) {
            const KX_DIAG_PHY_LOOPBACK_DETAILS& d =
                reinterpret_cast<const KX_DIAG_PHY_LOOPBACK_DETAILS*>(
                    buffer.get() + offsetof(KX_DIAG_PHY_LOOPBACK, diagPhyLoopbackDetails))[n];
            // A disabled PHY gets no object and does not affect *status. The others keep their own
            // index, so with PHY 1 disabled the report goes from 0 to 2.
            if (d.flags.disabled)
                continue;
            // One failing PHY is enough, and nothing in the loop sets the flag back to true. The
            // PHY's object is still added.
            if (d.status != 0)
                *status = false;
            json::Object obj;
            obj["Phy"] = json::Number(static_cast<long>(n));
            obj["PhysicalLinkRate"] =
                json::String(GetSASPhyLinkSpeed(static_cast<U8>(d.negotiatedLinkRate & 0xFF)));
            obj["InvalidDword"] = json::Number(static_cast<long>(d.invalidDwordCount));
            obj["DisparityErrors"] = json::Number(static_cast<long>(d.runningDisparityErrorCount));
            obj["LossDwordSync"] = json::Number(static_cast<long>(d.lossDwordSyncCount));
            obj["PhyResetProblem"] = json::Number(static_cast<long>(d.phyResetProblemCount));
            arrObjResp->Insert(obj);
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::startDiagPhyLoopBackTest");
    return retCode;
}
