// Controller records that the simulated firmware keeps: the tool's writes are
// stored, as hex text, under the controller's "records" member and answered
// on the next read; a scenario may preset them there.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

// The stored record `name` of the controller, zero-padded to `size` bytes;
// false when none is stored. Throws ScenarioError for a stored text that is
// not hex or is longer than the record.
bool storedRecord(const Json& ctrl, const std::string& name, size_t size, std::vector<U8>& out);
// The stored bytes as they are (a variable-length record of up to maxSize).
bool storedRecordBytes(const Json& ctrl, const std::string& name, size_t maxSize,
                       std::vector<U8>& out);

// The stored record, or zeros when none is stored.
template <typename Record>
Record recordOrZeros(const Json& ctrl, const std::string& name) {
    Record r;
    std::memset(&r, 0, sizeof(r));
    std::vector<U8> bytes;
    if (storedRecord(ctrl, name, sizeof(r), bytes))
        std::memcpy(&r, bytes.data(), sizeof(r));
    return r;
}

struct Session;
struct Call;

// The controller's entry in the live host, for changes.
Json& controllerDoc(Session& s, const Json& ctrl);
// Keeps `bytes` as the controller's record `name` and marks the host changed.
void storeRecord(Session& s, const Json& ctrl, const std::string& name, const U8* bytes, size_t n);
// The controller information record as the controller answers it, kept
// between requests until the host changes (Host::controllerInfo).
KX_CTRL_INFO identity(const Session& s, const Json& ctrl);
// Delivers `n` bytes of answer when the request reads; kOk.
U32 answer(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, const void* bytes, size_t n);
// A write must carry exactly the record.
bool carries(const QJ_DCMD_INPUT_T& in, size_t size);
// A personality bit set as the "personality" member writes it: a list of
// "RAID", "HBA", "SDS", "JBOD".
Json personalityNames(U8 bits);

// PCIe link configuration (SimPcieLink.cpp): at a start, each lane group
// takes the configuration pending for it.
void applyPendingLinkConfig(Session& s, const Json& ctrl);

}  // namespace corbelixsim
