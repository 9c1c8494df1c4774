#include "sim/corbelix/SimPlants.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <vector>

#include "sim/corbelix/SimStore.h"

namespace corbelixsim {

namespace {

constexpr const char* kPlantFile = "plants.json";
constexpr const char kPlantedText[] = "planted while the request ran\n";

struct Plant {
    U32 opcode = 0;
    std::string mbox;  // lower case hex, a prefix of the request's mailbox
    U64 call = 1;      // the n-th matching request of the process
    std::string path;
    U32 uid = 0;
    U64 seen = 0;
};

struct Plants {
    std::string dir;
    bool loaded = false;
    std::vector<Plant> list;
};

// An object of the library's own, not a block it leaves: the tool unloads
// the library before it exits, and a block only the library pointed at
// would be a leak then.
Plants& plants() {
    static Plants p;
    return p;
}

// The rules of `dir`'s file: [{"opcode": ..., "mbox": ..., "call": n,
// "path": "/absolute", "uid": n}].
std::vector<Plant> readPlants(const std::string& dir) {
    std::vector<Plant> out;
    Json list;
    if (dir.empty() || !readJsonFile(dir + "/" + kPlantFile, list))
        return out;
    if (!list.is_array())
        throw ScenarioError(std::string(kPlantFile) + ": not an array");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& r = list[i];
        const std::string at = std::string(kPlantFile) + "[" + std::to_string(i) + "]";
        if (!r.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(r, {"opcode", "mbox", "call", "path", "uid"}, at);
        checkUnsigned(r, "opcode", 0xFFFFFFFF, at);
        checkUnsigned(r, "call", ~0ULL, at);
        checkUnsigned(r, "uid", 0xFFFFFFFF, at);
        const Json& path = member(r, "path");
        if (!path.is_string() || path.get<std::string>().empty() || path.get<std::string>()[0] != '/')
            throw ScenarioError(at + ".path: an absolute path");
        if (member(r, "opcode").is_null())
            throw ScenarioError(at + ".opcode: the DCMD whose request plants the name");
        Plant p;
        p.opcode = static_cast<U32>(num(r, "opcode"));
        if (const Json& m = member(r, "mbox"); m.is_string()) {
            p.mbox = m.get<std::string>();
            for (char& ch : p.mbox)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (!member(r, "call").is_null())
            p.call = num(r, "call");
        if (p.call == 0)
            throw ScenarioError(at + ".call: calls are counted from 1");
        p.path = path.get<std::string>();
        p.uid = static_cast<U32>(num(r, "uid", 0));
        out.push_back(std::move(p));
    }
    return out;
}

// As another user would: a new file, never through what stands there.
void plant(const Plant& p) {
    const int fd = ::open(p.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const ssize_t put = ::write(fd, kPlantedText, sizeof kPlantedText - 1);
    (void)put;
    if (::fchown(fd, p.uid, p.uid) != 0)
        std::fprintf(stderr, "simulator: cannot give %s to uid %u\n", p.path.c_str(), p.uid);
    ::close(fd);
}

}  // namespace

void plantFor(const std::string& dir, const RequestKey& key) {
    Plants& all = plants();
    if (!all.loaded || all.dir != dir) {
        all.loaded = true;
        all.dir = dir;
        try {
            all.list = readPlants(dir);
        } catch (const std::exception& e) {
            all.list.clear();
            std::fprintf(stderr, "simulator: %s\n", e.what());
        }
    }
    if (!key.isDcmd)
        return;
    for (Plant& p : all.list) {
        if (p.opcode != key.opcode || key.mbox.compare(0, p.mbox.size(), p.mbox) != 0)
            continue;
        if (++p.seen == p.call)
            plant(p);
    }
}

}  // namespace corbelixsim
