#include "libmods/System/ProgramOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reads until end of file, retrying interrupted reads.
ssize_t readSome(int fd, char* buf, size_t len) {
    for (;;) {
        const ssize_t n = read(fd, buf, len);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

}  // namespace

bool runProgramOutput(const char* path, const std::vector<std::string>& args,
                      std::string& out, std::size_t maxBytes) {
    out.clear();
    if (!path || path[0] != '/')
        return false;
    // The second pipe closes on a successful exec; a failed exec writes its
    // errno there, so "could not start" is told apart from "printed nothing".
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        closeFd(outPipe[0]);
        closeFd(outPipe[1]);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // The tool ignores SIGPIPE; the program it starts gets the usual one.
        struct sigaction usual {};
        usual.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &usual, nullptr);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDERR_FILENO);
        }
        dup2(outPipe[1], STDOUT_FILENO);
        execv(path, argv.data());
        const int code = errno;
        ssize_t ignored = write(errPipe[1], &code, sizeof(code));
        (void)ignored;
        _exit(127);
    }
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    if (pid < 0) {
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        return false;
    }
    int execErrno = 0;
    const bool execFailed = readSome(errPipe[0], reinterpret_cast<char*>(&execErrno),
                                     sizeof(execErrno)) == static_cast<ssize_t>(sizeof(execErrno));
    closeFd(errPipe[0]);
    char buf[4096];
    for (;;) {
        const ssize_t n = readSome(outPipe[0], buf, sizeof(buf));
        if (n <= 0)
            break;
        const size_t room = maxBytes > out.size() ? maxBytes - out.size() : 0;
        out.append(buf, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
    }
    closeFd(outPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (execFailed) {
        out.clear();
        return false;
    }
    return true;
}
