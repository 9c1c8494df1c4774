#include "cli/TknZer/Token.h"

std::string TokenValueInt::toString() const {
    return std::to_string(value_);
}
