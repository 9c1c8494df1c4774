#include "sim/corbelix/SimPeriodic.h"

#include <ctime>

#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

U32 firmwareNowSeconds() {
    return firmwareTime(std::time(nullptr));
}

}  // namespace corbelixsim
