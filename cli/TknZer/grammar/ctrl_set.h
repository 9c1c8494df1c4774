// Controller property set: the value checks and the connector list of
// linkconfig.
#pragma once

// The RAID level of an automatic configuration mode (the digits of r0, wbr0
// or 0): only level 0 is supported.
bool autoModeLevelAccepted(const char* level);

// The glow-fade type: every number but 3.
bool gfTypeAccepted(const char* type);

// linkconfig conname=a,b: one connector-name attribute per non-empty name
// between the commas, in order.
void addConnectorNames(const char* names);
