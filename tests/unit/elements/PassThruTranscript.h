// The pass-through requests a simulated host served, one line each, for the
// drive pass-through tests, and the drive data object of one device id.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/support/SimChild.h"

namespace passthru {

using Json = nlohmann::json;

// "scsi <target> <cdb> <dir> <length> <scsiStatus>", "stp <target> <fis> <dir>
// <length> <stpFlags>" and "nvme <target> <opcode> <cdw10> <dir> <length>
// <flags>", in order.
inline std::vector<std::string> requests(const simchild::SimHost& host) {
    std::vector<std::string> lines;
    std::ifstream in(host.dir() + "/state/transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded())
            continue;
        const std::string kind = j.value("kind", "");
        const std::string target = std::to_string(j.value("target", 0u));
        const std::string dir = j.value("dir", "");
        const std::string length = std::to_string(j.value("length", 0u));
        if (kind == "scsi")
            lines.push_back("scsi " + target + " " + j.value("cdb", "") + " " + dir + " " + length +
                            " " + std::to_string(j.value("scsiStatus", 0u)));
        else if (kind == "stp")
            lines.push_back("stp " + target + " " + j.value("fis", "").substr(0, 26) + " " + dir +
                            " " + length + " " + std::to_string(j.value("stpFlags", 0u)));
        else if (kind == "nvme")
            lines.push_back("nvme " + target + " " + std::to_string(j.value("nvmeOpcode", 0u)) +
                            " " + j.value("cdw10", "") + " " + dir + " " + length + " " +
                            std::to_string(j.value("nvmeFlags", 0u)));
    }
    return lines;
}

// The requests whose line starts with `prefix`.
inline std::vector<std::string> requests(const simchild::SimHost& host, const std::string& prefix) {
    std::vector<std::string> all = requests(host), out;
    for (const std::string& l : all)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

inline std::unique_ptr<PdDataOxu> drive(Controller* ctrl, U16 deviceId) {
    return std::make_unique<PdDataOxu>(ctrl, new PdIdOxu(255, 255, deviceId, 0xFFFF));
}

// Runs body in a child over the host's first controller.
inline std::string onController(const simchild::SimHost& host,
                                const std::function<std::string(Controller*)>& body) {
    return host.run([&body] {
        Controller* ctrl = simchild::firstController();
        return ctrl ? body(ctrl) : std::string("no controller");
    });
}

inline Json scenario() {
    return simchild::fixture("drives/passthru_drives.json");
}

}  // namespace passthru
