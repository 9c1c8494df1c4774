// Arbitrary bytes as a controller's event list: the head's count is held to
// the records the bytes carry, and each record is printed in every form and
// wording. No text field may be read past its end, whatever terminators are
// missing, and no block may grow without bound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/CpMgmt/CmdPro/events/EventText.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with daylight saving, so that both time conversions run.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

namespace {

void printAll(const KX_EVT_DETAIL& evt) {
    for (evttext::Form form : {evttext::Form::Console, evttext::Form::File}) {
        for (bool oem : {false, true}) {
            const std::string text = evttext::eventBlockText(evt, form, oem);
            if (text.size() > 4096)
                abort();
        }
    }
    size_t pieces = 0;
    evttext::eventBlock(evt, evttext::Form::File, false,
                        [&pieces](const std::string&) { return ++pieces < 3; });
    if (pieces != 3)
        abort();  // a refused piece ends the block
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < offsetof(KX_EVT_LIST, event))
        return 0;
    U32 count = 0;
    std::memcpy(&count, data, sizeof(count));
    const size_t carried = (size - offsetof(KX_EVT_LIST, event)) / sizeof(KX_EVT_DETAIL);
    const size_t records = count < carried ? count : carried;
    for (size_t i = 0; i < records; ++i) {
        // A copy of exactly one record, so that a read past it is caught.
        auto* evt = static_cast<KX_EVT_DETAIL*>(std::malloc(sizeof(KX_EVT_DETAIL)));
        std::memcpy(evt, data + kxEvtListSize(static_cast<U32>(i)), sizeof(KX_EVT_DETAIL));
        printAll(*evt);
        std::free(evt);
    }
    // A record cut short is printed from its bytes and zeros.
    if (records == 0 && size > offsetof(KX_EVT_LIST, event)) {
        KX_EVT_DETAIL evt;
        std::memset(&evt, 0, sizeof(evt));
        std::memcpy(&evt, data + offsetof(KX_EVT_LIST, event),
                    std::min(sizeof(evt), size - offsetof(KX_EVT_LIST, event)));
        printAll(evt);
    }
    return 0;
}
