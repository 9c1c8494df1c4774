// The tool's one door to the operating system beyond files: run-time library
// loading, the system log, sleeping, host identity, environment and the
// adapter driver's name and version.
#pragma once

#include <netinet/in.h>

#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/System/KxDrvDriverVersion.h"

class System {
  public:
    // Sends QJ_GET_DRIVER_VER for ctrlId into record; returns 0 or the library status.
    typedef int (*DriverVersionQuery)(U8 ctrlId, _KX_DRV_DRIVER_VERSION* record);

    static System* getInstance();

    // Set by the RAID access library's data provider; unset means no provider.
    static void setDriverVersionQuery(DriverVersionQuery query);

    // Loads lib<name>.so from the tool's library directory, then from the directory of
    // the running executable; none when neither holds it or the name has a "/".
    virtual void* loadLibrary(const std::string& name) = 0;
    virtual int freeLibrary(void* handle) = 0;
    virtual void* getFuncAddress(void* handle, const std::string& functionName) = 0;
    // The argument after eventId is the message text (const char*).
    virtual void writeLog(int priority, unsigned eventId, ...) = 0;
    virtual void sysSleep(unsigned seconds) = 0;
    // How many pauses of the run have ended: what was read before one may
    // have changed while it lasted.
    static U64 pausesEnded();
    virtual std::string getExecutablePathName(const std::string& executableName) = 0;
    virtual int getMyIpAddress(in_addr* address) = 0;
    virtual std::string getEnv(const std::string& name) = 0;
    // out holds at least 65 characters.
    virtual int getHostName(char* out) = 0;
    // out holds at least 130 characters.
    virtual int getOSVersion(char* out) = 0;
    // out holds at least 33 characters.
    virtual int getDriverVersion(char* out, U8 controllerId) = 0;
    // out holds at least 21 characters.
    virtual int getDriverName(char* out, U8 controllerId) = 0;
    virtual ~System() {}
};

// The hypervisor host's POSIX-like user world.
class SystemBrisan : public System {
  public:
    void* loadLibrary(const std::string& name) override;
    int freeLibrary(void* handle) override;
    void* getFuncAddress(void* handle, const std::string& functionName) override;
    void writeLog(int priority, unsigned eventId, ...) override;
    void sysSleep(unsigned seconds) override;
    std::string getExecutablePathName(const std::string& executableName) override;
    int getMyIpAddress(in_addr* address) override;
    std::string getEnv(const std::string& name) override;
    int getHostName(char* out) override;
    int getOSVersion(char* out) override;
    int getDriverVersion(char* out, U8 controllerId) override;
    int getDriverName(char* out, U8 controllerId) override;
};
