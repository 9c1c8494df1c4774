#!/usr/bin/env python3
"""Writes the scenario of a large simulated host for the benchmarks.

The host is worked out from the arguments alone, so two runs with the same
arguments write the same file and a figure measured on it can be measured
again. Every controller is a copy of the board in host_template.json with
its own identity, its drives in enclosures of 24 slots, its disk groups of
mixed RAID levels, hot spares and some free drives.
"""

import argparse
import copy
import json
import os
import sys

SLOTS_PER_ENCLOSURE = 24
# Enclosure device ids sit above every drive's, as a backplane's SES device does.
ENCLOSURE_DEVICE_BASE = 0x0800

# Drive kinds, in runs of half an enclosure so that a disk group is made of
# one kind, as an administrator builds them.
KIND_RUN = 12
KINDS = [
    {"interface": "SAS", "media": "HDD", "vendor": "HGSTX", "product": "HUS728T8TAL5204",
     "revision": "C414", "blocks": 15628053168, "serial": "VAH"},
    {"interface": "SAS", "media": "SSD", "vendor": "TOSHIBX", "product": "KPM6XRUG1T92",
     "revision": "0102", "blocks": 3750748848, "serial": "X0E"},
    {"interface": "SATA", "media": "HDD", "product": "WDCX WD40EFRX-68N32N0",
     "revision": "82.00A82", "blocks": 7814037168, "serial": "WD-"},
    {"interface": "SATA", "media": "SSD", "product": "Micronix 5300 MTFDDAK960TDS",
     "revision": "J004", "blocks": 1875385008, "serial": "223"},
    {"interface": "NVMe", "media": "SSD", "product": "KX NVMe PM1733 3.84TB",
     "revision": "EPK98B5Q", "blocks": 7501476528, "serial": "S4Y"},
]

# Disk group shapes in the order they are handed out: (level, spans, drives per span).
GROUP_SHAPES = [
    (5, 1, 4),
    (1, 1, 2),
    (6, 1, 5),
    (10, 2, 2),
    (0, 1, 2),
    (50, 2, 3),
    (60, 2, 4),
]

# Virtual drives are small so that up to 16 of them share a disk group.
VD_BLOCKS = 16 * 1024 * 1024 * 2  # 16 GiB of 512-byte blocks
MAX_VDS_PER_GROUP = 16
READ_POLICIES = ["ra", "nora", "adaptive"]
WRITE_POLICIES = ["wb", "wt", "awb"]
STRIPS = [64, 256, 128, 512]


def template_path():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "host_template.json")


def make_drives(ctrl_index, drive_count):
    drives = []
    for dev in range(drive_count):
        kind = KINDS[(dev // KIND_RUN) % len(KINDS)]
        d = {
            "deviceId": dev,
            "interface": kind["interface"],
            "media": kind["media"],
            "product": kind["product"],
            "revision": kind["revision"],
            "serial": "%s%02X%06d" % (kind["serial"], ctrl_index, dev),
            "blocks": kind["blocks"],
            "blockSize": 512,
            "enclosure": ENCLOSURE_DEVICE_BASE + dev // SLOTS_PER_ENCLOSURE,
            "slot": dev % SLOTS_PER_ENCLOSURE,
        }
        if "vendor" in kind:
            d["vendor"] = kind["vendor"]
        drives.append(d)
    return drives


def make_enclosures(ctrl_index, drive_count):
    count = (drive_count + SLOTS_PER_ENCLOSURE - 1) // SLOTS_PER_ENCLOSURE
    return [{
        "deviceId": ENCLOSURE_DEVICE_BASE + e,
        "sasAddress": "0x%016X" % (0x500062B200000000 + (ctrl_index << 16) + (e << 4) + 0xF),
        "vendor": "KX",
        "product": "Expander 24",
        "revision": "0213",
        "slots": SLOTS_PER_ENCLOSURE,
        "connector": e % 2,
        "position": e // 2 + 1,
    } for e in range(count)]


def plan_groups(drive_count, vd_count):
    """Hands out disk groups over runs of one drive kind; returns the groups
    (level, spans of device ids) and the device ids left over."""
    groups = []
    used = set()
    # Enough groups that no group holds more than 16 virtual drives, and never
    # so many drives in groups that no spare or free drive is left.
    min_groups = (vd_count + MAX_VDS_PER_GROUP - 1) // MAX_VDS_PER_GROUP
    keep_back = max(2, drive_count // 12)
    dev = 0
    shape = 0
    while vd_count and len(groups) < vd_count:
        level, spans, per_span = GROUP_SHAPES[shape % len(GROUP_SHAPES)]
        size = spans * per_span
        run_end = (dev // KIND_RUN + 1) * KIND_RUN
        if dev + size > run_end:
            dev = run_end  # the rest of the run stays free
        if dev + size > drive_count - keep_back:
            if len(groups) >= min_groups or size == 2:
                break
            shape += 1  # try a smaller shape before giving up
            continue
        members = list(range(dev, dev + size))
        used.update(members)
        groups.append((level, [members[s * per_span:(s + 1) * per_span] for s in range(spans)]))
        dev += size
        shape += 1
    if len(groups) < min_groups:
        raise SystemExit("genhost: %d drives cannot hold %d virtual drives" % (drive_count, vd_count))
    left = [d for d in range(drive_count) if d not in used]
    return groups, left


def make_configuration(drive_count, vd_count):
    groups, left = plan_groups(drive_count, vd_count)
    disk_groups = [{"raid": level, "spans": spans} for level, spans in groups]
    vds = []
    for t in range(vd_count):
        g = t % len(groups)
        vds.append({
            "targetId": t,
            "diskGroup": g,
            "name": "VD%03d" % t,
            "blocks": VD_BLOCKS,
            "strip": STRIPS[t % len(STRIPS)],
            "readPolicy": READ_POLICIES[t % len(READ_POLICIES)],
            "writePolicy": WRITE_POLICIES[(t // 3) % len(WRITE_POLICIES)],
        })
    # Every fourth drive left over is a hot spare (global and dedicated in
    # turn); the others stay unconfigured.
    spares = []
    for n, d in enumerate(left[::4]):
        spare = {"drive": d}
        if n % 2 == 1 and groups:
            spare["dedicatedTo"] = [n % len(groups)]
        spares.append(spare)
    return disk_groups, vds, spares


def make_phys(drive_count):
    # Each PHY of the board reaches an enclosure's expander; drives sit behind it.
    enclosures = (drive_count + SLOTS_PER_ENCLOSURE - 1) // SLOTS_PER_ENCLOSURE
    phys = []
    for p in range(16):
        phy = {"connector": p // 8, "port": p // 4, "currentSpeed": "12G"}
        if p // 4 >= enclosures:
            phy = {"connector": p // 8}
        else:
            phy["device"] = "edgeExpander"
        phys.append(phy)
    return phys


def make_controller(template, i, drive_count, vd_count):
    c = {"index": i}
    c.update(copy.deepcopy(template))
    c["serialNo"] = "SKB%07d" % (4100000 + i)
    c["sasAddress"] = "0x%016X" % (0x500062B2001A0000 + (i << 8) + 0x80)
    c["pci"]["bus"] = 0x17 + 0x10 * i
    c["limits"]["maxPds"] = max(240, drive_count)
    c["limits"]["maxConfigurablePds"] = max(240, drive_count)
    c["limits"]["maxLDs"] = max(240, vd_count)
    c["manufacturing"]["serialNumber"] = c["serialNo"]
    c["enclosures"] = make_enclosures(i, drive_count)
    c["drives"] = make_drives(i, drive_count)
    c["diskGroups"], c["virtualDrives"], c["spares"] = make_configuration(drive_count, vd_count)
    c["phys"] = make_phys(drive_count)
    return c


def generate(controllers, drives, vds, template):
    return {
        "description": "Benchmark host: %d controllers, %d drives and %d virtual drives each"
                       % (controllers, drives, vds),
        "driver": template["driver"],
        "controllers": [make_controller(template["controller"], i, drives, vds)
                        for i in range(controllers)],
    }


def main(argv):
    ap = argparse.ArgumentParser(
        description="Write the scenario of a large simulated host (deterministic from its arguments).")
    ap.add_argument("--controllers", type=int, default=8)
    ap.add_argument("--drives", type=int, default=240, help="drives per controller")
    ap.add_argument("--vds", type=int, default=64, help="virtual drives per controller")
    ap.add_argument("-o", "--output", required=True, help="the scenario file to write")
    args = ap.parse_args(argv)
    if not 1 <= args.controllers <= 64:
        ap.error("--controllers must be 1 to 64")
    if not 1 <= args.drives <= 2048:
        ap.error("--drives must be 1 to 2048")
    if not 0 <= args.vds <= 240:
        ap.error("--vds must be 0 to 240")
    with open(template_path()) as f:
        template = json.load(f)
    doc = generate(args.controllers, args.drives, args.vds, template)
    tmp = args.output + ".tmp"
    with open(tmp, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
