// The tables of the controller summary and of the controller show all: disk
// group topology, missing drives, virtual drives, EPD and JBOD drives,
// physical drives, enclosures and the energy pack. Each builder adds its
// table (count, list, legend) to the run's response object and only reads.
// The summary's builders and their show-all twins differ in a few rules,
// chosen by the owner.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class PhysicalDevice;
class RaidManager;

namespace summarytables {

// Which report the table belongs to; the name also heads the log lines.
enum class Owner {
    Summary,  // SwCtPrCp
    ShowAll,  // SwCtAlCp
};

// The class name the owner's log lines carry.
const char* ownerName(Owner owner);

// Drive order of every drive table: enclosure device id, then slot.
int sortPhysicalDrives(PhysicalDevice** p1, PhysicalDevice** p2);

// Each returns the status its table is judged by (0 success); a table
// without rows adds nothing.
int dgInfo(json::Object& objObj, RaidManager* rm, Owner owner);
int missingDrvTable(json::Object& objObj, RaidManager* rm);
int vdInfoTable(json::Object& objObj, RaidManager* rm, Owner owner);
int epdInfoTable(json::Object& objObj, RaidManager* rm, bool isEPD, Owner owner);
int jbodPdInfoTable(json::Object& objObj, RaidManager* rm);
int pdInfoTable(json::Object& objObj, RaidManager* rm, Owner owner);
// 0, or the enclosure processor's status when an enclosure's row failed
// (its status row is then in the detailed status).
int encInfoTable(json::Object& objObj, CpController* cpControllerPtr);
// An absent energy pack, or a controller without energy-pack commands, is
// no failure.
int bbuInfoTable(json::Object& objObj, CpController* cpControllerPtr, Owner owner);

}  // namespace summarytables
