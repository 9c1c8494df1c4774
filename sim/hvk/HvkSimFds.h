// The descriptors of the seam that the stand-in serves itself: the driver's
// control node and the wake-up descriptors. They live under the clock lock,
// since poll waits on them.
#pragma once

#include <poll.h>

namespace hvksim {

struct SimFd {
    // kDisk: a host disk (HvkHostStorage.cpp); kText: a driver /proc entry (HvkSystem.cpp)
    enum Kind { kNode, kWake, kDisk, kText } kind = kNode;
    int adapter = -1;
    // Wake-up: signalled. Node: the driver has new events to tell.
    bool signalled = false;
};

int simFdCreate(SimFd::Kind kind, int adapter);
bool simFdGet(int fd, SimFd* out);
bool simFdClose(int fd);
bool simFdSignal(int fd, bool on);
// Every open control node becomes readable.
void simNodesSignal();
void simFdsDropAll();
// poll(2) over the stand-in's descriptors; others answer POLLNVAL.
int simPoll(struct pollfd* fds, nfds_t count, int timeoutMs, int* err);

}  // namespace hvksim
