/*
 * Appends one line of JSON per call to a transcript in the state folder. Between hold and release
 * a single descriptor serves the calls to append; otherwise append opens and closes its own. An
 * empty folder name turns it all off, and a failed open drops the line silently.
 */
#include "sim/corbelix/SimTranscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "sim/corbelix/SimStore.h"

namespace corbelixsim {

namespace {

constexpr off_t kRotateAt = 8 * 1024 * 1024;

int openForAppend(const std::string& dir) {
    const std::string path = dir + "/" + kTranscriptFile;
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

void Transcript::hold() {
    release();
    if (!dir_.empty())
        fd_ = openForAppend(dir_);
}

void Transcript::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void Transcript::append(const Json& line) const {
    if (dir_.empty())
        return;
    const int fd = fd_ >= 0 ? fd_ : openForAppend(dir_);
    if (fd < 0)
        return;
    const std::string data = line.dump() + "\n";
    const ssize_t written = ::write(fd, data.data(), data.size());
    (void)written;
    // A descriptor kept by hold must survive for the next append.
    if (fd != fd_)
        ::close(fd);
}

void Transcript::rotateIfLarge() const {
    if (dir_.empty())
        return;
    const std::string path = dir_ + "/" + kTranscriptFile;
    struct stat st;
    // rename replaces an earlier ".1".
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kRotateAt)
        std::rename(path.c_str(), (path + ".1").c_str());
}

}  // namespace corbelixsim
