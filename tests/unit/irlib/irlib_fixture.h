// Hosts of the platform stand-in for the integrated-RAID library's tests,
// over the helpers both libraries' tests share, and the library's entry. Every case that
// initialises the library runs in a process of its own (QJ_ISOLATED).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/support/CallbackRecords.h"
#include "tests/unit/hbalib/lib_fixture.h"

namespace irtest {

using qjlibtest::hex;
using qjlibtest::Json;
using qjlibtest::lines;

// IOC page 6 (60 bytes) with the three fields discovery keeps.
inline std::vector<U8> iocPage6(U32 capabilities, U8 maxPhysDisks, U8 maxVolumes) {
    std::vector<U8> p(60, 0);
    std::memcpy(p.data() + 4, &capabilities, sizeof capabilities);
    p[21] = maxPhysDisks;
    p[22] = maxVolumes;
    return p;
}

// The pages every adapter of the family holds: IOC page 0, manufacturing
// page 0, IO unit page 0, SAS IO unit pages 0 and 1.
inline Json standingPages() {
    Json kept = Json::object();
    for (const char* key : {"1/0", "9/0", "0/0", "15/0x10/0", "15/0x10/1"})
        kept[key] = qjlibtest::standingAdapterPages().at(key);
    return kept;
}

// An adapter of the IR family: integrated-RAID firmware (IOC capability
// bit 12) unless `irFirmware` is false, the pages every adapter holds, and
// IOC page 6 with these limits.
inline Json irAdapter(int minor, int type = 6, U8 maxVolumes = 2, bool irFirmware = true) {
    Json pages = standingPages();
    pages["1/6"] = {{"current", hex(iocPage6(0x2B, 8, maxVolumes))}};
    return {
        {"minor", minor},
        {"family", "ir"},
        {"type", type},
        {"iocNumber", minor},
        {"iocFacts", {{"msgVersion", 0x0206}, {"iocCapabilities", irFirmware ? 0x0001385C : 0x0000285C}}},
        {"pages", pages},
    };
}

inline Json itAdapter(int minor) { return {{"minor", minor}, {"family", "it"}, {"type", 7}}; }

// A host of the hypervisor platform with these adapters; `native` false
// leaves only the driver's control node.
inline Json host(const Json& adapters, bool native = true) {
    Json p = {{"brisan", true}, {"nativeChannel", native}, {"controlNode", !native}};
    return {{"hvk", {{"platform", p}, {"adapters", adapters}}}};
}

// A run's own folder, the library's working directory; `ini` is the text of
// its settings file (none when empty).
inline std::string runFolder(const std::string& ini = "") {
    const std::filesystem::path dir = qjlibtest::libraryFolder("qjir");
    if (!ini.empty())
        std::ofstream(dir / "corbelixconf.ini") << ini;
    return dir.string();
}

inline void startHost(const Json& h, const std::string& ini = "") {
    hvksim::startSession(runFolder(ini), h.dump());
}

inline U32 libCmd(U8 type, U8 cmd, U32 ctrlId = 0, void* data = nullptr, U32 size = 0) {
    return qjlibtest::libCmd(qjir::ProcessLibCommandIR3, type, cmd, ctrlId, data, size);
}

inline U32 initLib(QJ_CTRL_LIST_T* list) {
    std::memset(list, 0xEE, sizeof *list);
    return libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, list, sizeof *list);
}

// Registers `collect` for every event of the controller from sequence
// number 1 (QJ_REGISTER_AEN); the registration's id in *regId.
inline U32 registerAen(U32 ctrlId, U32 (*collect)(QJ_AEN_NOTIFY_T*), U32* regId) {
    QJ_REG_AEN_INPUT_T in{};
    in.count = 1;
    in.ctrl[0].ctrlId = ctrlId;
    in.ctrl[0].classLocale.w = 0;
    in.ctrl[0].classLocale.kxEventClassLocale.locale = 0xFFFF;
    in.ctrl[0].classLocale.kxEventClassLocale.eventClass = -2;
    in.ctrl[0].seqNum = 1;
    in.pFunc = collect;
    QJ_REG_AEN_OUTPUT_T out{};
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_REGISTER_AEN;
    p.pCmdParam = &in;
    p.pData = &out;
    p.dataSize = sizeof out;
    const U32 rc = qjir::ProcessLibCommandIR3(&p);
    *regId = out.regId;
    return rc;
}

// The records a registration's callback has been given, waited for by their
// event codes.
class AenRecords : public testsupport::CallbackRecords<QJ_AEN_NOTIFY_T> {
  public:
    // True once a record of every one of `codes` has come.
    template <class Codes>
    bool waitForCodes(const Codes& codes) {
        return waitUntil([&](const std::vector<QJ_AEN_NOTIFY_T>& got) {
            return std::all_of(std::begin(codes), std::end(codes), [&](U32 code) {
                return std::any_of(got.begin(), got.end(),
                                   [code](const QJ_AEN_NOTIFY_T& n) { return n.evtDetail.code == code; });
            });
        });
    }
    bool waitForCodes(std::initializer_list<U32> codes) { return waitForCodes<>(codes); }

    // The codes in the order they came, for a failure's message.
    std::string codes() const {
        std::string out;
        for (const QJ_AEN_NOTIFY_T& n : all())
            out += (out.empty() ? "" : " ") + std::to_string(n.evtDetail.code);
        return out;
    }
};

}  // namespace irtest

// Runs a test body (a function, so that its fatal assertions return from
// it) in a process of its own; IRTEST_DIRECT=1 runs it in the test's own
// process, which shows its failures when one body is looked at alone.
#define IR_ISOLATED(body)                       \
    do {                                        \
        if (std::getenv("IRTEST_DIRECT"))       \
            body();                             \
        else                                    \
            QJ_ISOLATED(body());                \
    } while (0)
