// Starts a program and collects what it writes, safely from any thread
// (posix_spawn, where fork is not safe in a threaded program), with an
// optional deadline after which its process group is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

inline long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The environment of the child: ours, with `set` replacing what it names and
// the names in `drop` left out.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& set,
                                          const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool keep = true;
        for (const std::string& s : set)
            keep = keep && s.substr(0, s.find('=')) != name;
        for (const std::string& d : drop)
            keep = keep && d != name;
        if (keep)
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

struct Spawned {
    std::string out, err;
    int exitCode = -1;     // 0-255 when it ended by itself
    int signal = 0;        // the signal that ended it
    bool timedOut = false;
    bool started = false;  // false when it could not be started
};

// Runs argv (found on PATH) in `dir` (the current folder when empty) with
// the environment `env` and `input` on standard input. A deadline of 0
// seconds waits for as long as it takes.
inline Spawned spawnAndWait(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& dir, const std::string& input, int seconds) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that a deadline kills whatever the run started;
    // SIGPIPE as a shell leaves it for the programs it starts, though this
    // process ignores it.
    sigset_t usual;
    sigemptyset(&usual);
    sigaddset(&usual, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &usual);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    Spawned r;
    if (spawned != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        r.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return r;
    }
    r.started = true;
    int inFd = inPipe[1];
    size_t written = 0;
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    // A reader that goes away must not end the caller.
    signal(SIGPIPE, SIG_IGN);
    const long long deadline = seconds > 0 ? nowMs() + 1000LL * seconds : 0;
    bool outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen) {
        const long long left = deadline ? deadline - nowMs() : -1;
        if (deadline && left <= 0) {
            r.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        std::vector<pollfd> fds;
        if (outOpen)
            fds.push_back({outPipe[0], POLLIN, 0});
        if (errOpen)
            fds.push_back({errPipe[0], POLLIN, 0});
        if (inFd >= 0)
            fds.push_back({inFd, POLLOUT, 0});
        if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            if (p.fd == inFd) {
                const ssize_t n = write(inFd, input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                if (n < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            const ssize_t n = read(p.fd, buf, sizeof buf);
            if (n <= 0) {
                (p.fd == outPipe[0] ? outOpen : errOpen) = false;
                continue;
            }
            (p.fd == outPipe[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
    }
    if (inFd >= 0)
        close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

}  // namespace testsupport
