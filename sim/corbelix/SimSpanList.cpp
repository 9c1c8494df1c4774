// How the simulated firmware would divide a set of drives into the spans of
// a mirrored, spanned virtual drive (KX_DCMD_LD_GET_SPAN_LIST): pairs of
// drives shared as evenly as the controller's arm limit allows over at least
// two and at most eight spans.
#include <cstring>
#include <set>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr U32 kMaxSpans = sizeof(KX_CONFIG_SPAN::pdPerSpan);
constexpr U32 kMinSpans = 2;

U32 divideIntoSpans(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                    bool reads) {
    const U32 length = in.dataTransferLength;
    if (length < sizeof(KX_CONFIG_SPAN))
        return status::kFwInvalidParameter;
    KX_CONFIG_SPAN head;
    std::memcpy(&head, data, sizeof(head));
    // The record must say what travels, and its drive list what it holds.
    const U32 listSize = head.pdDeviceList.size;
    if (head.size != length || listSize < kxConfigSpanListSize(0) ||
        (listSize - kxConfigSpanListSize(0)) % sizeof(U16) != 0 ||
        kxConfigSpanSize((listSize - kxConfigSpanListSize(0)) / sizeof(U16)) != length)
        return status::kFwInvalidParameter;
    const U32 drives = (listSize - static_cast<U32>(kxConfigSpanListSize(0))) / sizeof(U16);

    std::set<U16> seen;
    for (U32 i = 0; i < drives; ++i) {
        U16 id = 0;
        std::memcpy(&id, data + offsetof(KX_CONFIG_SPAN, pdDeviceList) +
                             offsetof(KX_PD_DEVICEID_LIST, deviceId) + i * sizeof(U16),
                    sizeof(id));
        if (!findDrive(ctrl, id))
            return status::kFwDeviceNotFound;
        if (!seen.insert(id).second)
            return status::kFwInvalidParameter;
    }

    // Mirrors take their drives in pairs, each span at most maxArms wide.
    const KX_CTRL_INFO info = identity(s, ctrl);
    const U32 arms = info.maxArms & ~1u;
    const U32 pairs = drives / 2;
    if (drives % 2 != 0 || pairs < kMinSpans || arms == 0 || drives > kMaxSpans * arms)
        return status::kFwInvalidParameter;
    U32 spans = (drives + arms - 1) / arms;
    if (spans < kMinSpans)
        spans = kMinSpans;
    if (spans > pairs)
        spans = pairs;
    // A layout the record cannot describe is refused, not cut short.
    if (spans > kMaxSpans)
        return status::kFwInvalidParameter;

    head.spanCount = spans;
    std::memset(head.pdPerSpan, 0, sizeof(head.pdPerSpan));
    for (U32 k = 0; k < spans; ++k)
        head.pdPerSpan[k] = static_cast<U8>(2 * (pairs / spans + (k < pairs % spans ? 1 : 0)));
    head.pdDeviceList.count = drives;
    // The drive list goes back as it came; the answer is built apart so that
    // a short-data fault can cut it.
    std::vector<U8> back(data, data + length);
    std::memcpy(back.data(), &head, sizeof(head));
    return answer(c, in, data, reads, back.data(), back.size());
}

static DcmdRegistration registration{
    {KX_DCMD_LD_GET_SPAN_LIST, divideIntoSpans},
};

}  // namespace

}  // namespace corbelixsim
