// Controller self-tests: the self-check (results only for a controller that
// announces them) and the SAS PHY loopback test, both answered from the
// controller's "diagnostics" member.
#include <algorithm>
#include <cstring>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Answers the two self-test requests from what the scenario lists, without running or timing a
// test. checkDiagnostics rejects a malformed "diagnostics" member, and selfCheck and phyLoopback
// turn its lists into the firmware's binary layout: a header followed by as many entries as the
// caller's buffer holds. Nothing is remembered between requests, so self-check results come back
// whether or not a run was asked for first. The static objects tie the check, the handlers and the
// larger board's default results to the simulator.
constexpr U64 kU8 = 0xFF;
constexpr U64 kU16 = 0xFFFF;
constexpr U64 kU32 = 0xFFFFFFFF;

// The position is the code that goes into the answer, so the order matters: "DMA" is 0 and "LINK"
// is 5.
const char* const kTestNames[] = {"DMA", "XOR", "DISK", "MEMORY", "NVRAM", "LINK"};

// A self-check test: one of the names above or a firmware's own number.
bool testCode(const Json& t, U8& out) {
    const Json& v = member(t, "test");
    if (v.is_string()) {
        for (U8 i = 0; i < sizeof(kTestNames) / sizeof(kTestNames[0]); ++i) {
            if (v.get_ref<const std::string&>() == kTestNames[i]) {
                out = i;
                return true;
            }
        }
    }
    // Text that matches no name falls through to here; on failure out keeps its old value.
    U64 n = 0;
    if (!parseUnsigned(v, n) || n > kU8)
        return false;
    out = static_cast<U8>(n);
    return true;
}

void checkDiagnostics(const Json& d, const std::string& where) {
    if (!d.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(d, {"selfCheck", "phyLoopback"}, where);
    checkArray(d, "selfCheck", 64, where);
    // The PHY count is a single byte in the answer, hence at most 255 entries.
    checkArray(d, "phyLoopback", 255, where);
    const Json& tests = member(d, "selfCheck");
    for (size_t i = 0; tests.is_array() && i < tests.size(); ++i) {
        const std::string at = where + ".selfCheck[" + std::to_string(i) + "]";
        const Json& t = tests[i];
        if (!t.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(t, {"test", "name", "passed"}, at);
        U8 code = 0;
        if (!testCode(t, code))
            throw ScenarioError(at + ".test: not DMA, XOR, DISK, MEMORY, NVRAM, LINK or 0-255");
        // One byte less than the field, the same limit selfCheck gives putText.
        checkText(t, "name", sizeof(KX_DIAG_DETAILS::testName) - 1, at);
        checkBool(t, "passed", at);
    }
    const Json& phys = member(d, "phyLoopback");
    for (size_t i = 0; phys.is_array() && i < phys.size(); ++i) {
        const std::string at = where + ".phyLoopback[" + std::to_string(i) + "]";
        const Json& p = phys[i];
        if (!p.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(p,
                       {"disabled", "passed", "linkRate", "invalidDword", "disparityErrors",
                        "lossDwordSync", "phyResetProblem"},
                       at);
        checkBool(p, "disabled", at);
        checkBool(p, "passed", at);
        checkUnsigned(p, "linkRate", kU16, at);
        // These bounds, like the one on linkRate, keep the narrowing casts in phyLoopback from
        // losing bits.
        for (const char* k : {"invalidDword", "disparityErrors", "lossDwordSync", "phyResetProblem"})
            checkUnsigned(p, k, kU32, at);
    }
}

static ControllerMember diagnosticsMember{"diagnostics", checkDiagnostics};

// The caller's 32-bit size field at the start of the buffer, when the
// transfer holds it.
bool callerSize(const QJ_DCMD_INPUT_T& in, const U8* data, U32& size) {
    if (in.dataTransferLength < sizeof(U32))
        return false;
    std::memcpy(&size, data, sizeof(size));
    return true;
}

// Mailbox word 0 is the duration, word 1 the test type; results go into the
// room the caller's size field gives, six tests at the most that fit.
U32 selfCheck(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    const U32 type = in.mbox.w[1];
    if (type > KX_DIAG_SELF_CHECK_RESULTS || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    // A run succeeds at once and leaves the data buffer untouched; only the results type goes on.
    if (type == KX_DIAG_SELF_CHECK_RUN)
        return status::kOk;
    if (!identity(s, ctrl).adapterOperations2.supportDiagResults)
        return status::kFwInvalidParameter;
    U32 room = 0;
    // callerSize comes first because it fills room. The lower bound keeps the unsigned subtraction
    // below from wrapping round, and the upper bound keeps the answer inside the transfer.
    if (!callerSize(in, data, room) || room < kxDiagInfoSize(0) || room > in.dataTransferLength)
        return status::kFwInvalidParameter;
    const Json& tests = member(member(ctrl, "diagnostics"), "selfCheck");
    // The division rounds down, so no entry is cut: room for the header and two and a half entries
    // gives fit 2, and five listed tests are then answered with the first two.
    const size_t fit = (room - kxDiagInfoSize(0)) / sizeof(KX_DIAG_DETAILS);
    const size_t n = tests.is_array() ? std::min(fit, tests.size()) : 0;
    std::vector<U8> bytes(kxDiagInfoSize(n), 0);
    KX_DIAG_INFO head;
    std::memset(&head, 0, sizeof(head));
    // Echoes the caller's size, which may exceed the bytes delivered; diagCount tells how many
    // entries are valid.
    head.size = room;
    head.diagCount = static_cast<U16>(n);
    std::memcpy(bytes.data(), &head, offsetof(KX_DIAG_INFO, diagInfo));
    for (size_t i = 0; i < n; ++i) {
        KX_DIAG_DETAILS d;
        std::memset(&d, 0, sizeof(d));
        putText(d.testName, sizeof(d.testName) - 1, text(tests[i], "name"));
        // The result can be ignored because checkDiagnostics refuses an entry that testCode cannot
        // read.
        testCode(tests[i], d.diagTest);
        // Zero means passed, and a test without "passed" counts as passed.
        d.status = flag(tests[i], "passed", true) ? 0 : 1;
        // The size of a record with i entries is also the offset of entry i.
        std::memcpy(bytes.data() + kxDiagInfoSize(i), &d, sizeof(d));
    }
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// Mailbox byte 0 is the duration in seconds; the caller's size field must
// give the whole transfer, which holds as many PHY entries as fit.
U32 phyLoopback(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    for (size_t i = 1; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return status::kFwInvalidParameter;
    }
    U32 size = 0;
    // Stricter than selfCheck: the size field must equal the transfer length, not merely fit in
    // it.
    if (!callerSize(in, data, size) || size != in.dataTransferLength || size < kxDiagPhyLoopbackSize(0))
        return status::kFwInvalidParameter;
    const Json& phys = member(member(ctrl, "diagnostics"), "phyLoopback");
    const size_t fit = (size - kxDiagPhyLoopbackSize(0)) / sizeof(KX_DIAG_PHY_LOOPBACK_DETAILS);
    // With no list n is 0 and the answer is the header alone. The cap at 255 keeps the cast to
    // phyCount exact.
    const size_t n = phys.is_array() ? std::min({fit, phys.size(), size_t(kU8)}) : 0;
    std::vector<U8> bytes(kxDiagPhyLoopbackSize(n), 0);
    KX_DIAG_PHY_LOOPBACK head;
    std::memset(&head, 0, sizeof(head));
    head.size = size;
    putText(head.testName, sizeof(head.testName) - 1, "SAS PHY loopback");
    head.phyCount = static_cast<U8>(n);
    for (size_t i = 0; i < n; ++i) {
        const Json& p = phys[i];
        KX_DIAG_PHY_LOOPBACK_DETAILS d;
        std::memset(&d, 0, sizeof(d));
        d.flags.disabled = flag(p, "disabled") ? 1 : 0;
        d.status = flag(p, "passed", true) ? 0 : 1;
        d.negotiatedLinkRate = static_cast<U16>(num(p, "linkRate"));
        d.invalidDwordCount = static_cast<U32>(num(p, "invalidDword"));
        d.runningDisparityErrorCount = static_cast<U32>(num(p, "disparityErrors"));
        d.lossDwordSyncCount = static_cast<U32>(num(p, "lossDwordSync"));
        d.phyResetProblemCount = static_cast<U32>(num(p, "phyResetProblem"));
        // One failed PHY fails the whole test, but a disabled one does not count: with "disabled"
        // true and "passed" false its own status is 1 while the header's stays 0.
        if (!d.flags.disabled && d.status != 0)
            head.status = 1;
        std::memcpy(bytes.data() + kxDiagPhyLoopbackSize(i), &d, sizeof(d));
    }
    // The header is copied after the loop because the loop may still set its status, and only up
    // to the entry array so that the entries already written survive.
    std::memcpy(bytes.data(), &head, offsetof(KX_DIAG_PHY_LOOPBACK, diagPhyLoopbackDetails));
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// handleDcmd looks these up only after judge has accepted the direction and length and a missing
// data pointer has been refused.
static DcmdRegistration registration{
    {KX_DCMD_CTRL_DIAG_SELF_CHECK, selfCheck},
    {KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, phyLoopback},
};

// The larger board reports its self-check results: the tests it runs and
// what they found, and a loopback result for each of its 16 PHYs.
static DefaultCapabilityBits diagResultsBit{0, "adapterOperations2", 1ULL << 30};
// Omitted "passed" members read as true, so the whole board passes: the ninth PHY shows 2 invalid
// dwords without failing, and the last four of the 16 are disabled.
static DefaultControllerPatch diagnosticsPatch{0, R"JSON({
  "diagnostics": {
    "selfCheck": [
      { "test": "DMA", "name": "DMA engine", "passed": true },
      { "test": "XOR", "name": "XOR engine", "passed": true },
      { "test": "MEMORY", "name": "Cache memory", "passed": true },
      { "test": "NVRAM", "name": "NVRAM", "passed": true },
      { "test": "LINK", "name": "PCIe link", "passed": true }
    ],
    "phyLoopback": [
      { "linkRate": 8 }, { "linkRate": 8 }, { "linkRate": 8 }, { "linkRate": 8 },
      { "linkRate": 8 }, { "linkRate": 8 }, { "linkRate": 8 }, { "linkRate": 8 },
      { "linkRate": 8, "invalidDword": 2 }, { "linkRate": 8 }, { "linkRate": 8 }, { "linkRate": 8 },
      { "disabled": true }, { "disabled": true }, { "disabled": true }, { "disabled": true }
    ]
  }
})JSON"};

}  // namespace

}  // namespace corbelixsim
