#include "libmods/PelError/PelError.h"

U32 PelError::errorNumber_ = 0;

void PelError::setErrorNumber(U32 errorNumber) {
    errorNumber_ = errorNumber;
}

U32 PelError::getErrorNumber() {
    U32 value = errorNumber_;
    errorNumber_ = 0;
    return value;
}
