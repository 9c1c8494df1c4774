#include "sim/common/SimTranscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/common/SimStore.h"

namespace simcommon {

namespace {

constexpr off_t kRotateAt = 8 * 1024 * 1024;
// Lines held back are written once they fill this much, so a long session
// holds little of its transcript in memory.
constexpr size_t kWriteAt = 64 * 1024;

int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void writeWhole(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// A text that the dump writes as it stands: printable ASCII, nothing to escape.
bool plain(const std::string& text) {
    for (const char ch : text) {
        if (ch < 0x20 || ch > 0x7E || ch == '"' || ch == '\\')
            return false;
    }
    return true;
}

char* put(char* at, const char* text, size_t n) {
    std::memcpy(at, text, n);
    return at + n;
}

}  // namespace

TranscriptLine::Value TranscriptLine::operator[](const char* key) {
    const size_t n = std::strlen(key);
    for (Member& m : members_) {
        if (m.name == key || (m.nameSize == n && std::memcmp(m.name, key, n) == 0))
            return Value(m);
    }
    members_.push_back(Member{key, n, std::string(), false});
    return Value(members_.back());
}

void TranscriptLine::appendTo(std::string& out) const {
    // The whole line goes into room made for it at once; only a text that
    // needs escapes takes the dump's way.
    size_t room = 2;
    for (const Member& m : members_) {
        if (m.text && !plain(m.value)) {
            Json line = Json::object();
            for (const Member& each : members_)
                line[std::string(each.name, each.nameSize)] =
                    each.value.empty() && !each.text ? Json()
                    : each.text                      ? Json(each.value)
                                                     : Json::parse(each.value);
            out += line.dump();
            return;
        }
        room += m.nameSize + m.value.size() + 8;
    }
    const size_t start = out.size();
    out.resize(start + room);
    char* at = &out[start];
    *at++ = '{';
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        if (i != 0)
            *at++ = ',';
        *at++ = '"';
        at = put(at, m.name, m.nameSize);
        at = put(at, "\":", 2);
        if (m.text)
            *at++ = '"';
        if (m.value.empty() && !m.text)
            at = put(at, "null", 4);
        else
            at = put(at, m.value.data(), m.value.size());
        if (m.text)
            *at++ = '"';
    }
    *at++ = '}';
    out.resize(static_cast<size_t>(at - out.data()));
}

void Transcript::hold() {
    release();
    if (!dir_.empty()) {
        fd_ = openForAppend(dir_ + "/" + fileName_);
        holder_ = processId();
        pending_.reserve(kWriteAt + 4096);
    }
}

void Transcript::flush() {
    if (pending_.empty())
        return;
    // A forked child holds a copy of its parent's lines; the parent writes them.
    if (fd_ >= 0 && holder_ == processId())
        writeWhole(fd_, pending_);
    pending_.clear();
}

void Transcript::release() {
    flush();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void Transcript::append(const TranscriptLine& line) {
    if (dir_.empty())
        return;
    if (fd_ >= 0 && holder_ == processId()) {
        line.appendTo(pending_);
        pending_ += '\n';
        if (pending_.size() >= kWriteAt)
            flush();
        return;
    }
    // Outside a session (or in a forked child) each line is written as it
    // ends, with one write.
    pending_.clear();
    const int fd = fd_ >= 0 ? fd_ : openForAppend(dir_ + "/" + fileName_);
    if (fd < 0)
        return;
    std::string data;
    line.appendTo(data);
    data += '\n';
    const ssize_t written = ::write(fd, data.data(), data.size());
    (void)written;
    if (fd != fd_)
        ::close(fd);
}

void Transcript::rotateIfLarge() const {
    if (dir_.empty())
        return;
    const std::string path = dir_ + "/" + fileName_;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kRotateAt)
        std::rename(path.c_str(), (path + ".1").c_str());
}

}  // namespace simcommon
