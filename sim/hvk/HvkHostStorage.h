// The host side of the stand-in's storage: which drives and volumes the
// host presents as disks, their UIDs, identification pages and paths, the
// /dev/disk/by-id links, the disk images and the rescans (sim/README.md,
// "Host storage"). The storage-library calls of the seam are answered here;
// HvkSystem.cpp hands over the file calls on the host's device paths.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hvk/HvkPlatform.h"
#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Checks the `host` member of an `hvk` document; throws ScenarioError.
void checkHostStorage(const Json& hvk);

// The RAID engine's hooks. A volume made or imported waits for the next
// rescan before the host lists it; a presented volume that goes stays
// listed (stale) until then. Call the second before the volume is erased.
void hostVolumeAdded(Json& volume);
void hostVolumeRemoving(Session& s, const Json& adapter, size_t index);

// The device paths of the host that the stand-in answers: /dev/disk/by-id
// and its links, /dev/disks/<uid> and /dev/sd*.
bool hostStoragePath(const std::string& path);
// File calls on such a path (session lock held): 0 or an errno.
int hostStorageStat(Session& s, const std::string& path, bool follow, hvk::HvkFileStat* st);
int hostStorageOpen(Session& s, const std::string& path, int flags, int* fd);
int hostStorageScanDir(Session& s, const std::string& path, std::vector<std::string>* names);
// The link's target, cut to size - 1 bytes and a zero; the length or -errno.
ssize_t hostStorageReadLink(Session& s, const std::string& path, char* buffer, size_t size,
                            const std::optional<FaultEffect>& fault);
// Reads of a disk descriptor from hostStorageOpen, and its close.
ssize_t hostStorageRead(int fd, void* buffer, size_t size);
void hostStorageClosed(int fd);

}  // namespace hvksim
