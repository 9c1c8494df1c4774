// Device nodes for tests of writers that meet one at the name they write.
// Header-only on POSIX, like ScratchDir.h.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// A node of the same device as `systemNode` (say /dev/null) to write to. Run
// as root, the test gets a node of its own made in `folder`, so that a
// writer that goes wrong replaces that node and never the system's; anyone
// else gets the system's node, which they cannot replace. Empty when root
// cannot make a node (the test then has nothing safe to write to).
inline std::string deviceLike(const std::string& systemNode, const std::string& folder) {
    if (::geteuid() != 0)
        return systemNode;
    struct stat st {};
    const std::string own = folder + "/" + systemNode.substr(systemNode.find_last_of('/') + 1);
    if (::stat(systemNode.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) ||
        ::mknod(own.c_str(), S_IFCHR | 0666, st.st_rdev) != 0)
        return "";
    return own;
}

}  // namespace testsupport
