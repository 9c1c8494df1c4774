// The test program's own system log, interface list and kernel identity: the
// calls of the platform services land here, so each test decides what the host
// answers and sees what was sent.
#pragma once

#include <ifaddrs.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

namespace stub {

struct LogCall {
    std::string ident;
    int option = -1;
    int facility = -1;
    int level = -1;
    std::string format;
    std::string message;
    bool openWhenSent = false;
};

// Every message sent, in order; nothing reaches the real system log.
std::vector<LogCall>& logCalls();
// True when every openlog was matched by a closelog.
bool logClosed();

// getifaddrs answers with list (which may be null for no interfaces), fails,
// or asks the real host.
void useInterfaces(ifaddrs* list);
void failInterfaces();
void realInterfaces();
// The list last handed to freeifaddrs.
ifaddrs* freedInterfaces();

// uname answers with id, fails, or asks the real kernel.
void useUname(const utsname& id);
void failUname();
void realUname();

}  // namespace stub
