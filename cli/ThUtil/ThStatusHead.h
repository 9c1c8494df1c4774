// The two members every "Command Status" object starts with.
#pragma once

#include "libmods/PelUtil/json/elements.h"

// Adds "CLI Version" and "Operating system" ("Unknown" when the platform
// gives nothing) to `status`.
void addStatusHead(json::Object& status);
