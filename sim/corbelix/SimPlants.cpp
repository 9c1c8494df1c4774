#include "sim/corbelix/SimPlants.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/corbelix/SimStore.h"

namespace corbelixsim {

namespace {

constexpr const char* kPlantFile = "plants.json";
constexpr const char kPlantedText[] = "planted while the request ran\n";

struct Plant {
    enum Kind { kFile, kLink, kFifo };
    U32 opcode = 0;
    std::string mbox;  // lower case hex, a prefix of the request's mailbox
    U64 call = 1;      // the n-th matching request of the process
    std::string path;
    U32 uid = 0;
    Kind kind = kFile;
    std::string target;    // kLink: what the link names
    bool replace = false;  // put over what stands at the path, as its folder's writers may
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
// "path": "/absolute", "uid": n, "kind": "file" | "link" | "fifo",
// "target": "...", "replace": bool}].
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
        checkKnownKeys(r, {"opcode", "mbox", "call", "path", "uid", "kind", "target", "replace"},
                       at);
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
        // "{pid}" is the running tool's process number, so that a test can
        // take the names a process would foresee for itself.
        for (size_t at = p.path.find("{pid}"); at != std::string::npos; at = p.path.find("{pid}", at))
            p.path.replace(at, 5, std::to_string(static_cast<long>(::getpid())));
        p.uid = static_cast<U32>(num(r, "uid", 0));
        const Json& kind = member(r, "kind");
        const std::string kindText = kind.is_string() ? kind.get<std::string>() : "file";
        if (!kind.is_null() && !kind.is_string())
            throw ScenarioError(at + ".kind: \"file\", \"link\" or \"fifo\"");
        if (kindText == "link")
            p.kind = Plant::kLink;
        else if (kindText == "fifo")
            p.kind = Plant::kFifo;
        else if (kindText != "file")
            throw ScenarioError(at + ".kind: \"file\", \"link\" or \"fifo\"");
        const Json& target = member(r, "target");
        if ((p.kind == Plant::kLink) != target.is_string() ||
            (target.is_string() && target.get<std::string>().empty()))
            throw ScenarioError(at + ".target: what a link names, for a link only");
        if (target.is_string())
            p.target = target.get<std::string>();
        checkBool(r, "replace", at);
        p.replace = flag(r, "replace");
        out.push_back(std::move(p));
    }
    return out;
}

// Makes the entry of `p` at `at` as another user would: new, never through
// what stands there, given to p.uid before anything can see it at p.path.
bool make(const Plant& p, const std::string& at) {
    if (p.kind == Plant::kLink)
        return ::symlink(p.target.c_str(), at.c_str()) == 0 &&
               ::lchown(at.c_str(), p.uid, p.uid) == 0;
    if (p.kind == Plant::kFifo)
        return ::mkfifo(at.c_str(), 0666) == 0 && ::lchown(at.c_str(), p.uid, p.uid) == 0 &&
               ::chmod(at.c_str(), 0666) == 0;
    const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const ssize_t put = ::write(fd, kPlantedText, sizeof kPlantedText - 1);
    (void)put;
    const bool given = ::fchown(fd, p.uid, p.uid) == 0;
    ::close(fd);
    return given;
}

// A plant that replaces is made beside its name and renamed over it in one
// step, as anybody who may write the folder (and, in a sticky one, owns
// what stands there) can.
void plant(const Plant& p) {
    const std::string at = p.replace ? p.path + ".planting" : p.path;
    if (!make(p, at)) {
        std::fprintf(stderr, "simulator: cannot plant %s as uid %u\n", p.path.c_str(), p.uid);
        if (p.replace)
            ::unlink(at.c_str());
        return;
    }
    if (p.replace && ::rename(at.c_str(), p.path.c_str()) != 0) {
        std::fprintf(stderr, "simulator: cannot put a plant over %s\n", p.path.c_str());
        ::unlink(at.c_str());
    }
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
