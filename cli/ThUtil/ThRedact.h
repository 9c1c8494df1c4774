// Keeps key material out of logs and echoes of a command.
#pragma once

#include <string>
#include <vector>

// The arguments as the shell gave them, with every secret hidden before they
// are joined: a secret keyword (securitykey, oldsecuritykey, passphrase, in
// any case; the foreign-configuration key is given as securitykey= as well)
// followed by "=" has the whole rest of its argument replaced by "********",
// blanks, quotes and further "=" included; a keyword or "keyword=" that ends
// its argument has the next argument replaced ("=" alone standing between
// them is kept).
std::vector<std::string> redactArguments(const std::vector<std::string>& args);
