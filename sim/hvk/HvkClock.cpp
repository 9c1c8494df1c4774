// The platform's clock, sleeps, timed waits, wake-ups and poll.
//
// The clock is virtual unless the host says "real": a sleep moves it on and
// returns at once, and a timed wait (hvkWakeWait, hvkPoll) returns when its
// event comes or the clock reaches its deadline. A test moves the clock on
// with advanceClockMs; when nothing has happened for a moment of real time
// (no event, no clock movement) while threads wait, the clock jumps to the
// earliest of their deadlines, so a run whose threads all wait still ends.
// Everything here is under the clock lock alone, which is taken after the
// session lock and never held while calling out.
#include <errno.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <set>

#include "platform/hvk/HvkPlatform.h"
#include "sim/hvk/HvkSim.h"
#include "sim/hvk/HvkSimFds.h"

namespace hvk {
struct HvkWake {
    bool signalled = false;
};
}  // namespace hvk

namespace hvksim {

namespace {

// Real time that passes without any event before a virtual clock moves on
// by itself.
constexpr auto kIdleGrace = std::chrono::milliseconds(20);

struct Clock {
    std::mutex mu;
    std::condition_variable cv;
    bool isVirtual = true;
    uint64_t nowMs = 1000000;  // virtual monotonic milliseconds
    uint64_t baseMs = 1000000;  // the monotonic value at which the wall clock read baseWall
    int64_t baseWall = 1767603600;
    uint64_t generation = 0;    // moves with every event and clock change
    bool held = false;          // a test moves the clock itself: no idle jumps
    std::multiset<uint64_t> deadlines;
    std::map<int, SimFd> fds;
    int nextFd = 1 << 20;  // far above the descriptors the process opens itself
};

Clock& clock() {
    static Clock* c = new Clock;
    return *c;
}

uint64_t realMonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint64_t nowLocked(Clock& c) {
    return c.isVirtual ? c.nowMs : realMonotonicMs();
}

void bump(Clock& c) {
    ++c.generation;
    c.cv.notify_all();
}

}  // namespace

uint64_t monotonicMs() {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    return nowLocked(c);
}

int64_t wallSeconds() {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    if (!c.isVirtual)
        return static_cast<int64_t>(std::time(nullptr));
    return c.baseWall + static_cast<int64_t>((c.nowMs - c.baseMs) / 1000);
}

bool clockIsVirtual() {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    return c.isVirtual;
}

void setClock(bool isVirtual, int64_t startSeconds) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    // The monotonic clock never goes back, also not from one session to the next.
    if (!c.isVirtual && isVirtual)
        c.nowMs = std::max(c.nowMs, realMonotonicMs());
    c.isVirtual = isVirtual;
    c.baseMs = c.nowMs;
    c.baseWall = startSeconds;
    bump(c);
}

void advanceMs(uint64_t ms) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    if (!c.isVirtual)
        return;
    c.nowMs += ms;
    bump(c);
}

void holdClock(bool hold) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    c.held = hold;
    bump(c);
}

namespace {
std::atomic<void (*)(uint32_t)> gSleepObserver{nullptr};
}  // namespace

void observeSleeps(void (*observer)(uint32_t milliseconds)) { gSleepObserver.store(observer); }

void sleepObserved(uint32_t milliseconds) {
    if (void (*observer)(uint32_t) = gSleepObserver.load())
        observer(milliseconds);
}

namespace {
std::atomic<void (*)(const hvk::HvkWake*, bool)> gWakeObserver{nullptr};
}  // namespace

void observeWakes(void (*observer)(const hvk::HvkWake* wake, bool signalled)) { gWakeObserver.store(observer); }

void wakeObserved(const hvk::HvkWake* wake, bool signalled) {
    if (void (*observer)(const hvk::HvkWake*, bool) = gWakeObserver.load())
        observer(wake, signalled);
}

void wakeWaiters() {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    bump(c);
}

namespace {

bool waitLocked(Clock& c, std::unique_lock<std::mutex>& held, uint64_t deadlineMs,
                const std::function<bool()>& ready) {
    auto registered = c.deadlines.insert(deadlineMs);
    bool result = false;
    for (;;) {
        if (ready()) {
            result = true;
            break;
        }
        const uint64_t now = nowLocked(c);
        if (deadlineMs != UINT64_MAX && now >= deadlineMs)
            break;
        if (!c.isVirtual) {
            const uint64_t left = deadlineMs == UINT64_MAX ? 1000 : deadlineMs - now;
            c.cv.wait_for(held, std::chrono::milliseconds(std::min<uint64_t>(left, 1000)));
            continue;
        }
        const uint64_t seen = c.generation;
        if (c.cv.wait_for(held, kIdleGrace) == std::cv_status::timeout && seen == c.generation && !c.held) {
            // Nothing happened: the clock moves on to the nearest deadline.
            const uint64_t next = *c.deadlines.begin();
            if (next != UINT64_MAX && next > c.nowMs) {
                c.nowMs = next;
                bump(c);
            }
        }
    }
    c.deadlines.erase(registered);
    return result;
}

}  // namespace

bool waitUntil(uint64_t deadlineMs, const std::function<bool()>& ready) {
    Clock& c = clock();
    std::unique_lock<std::mutex> held(c.mu);
    return waitLocked(c, held, deadlineMs, ready);
}

// ---------------------------------------------------------------------------
// Descriptors the stand-in serves

int simFdCreate(SimFd::Kind kind, int adapter) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    const int fd = c.nextFd++;
    SimFd f;
    f.kind = kind;
    f.adapter = adapter;
    c.fds[fd] = f;
    return fd;
}

bool simFdGet(int fd, SimFd* out) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    auto it = c.fds.find(fd);
    if (it == c.fds.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

bool simFdClose(int fd) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    const bool found = c.fds.erase(fd) != 0;
    bump(c);
    return found;
}

bool simFdSignal(int fd, bool on) {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    auto it = c.fds.find(fd);
    if (it == c.fds.end())
        return false;
    it->second.signalled = on;
    bump(c);
    return true;
}

void simNodesSignal() {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    for (auto& f : c.fds) {
        if (f.second.kind == SimFd::kNode)
            f.second.signalled = true;
    }
    bump(c);
}

void simFdsDropAll() {
    Clock& c = clock();
    std::lock_guard<std::mutex> held(c.mu);
    c.fds.clear();
    bump(c);
}

int simPoll(struct pollfd* fds, nfds_t count, int timeoutMs, int* err) {
    Clock& c = clock();
    std::unique_lock<std::mutex> held(c.mu);
    auto scan = [&]() {
        int ready = 0;
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = 0;
            if (fds[i].fd < 0)
                continue;
            auto it = c.fds.find(fds[i].fd);
            if (it == c.fds.end()) {
                fds[i].revents = POLLNVAL;
            } else if (it->second.signalled && (fds[i].events & POLLIN)) {
                fds[i].revents = POLLIN;
                // The node says once that the driver has new events.
                if (it->second.kind == SimFd::kNode)
                    it->second.signalled = false;
            }
            if (fds[i].revents != 0)
                ++ready;
        }
        return ready;
    };
    int ready = 0;
    const uint64_t deadline =
        timeoutMs < 0 ? UINT64_MAX : nowLocked(c) + static_cast<uint64_t>(timeoutMs);
    waitLocked(c, held, deadline, [&]() {
        ready = scan();
        return ready > 0;
    });
    *err = 0;
    return ready;
}

}  // namespace hvksim

namespace hvk {

int64_t hvkTime() {
    return hvksim::wallSeconds();
}

uint64_t hvkMonotonicMs() {
    return hvksim::monotonicMs();
}

void hvkSleepMs(uint32_t milliseconds) {
    hvksim::sleepObserved(milliseconds);
    if (hvksim::clockIsVirtual()) {
        hvksim::advanceMs(milliseconds);
        return;
    }
    hvksim::waitUntil(hvksim::monotonicMs() + milliseconds, [] { return false; });
}

HvkWake* hvkWakeCreate() {
    HvkWake* wake = new (std::nothrow) HvkWake;
    if (wake)
        hvksim::wakeObserved(wake, false);
    return wake;
}

void hvkWakeDestroy(HvkWake* wake) {
    delete wake;
}

void hvkWakeSignal(HvkWake* wake) {
    if (!wake)
        return;
    hvksim::waitUntil(0, [wake] {
        wake->signalled = true;
        return true;
    });
    hvksim::wakeWaiters();
    hvksim::wakeObserved(wake, true);
}

bool hvkWakeWait(HvkWake* wake, uint64_t deadlineMs) {
    if (!wake)
        return false;
    return hvksim::waitUntil(deadlineMs, [wake] { return wake->signalled; });
}

bool hvkWakeIsSignalled(HvkWake* wake) {
    if (!wake)
        return false;
    return hvksim::waitUntil(0, [wake] { return wake->signalled; });
}

int hvkWakeFdCreate() {
    return hvksim::simFdCreate(hvksim::SimFd::kWake, -1);
}

int hvkWakeFdSignal(int fd) {
    if (!hvksim::simFdSignal(fd, true)) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int hvkWakeFdClear(int fd) {
    if (!hvksim::simFdSignal(fd, false)) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

}  // namespace hvk
