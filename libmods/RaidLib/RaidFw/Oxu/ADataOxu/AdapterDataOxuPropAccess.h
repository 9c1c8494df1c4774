// The getter and setter patterns that every controller property accessor
// follows; only the property sources include this. A getter or setter loads
// the property records first and passes a failed load up unchanged, touching
// nothing; no accessor sends a command of its own, so every change waits in
// the held copy for the end-update call.
#pragma once

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

template <typename Out, typename Read>
int AdapterDataOxu::getProp(const char* name, PropLog log, Out* out, Read read) {
    const int status = heldProp(name, log, false);
    if (status != 0)
        return status;
    if (!out)
        return -1;
    *out = static_cast<Out>(read(*kxCtrlPropPtr_));
    if (log == PropLog::WithValue)
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s value = %u retCode = %d", name,
                  static_cast<unsigned>(*out), status);
    else if (log == PropLog::Plain)
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return 0;
}

template <typename Write>
int AdapterDataOxu::setProp(const char* name, PropLog log, const void* in, Write write) {
    const int status = heldProp(name, log, false);
    if (status != 0)
        return status;
    if (!in)
        return -1;
    write(*kxCtrlPropPtr_);
    // Raised even for an unchanged value: the caller asked for the write.
    kxAdpPropertiesChanged_ = true;
    if (log != PropLog::Silent)
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return 0;
}

template <typename Out, typename Read>
int AdapterDataOxu::getProp2(const char* name, Out* out, Read read) {
    const int status = heldProp(name, PropLog::Plain, true);
    if (status != 0)
        return status;
    if (!out)
        return -1;
    *out = static_cast<Out>(read(kxCtrlPropExtPtr_->ctrlProp2));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return 0;
}

template <typename Write>
int AdapterDataOxu::setProp2(const char* name, Write write) {
    const int status = heldProp(name, PropLog::Plain, true);
    if (status != 0)
        return status;
    write(kxCtrlPropExtPtr_->ctrlProp2);
    kxCtrlPropertiesExtChanged_ = true;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return 0;
}
