// A hostile IT adapter through the HBA library's transport: discovery, the
// PCI configuration space with its capability walk, page reads and the
// tool's configuration-page pass-through, against the platform stand-in
// whose adapter answers with the input's bytes (configuration space, a page
// image, facts) and with its hostile faults. Whatever the adapter says, no
// read or write goes past a buffer and every call ends.
//
// The input: byte 0 selects the faults, bytes 1-256 are the configuration
// space, then 4 bytes of the pass-through request (action, page length,
// extended page length, room), then the page image.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"

namespace {

using Json = nlohmann::json;

std::string hex(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

struct Channel {
    qjcore::CQJSystem system;
    qjcore::CQJDebug debug;
    qjcore::QJDriverProfile profile{};
    qjcore::QJDriverChannel ch;
};
Channel* gChannel = nullptr;

U32 isSwitch(U32 ctrlId, U8* answer) {
    KX_MPI2_PORT_FACTS_REPLY_MSG reply = {};
    U32 rc = qjcore::GetPortFacts(gChannel->ch, ctrlId, &reply);
    *answer = rc == 0 && reply.PortType == 0x31;
    return rc;
}

U32 adapterInfo(U32 ctrlId, KX_DRV_ADAPTER_INFO* info) {
    U32 out = 0;
    return qjcore::DriverPassThru(gChannel->ch, ctrlId, qjcore::QJ_DRV_OP_ADAPTER_INFO, info, sizeof *info,
                                  &out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + 256 + 4 + 8)
        return 0;
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("hba-hostile-" + std::to_string(getpid()))).string();
    const uint8_t faults = data[0];
    const uint8_t* config = data + 1;
    const uint8_t* request = data + 257;
    const uint8_t* image = data + 261;
    // A page of whole words that the stand-in accepts: header and at most
    // 255 words.
    size_t imageSize = std::min<size_t>((size - 261) & ~size_t(3), 255 * 4);
    // SAS IO unit page 0 from the same bytes: its phy count is the input's.
    uint8_t sasPage[36] = {};
    std::memcpy(sasPage, image, std::min<size_t>(imageSize, sizeof sasPage));

    Json adapter = {
        {"minor", 0},
        {"family", "it"},
        {"type", 7},
        {"portFacts", {{"portType", faults & 0x80 ? 0x31 : 0x30}}},
        {"pages", {{"9/9", {{"current", hex(image, imageSize)}}},
                   {"15/0x10/0", {{"current", hex(sasPage, sizeof sasPage)}}}}},
    };
    // With the hostile configuration-space fault the stand-in builds its own
    // space and makes its capability list loop; otherwise the input is the space.
    if (!(faults & 0x02))
        adapter["configSpace"] = hex(config, 256);
    Json hvk = {{"platform", {{"brisan", true}, {"nativeChannel", true}}}, {"adapters", Json::array({adapter})}};
    try {
        hvksim::startSession(folder, Json::array({{{"op", "add"}, {"path", "/hvk"}, {"value", hvk}}}).dump());
        Json rules = Json::array();
        if (faults & 0x01)
            rules.push_back({{"kind", "mpi"}, {"hostile", true}});
        if (faults & 0x02)
            rules.push_back({{"kind", "invoke"}, {"callback", 17}, {"hostile", true}});
        if (faults & 0x04)
            rules.push_back({{"kind", "mpi"}, {"noReply", true}, {"call", 1 + (faults >> 4)}});
        if (faults & 0x08)
            rules.push_back({{"kind", "mpi"}, {"shortData", faults >> 3}});
        if (!rules.empty())
            hvksim::injectFault(rules.dump());
    } catch (const std::exception&) {
        hvksim::endSession();
        return 0;  // a page the stand-in does not take is no adapter
    }

    auto c = std::make_unique<Channel>();
    gChannel = c.get();
    c->system.idPrefix = 0x05000000;
    int failed = 0;
    qjcore::CQJSystem_InitMutexes(&c->system, &failed);
    c->debug.disableLog = 1;
    c->profile = qjit::ItDriverProfile();
    c->profile.newRecord = [] { return std::make_unique<qjcore::CQJCtrlBase>(); };
    c->profile.isSwitch = isSwitch;
    c->profile.adapterInfo = adapterInfo;
    c->ch.profile = &c->profile;
    c->ch.system = &c->system;
    c->ch.debug = &c->debug;

    if (qjcore::OSSpecificInitialize(c->ch) == 0 && qjcore::brisanNativeDriverDiscovery(c->ch) == 0 &&
        qjcore::CQJSystem_GetCount(&c->system) > 0) {
        const U32 ctrlId = 0x05000000;
        U8 space[256];
        if (qjcore::GetPCIInfoFunc(c->ch, ctrlId, space, sizeof space) == 0) {
            U32 cap = qjcore::QJFindPciExpressCapability(space, sizeof space);
            if (cap != 0 && (cap < 0x40 || cap > 0xFC))
                std::abort();
        }
        // A page read with the adapter's own length, into a buffer of the
        // nominal one.
        U8* page = static_cast<U8*>(std::calloc(1, 36));
        U32 real = 0;
        qjcore::QJReadPage(c->ch, ctrlId, 15, 0, 0x10, 0, 36, 1, &page, &real);
        std::free(page);

        // The pass-through with the input's lengths: its room is what the
        // caller's buffer holds after the head, and nothing is written past it.
        const U32 room = request[3];
        std::vector<U8> buffer(KX_SAS_CONFIG_PAGE_HEAD + room + 16, 0xA5);
        std::memset(buffer.data(), 0, KX_SAS_CONFIG_PAGE_HEAD);
        auto* cfg = reinterpret_cast<KX_SAS_CONFIG_PAGE*>(buffer.data());
        cfg->action = request[0] & 7;
        cfg->pageLength = request[1];
        cfg->extPageLength = request[2];
        cfg->pageType = (request[0] & 0x80) ? 15 : 9;
        cfg->extPageType = 0x10;
        cfg->pageNumber = (request[0] & 0x80) ? 0 : 9;
        QJ_DCMD_INPUT_T dcmd{};
        dcmd.opCode = 0x07040000;
        dcmd.dataTransferLength = KX_SAS_CONFIG_PAGE_HEAD + room;
        dcmd.pData = buffer.data();
        QJ_LIB_CMD_PARAM_T lib{};
        lib.ctrlId = ctrlId;
        lib.dataSize = sizeof dcmd;
        lib.pData = &dcmd;
        qjcore::GetSASConfigPageFunc(c->ch, &lib);
        for (size_t i = KX_SAS_CONFIG_PAGE_HEAD + room; i < buffer.size(); ++i)
            if (buffer[i] != 0xA5)
                std::abort();
    }
    qjcore::DestroyMgmtHandles(c->ch);
    qjcore::CQJSystem_CleanUp(&c->system);
    gChannel = nullptr;
    hvksim::endSession();
    return 0;
}
