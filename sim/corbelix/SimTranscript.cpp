#include "sim/corbelix/SimTranscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "sim/corbelix/SimStore.h"

namespace corbelixsim {

namespace {

constexpr off_t kRotateAt = 8 * 1024 * 1024;

}  // namespace

void Transcript::append(const Json& line) const {
    if (dir_.empty())
        return;
    const std::string path = dir_ + "/" + kTranscriptFile;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const std::string data = line.dump() + "\n";
    const ssize_t written = ::write(fd, data.data(), data.size());
    (void)written;
    ::close(fd);
}

void Transcript::rotateIfLarge() const {
    if (dir_.empty())
        return;
    const std::string path = dir_ + "/" + kTranscriptFile;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kRotateAt)
        std::rename(path.c_str(), (path + ".1").c_str());
}

}  // namespace corbelixsim
