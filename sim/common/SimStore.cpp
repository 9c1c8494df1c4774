#include "sim/common/SimStore.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "sim/common/SimJsonPrint.h"

namespace simcommon {

namespace {

// A state file this large is not one the simulator wrote.
constexpr off_t kMaxJsonFile = 64 * 1024 * 1024;

std::string why(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string homeDir() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

void writeAll(int fd, const char* data, size_t size, const std::string& path) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw StoreError(why("cannot write", path));
        }
        done += static_cast<size_t>(n);
    }
}

std::atomic<long> knownPid{0};

void forgetPid() {
    knownPid.store(0, std::memory_order_relaxed);
}

// Builds the document a parse gives, member for member and in the same
// order, without the cost of growing each object in place: an object's
// members are gathered first and placed once it ends (growing it member by
// member copies every member it holds, whole sub-trees included, each time
// it grows). A member named twice keeps its first place and its last value,
// as a parse keeps them.
class DocumentBuilder {
  public:
    explicit DocumentBuilder(Json& out) : out_(out) {}

    bool null() { return put(Json()); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
    // Texts are copied out of the parser's buffer, never moved: a moved one
    // keeps the room the buffer grew to while it was read, up to twice its
    // length, and the next text then grows a new buffer from nothing.
    bool string(Json::string_t& v) { return put(Json(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        frames_.emplace_back();
        frames_.back().object = true;
        return true;
    }
    bool key(Json::string_t& k) {
        frames_.back().key = std::string(k);
        return true;
    }
    bool end_object() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        Json obj = Json::object();
        Json::object_t& members = *obj.get_ptr<Json::object_t*>();
        members.reserve(f.members.size());
        for (auto& m : f.members) {
            auto same = std::find_if(members.begin(), members.end(),
                                     [&](const auto& e) { return e.first == m.first; });
            if (same != members.end())
                same->second = std::move(m.second);
            else
                members.emplace_back(std::move(m.first), std::move(m.second));
        }
        return put(std::move(obj));
    }
    bool start_array(std::size_t) {
        frames_.emplace_back();
        return true;
    }
    bool end_array() {
        // Placed in a vector of its exact size, as an object's members are:
        // the one grown while it was read may hold twice the room.
        std::vector<Json>& items = frames_.back().items;
        Json arr = Json::array();
        Json::array_t& placed = *arr.get_ptr<Json::array_t*>();
        placed.reserve(items.size());
        std::move(items.begin(), items.end(), std::back_inserter(placed));
        frames_.pop_back();
        return put(std::move(arr));
    }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw e;
    }

  private:
    struct Frame {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> items;
    };

    bool put(Json v) {
        if (frames_.empty())
            out_ = std::move(v);
        else if (frames_.back().object)
            frames_.back().members.emplace_back(std::move(frames_.back().key), std::move(v));
        else
            frames_.back().items.push_back(std::move(v));
        return true;
    }

    Json& out_;
    std::vector<Frame> frames_;
};

}  // namespace

long processId() {
    long pid = knownPid.load(std::memory_order_relaxed);
    if (pid != 0)
        return pid;
    pid = static_cast<long>(::getpid());
    // Kept only once a fork is sure to forget it in the child.
    static const bool forgotten = ::pthread_atfork(nullptr, nullptr, forgetPid) == 0;
    if (forgotten)
        knownPid.store(pid, std::memory_order_relaxed);
    return pid;
}

std::string stateDirFromEnvironment() {
    const char* dir = std::getenv("TOVRANE_SIM_DIR");
    if (dir && dir[0] != '\0')
        return dir;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/tovrane-sim";
    const std::string home = homeDir();
    if (home.empty())
        return "";
    return home + "/.local/state/tovrane-sim";
}

void makeStateDir(const std::string& dir) {
    if (dir.empty())
        throw StoreError("no state folder");
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw StoreError(why("cannot create", part));
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StoreError("the state folder " + dir + " is not a folder");
}

void FolderLock::acquire(const std::string& dir, const char* lockFile) {
    release();
    const std::string path = dir + "/" + lockFile;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw StoreError(why("cannot open", path));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const std::string message = why("cannot lock", path);
        ::close(fd);
        throw StoreError(message);
    }
    fd_ = fd;
}

void FolderLock::release() {
    if (fd_ < 0)
        return;
    // Closing the only descriptor of the open file releases the lock.
    ::close(fd_);
    fd_ = -1;
}

bool readJsonFile(const std::string& path, Json& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw StoreError(why("cannot open", path));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJsonFile) {
        ::close(fd);
        throw StoreError(path + ": not a regular file of a sensible size");
    }
    // Room for the whole file at once: grown by appends, a large state is
    // copied again at every doubling and ends in up to twice its size.
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string message = why("cannot read", path);
            ::close(fd);
            throw StoreError(message);
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
        if (data.size() > static_cast<size_t>(kMaxJsonFile)) {
            ::close(fd);
            throw StoreError(path + ": too large");
        }
    }
    ::close(fd);
    try {
        Json doc;
        DocumentBuilder builder(doc);
        Json::sax_parse(data, &builder);
        out = std::move(doc);
    } catch (const Json::parse_error& e) {
        throw ScenarioError(path + ": " + e.what());
    }
    return true;
}

void writeJsonFileAtomically(const std::string& path, const Json& doc, bool durable) {
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by an earlier process of the same id that died mid-write.
        ::unlink(tmp.c_str());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0)
        throw StoreError(why("cannot create", tmp));
    try {
        printJson(doc, [fd, &tmp](const char* data, size_t size) { writeAll(fd, data, size, tmp); });
        if (durable && ::fsync(fd) != 0)
            throw StoreError(why("cannot flush", tmp));
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        throw StoreError(why("cannot close", tmp));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string message = why("cannot replace", path);
        ::unlink(tmp.c_str());
        throw StoreError(message);
    }
    if (!durable)
        return;
    // The rename itself is durable only once the folder is flushed.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace simcommon
