// tovrane-benchrun: runs one program and tells what it cost.
//
//   tovrane-benchrun [-C DIR] [-o FILE] [-e FILE] -- PROGRAM ARGS...
//
// Prints one line: "<wall microseconds> <peak resident KiB> <exit code>"
// (the exit code is 128 + the signal when the program was killed). The time
// runs from just before the fork to the end of wait4, so every program timed
// this way pays the same process start; the peak is the child's own
// (wait4's rusage), never this program's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

int usage() {
    std::fprintf(stderr, "usage: tovrane-benchrun [-C DIR] [-o FILE] [-e FILE] -- PROGRAM ARGS...\n");
    return 2;
}

bool redirect(const char* file, int fd) {
    if (!file)
        return true;
    const int f = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (f < 0 || dup2(f, fd) < 0)
        return false;
    close(f);
    return true;
}

long long nowMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = nullptr;
    const char* out = nullptr;
    const char* err = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            return usage();
        if (std::strcmp(argv[i], "-C") == 0)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "-o") == 0)
            out = argv[++i];
        else if (std::strcmp(argv[i], "-e") == 0)
            err = argv[++i];
        else
            return usage();
    }
    if (i >= argc)
        return usage();
    char** child = argv + i;

    const long long start = nowMicros();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("tovrane-benchrun: fork");
        return 1;
    }
    if (pid == 0) {
        if ((dir && chdir(dir) != 0) || !redirect(out, STDOUT_FILENO) ||
            !redirect(err, STDERR_FILENO)) {
            std::fprintf(stderr, "tovrane-benchrun: %s\n", std::strerror(errno));
            _exit(127);
        }
        execv(child[0], child);
        std::fprintf(stderr, "tovrane-benchrun: %s: %s\n", child[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage;
    std::memset(&usage, 0, sizeof(usage));
    pid_t waited;
    do {
        waited = wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    const long long elapsed = nowMicros() - start;
    if (waited < 0) {
        std::perror("tovrane-benchrun: wait4");
        return 1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %ld %d\n", elapsed, usage.ru_maxrss, code);
    return 0;
}
