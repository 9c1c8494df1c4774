// Keeps key material out of logs and echoes of a command text.
#pragma once

#include <string>

// The command text with the value of every securitykey=, oldsecuritykey= and
// passphrase= (the foreign-configuration key is given as securitykey= as well)
// replaced by "********". Keywords match in any case, with or without blanks
// around the "="; the value is the next word, up to the following blank.
std::string redactSecrets(const std::string& commandText);
