// Helpers of the firmware and factory command rules.
#pragma once

// download completeflash ...: the complete-flash flag, forcehcb when given,
// then the verb and processor id.
void fwCompleteFlash(bool forceHcb);

// get <image> file=...: the image kind, then the verb and processor id of the
// image read-back.
void fwGetImage(int imageKey);

// set|get vpd [region=x] file=... and show vpd: the vpd flag and the region
// (null when not given).
void fwVpd(int verb, int processorId, const char* region);

// show|set <key>[=value] forms that repeat their verb as an attribute.
void fwShowSet(int verb, int processorId, int key, const char* value);

// get|set hwdevice ...: the device type, recorded after every option.
void fwHwDevice(int verb, const char* deviceType);

// The value of a free text that carries its own equals sign ("=x" gives "x"),
// or null when the text does not begin with one or holds nothing after it.
char* fwValueAfterEqual(char* text);
