// The process-wide last error number: its writers store a value, its one
// reader takes it and so clears it.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class PelError {
  public:
    virtual ~PelError() {}

    static void setErrorNumber(U32 errorNumber);
    // The stored value; the store is then 0 again.
    static U32 getErrorNumber();

  private:
    static U32 errorNumber_;
};

inline void SET_PELERROR(U32 errorNumber) {
    PelError::setErrorNumber(errorNumber);
}

inline U32 GET_PELERROR() {
    return PelError::getErrorNumber();
}
