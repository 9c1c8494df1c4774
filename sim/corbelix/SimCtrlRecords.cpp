// Controller records beyond the identity reads and the properties. What
// the tool writes is kept in the controller's "records" member (hex text of
// the record's bytes) and answered on the next read; a record nobody wrote or
// preset reads as zeros, except where noted.
#include <cstring>
#include <ctime>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr const char* kRecords = "records";

std::string recordPath(const Json& ctrl, const std::string& name) {
    return "controllers[index " + std::to_string(num(ctrl, "index")) + "]." + kRecords + "." + name;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The stored bytes of a record of any length up to maxSize.
bool storedBytes(const Json& ctrl, const std::string& name, size_t maxSize, std::vector<U8>& out) {
    const Json& records = member(ctrl, kRecords);
    if (records.is_null())
        return false;
    if (!records.is_object())
        throw ScenarioError(recordPath(ctrl, "") + ": not an object");
    const Json& value = member(records, name.c_str());
    if (value.is_null())
        return false;
    const std::string path = recordPath(ctrl, name);
    if (!value.is_string())
        throw ScenarioError(path + ": not a hex text");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() % 2 != 0)
        throw ScenarioError(path + ": odd number of hex digits");
    if (text.size() / 2 > maxSize)
        throw ScenarioError(path + ": longer than its " + std::to_string(maxSize) + "-byte record");
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            throw ScenarioError(path + ": not a hex text");
        out.push_back(static_cast<U8>(hi << 4 | lo));
    }
    return true;
}

}  // namespace

Json& controllerDoc(Session& s, const Json& ctrl) {
    const U64 index = num(ctrl, "index");
    for (Json& c : s.host.doc()["controllers"]) {
        if (num(c, "index", ~0ULL) == index)
            return c;
    }
    throw ScenarioError("no controller with index " + std::to_string(index));
}

void storeRecord(Session& s, const Json& ctrl, const std::string& name, const U8* bytes, size_t n) {
    Json& c = controllerDoc(s, ctrl);
    Json& records = c[kRecords];
    if (!records.is_object())
        records = Json::object();
    records[name] = hex(bytes, n);
    s.dirty = true;
}

KX_CTRL_INFO identity(const Session& s, const Json& ctrl) {
    return s.host.controllerInfo(ctrl);
}

U32 answer(Call& c, const QJ_DCMD_INPUT_T& in, U8* data, bool reads, const void* bytes, size_t n) {
    if (reads)
        c.deliver(data, in.dataTransferLength, bytes, n);
    return status::kOk;
}

// A write must carry exactly the record.
bool carries(const QJ_DCMD_INPUT_T& in, size_t size) {
    return in.dataTransferLength == size;
}

bool storedRecordBytes(const Json& ctrl, const std::string& name, size_t maxSize,
                       std::vector<U8>& out) {
    return storedBytes(ctrl, name, maxSize, out);
}

bool storedRecord(const Json& ctrl, const std::string& name, size_t size, std::vector<U8>& out) {
    if (!storedBytes(ctrl, name, size, out))
        return false;
    out.resize(size, 0);
    return true;
}

}  // namespace corbelixsim
