#!/usr/bin/env python3
"""Writes the scenario of a large simulated host for the benchmarks.

The host is worked out from the arguments alone, so two runs with the same
arguments write the same file and a figure measured on it can be measured
again. Every controller is a copy of the board in host_template.json with
its own identity, its drives in enclosures of 24 slots, its disk groups of
mixed RAID levels, hot spares and some free drives.

With --it-adapters the host's HBA platform (its `hvk` member) gets as many
IT adapters, each the default host's IT adapter (tests/fixtures/hvk) with
its own identity and --it-drives drives: SAS and SATA, hard disks and SSDs,
in SES enclosures behind one expander each, an expander on each adapter phy.

With --ir-adapters it gets integrated-RAID adapters instead, each the
default host's IR adapter (/c3 there) with its own identity and --ir-drives
SAS drives in one SES enclosure behind its backplane's expander: a RAID 1
volume of the first two, a RAID 1E of the next three, a global hot spare,
the rest unconfigured.
"""

import argparse
import copy
import json
import os
import sys

# The HBA side is built with the page builders of the test fixtures, so that
# the benchmark's adapters are the ones the tests know.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                                "hvk"))
import make_fixtures as hvkpages  # noqa: E402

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


# IT adapters: an enclosure behind an expander on each of the 16 phys at most,
# so enclosures grow past 24 slots when there are more than 384 drives.
IT_PHYS = 16
# Device handles: the adapter's own device on each phy is 1-16; each
# enclosure's expander, SEP and drives follow in a block of their own.
IT_HANDLE_BASE = 0x0020
IT_ENCLOSURE_BASE = 0x0002  # enclosure handle 1 is the adapter's own
IT_KINDS = [
    {"info": hvkpages.SSP_END, "vendor": "HGSTX", "product": "HUS728T8TAL5204", "revision": "C414",
     "blocks": 15628053168, "rotationRate": 7200, "serial": "VAH"},
    {"info": hvkpages.SSP_END, "vendor": "TOSHIBX", "product": "KPM6XRUG1T92", "revision": "0102",
     "blocks": 3750748848, "rotationRate": 1, "serial": "X0E"},
    {"info": hvkpages.SATA_END, "kind": "sata", "product": "WDCX WD40EFRX-68N32N0",
     "revision": "82.00A82", "blocks": 7814037168, "rotationRate": 5400, "serial": "WD-"},
    {"info": hvkpages.SATA_END, "kind": "sata", "product": "Micronix 5300 MTFDDAK960TDS",
     "revision": "J004", "blocks": 1875385008, "rotationRate": 1, "serial": "223"},
]


def it_topology(adapter, drive_count):
    enclosures = max(1, min(IT_PHYS, (drive_count + SLOTS_PER_ENCLOSURE - 1) // SLOTS_PER_ENCLOSURE))
    slots = (drive_count + enclosures - 1) // enclosures
    base = 0x500062B300000000 + (adapter << 24)
    t = hvkpages.Topology()
    handle = IT_HANDLE_BASE
    dev = 0
    for e in range(enclosures):
        expander, sep = handle, handle + 1
        handle += 2
        encl = IT_ENCLOSURE_BASE + e
        exp_address = base + (e << 12) + 0xFFF
        connector = "C0" if e < 8 else "C1"
        # The drives on expander phys 8 on, the SEP on the phy after them.
        t.expander(expander, exp_address, encl, [e], e, connector, num_phys=8 + slots + 1)
        # Managed by the enclosure processor behind the expander (mode 4).
        t.enclosure(encl, base + (e << 12), 0x0004, slots + 1, sep)
        t.behind(sep, slots, encl, exp_address - 1, hvkpages.SEP_END, expander, 8 + slots, e, connector,
                 hvkpages.sep_target(exp_address - 1, "SXP%02X%04X" % (adapter, e)), name=exp_address - 1)
        slot_handles = []
        for slot in range(slots):
            if dev == drive_count:
                break
            slot_handles.append(handle)
            kind = IT_KINDS[(dev // KIND_RUN) % len(IT_KINDS)]
            address = base + (e << 12) + slot + 1
            target = {"vendor": kind.get("vendor", "ATA"), "product": kind["product"],
                      "revision": kind["revision"], "serial": "%s%02X%06d" % (kind["serial"], adapter, dev),
                      "wwn": "0x%X" % (address | 0x0800000000000000), "blocks": kind["blocks"],
                      "rotationRate": kind["rotationRate"]}
            if "kind" in kind:
                target["kind"] = kind["kind"]
                del target["vendor"]
            else:
                target.update({"sasAddress": "0x%X" % address, "attachedSasAddress": "0x%X" % exp_address,
                               "attachedPhy": 8 + slot})
            t.behind(handle, slot, encl, address, kind["info"], expander, 8 + slot, e, connector, target)
            handle += 1
            dev += 1
        # The enclosure processor answers for its slots as the default
        # host's does, so that the enclosure and drive commands find it.
        slot_handles += [None] * (slots - len(slot_handles))
        t.targets["0x%04X" % sep].update(hvkpages.expander_ses(base + (e << 12), slot_handles))
    return t


def make_it_adapter(i, drive_count):
    a = hvkpages.it_adapter(topology=it_topology(i, drive_count))
    a["_"] = "benchmark IT adapter %d" % i
    a["minor"] = i
    a["iocNumber"] = i
    a["pci"]["bus"] = 0x40 + i
    return a


def make_hvk(adapters, drive_count):
    return {
        "description": "Benchmark HBA platform: %d IT adapters, %d drives each" % (adapters, drive_count),
        "platform": hvkpages.platform(),
        "adapters": [make_it_adapter(i, drive_count) for i in range(adapters)],
    }


# IR adapters: 8 phys in one wide port to the backplane's expander, the
# drives on its phys 12 on, the enclosure processor on the phy after them.
IR_PHYS = 8
IR_H_EXPANDER = 0x0009
IR_H_FIRST_DRIVE = 0x000A


def ir_topology(i, base, drive_count):
    expander_address, sep_address, enclosure_id = base + 0x7F, base + 0x7E, base + 0x0100000000
    t = hvkpages.Topology()
    t.expander(IR_H_EXPANDER, expander_address, 0x0002, range(0, IR_PHYS), 0, "C0",
               num_phys=12 + drive_count + 1)
    sep = IR_H_FIRST_DRIVE + drive_count
    t.enclosure(0x0002, enclosure_id, 0x0001, drive_count, sep)
    handles = []
    for slot in range(drive_count):
        handle = IR_H_FIRST_DRIVE + slot
        address = base + 0x1000 + 4 * slot + 1
        drive = hvkpages.ir_drive(slot, address)
        drive.update({"serial": "ZC%02X%06d" % (i, slot),
                      "attachedSasAddress": "0x%X" % expander_address})
        t.behind(handle, slot, 0x0002, address, hvkpages.SSP_END, IR_H_EXPANDER, 12 + slot, 0, "C0",
                 drive)
        handles.append(handle)
    t.behind(sep, drive_count, 0x0002, sep_address, hvkpages.SEP_END, IR_H_EXPANDER, 12 + drive_count,
             0, "C0", hvkpages.sep_target(sep_address, "SXP%08X" % (base >> 8 & 0xFFFFFFFF)),
             name=sep_address)
    t.targets["0x%04X" % sep].update(hvkpages.expander_ses(enclosure_id, handles, psoc=False))
    return t


def make_ir_adapter(i, drive_count):
    base = 0x500062B30A000000 + (i << 16)
    # The page builders read the phy count and the adapter's own SAS address
    # from these two, as the fixtures' IR adapter sets them.
    saved = hvkpages.NUM_PHYS, hvkpages.HBA_SAS_ADDRESS
    hvkpages.NUM_PHYS, hvkpages.HBA_SAS_ADDRESS = IR_PHYS, base
    try:
        t = ir_topology(i, base, drive_count)
        t.enclosures[0] = (0x0001, hvkpages.sas_enclosure0(base, 0x0000, 0x0001, IR_PHYS, 0))
        a = hvkpages.ir_d7_adapter(minor=i)
        topology = hvkpages.it_adapter(t)["pages"]
    finally:
        hvkpages.NUM_PHYS, hvkpages.HBA_SAS_ADDRESS = saved
    for key in [k for k in a["pages"] if k.startswith(hvkpages.IR_TOPOLOGY_PAGES)]:
        del a["pages"][key]
    a["pages"].update({k: v for k, v in topology.items() if k.startswith(hvkpages.IR_TOPOLOGY_PAGES)})
    serial = "SP3%07d" % (1300000 + i)
    a["pages"]["9/0"] = hvkpages.page(hvkpages.mfg0("KX3816", "A0", "RAID 9600-8i IR", "03-50143-00002",
                                                    serial), "persistent", version=0)
    a["pages"]["9/5"] = hvkpages.page(hvkpages.mfg5(IR_PHYS, base), "persistent", version=5)
    a["_"] = "benchmark IR adapter %d" % i
    a["targets"] = t.targets
    a["pci"]["bus"] = 0x60 + i
    h = ["0x%04X" % (IR_H_FIRST_DRIVE + n) for n in range(drive_count)]
    a["volumes"] = [
        {"raidLevel": "raid1", "members": h[0:2], "name": "v0", "state": "optimal", "writeCache": False},
        {"raidLevel": "raid1e", "members": h[2:5], "name": "v1", "state": "optimal", "writeCache": True},
    ]
    a["hotSpares"] = [{"handle": h[5], "pool": 1}]
    return a


def make_ir_hvk(adapters, drive_count):
    return {
        "description": "Benchmark HBA platform: %d integrated-RAID adapters, %d drives each"
                       % (adapters, drive_count),
        "platform": hvkpages.platform(),
        "driver": {"support64Bit": True, "diagFlags": 2},
        "adapters": [make_ir_adapter(i, drive_count) for i in range(adapters)],
    }


def generate(controllers, drives, vds, template, it_adapters=0, it_drives=0, ir_adapters=0, ir_drives=0):
    doc = {
        "description": "Benchmark host: %d controllers, %d drives and %d virtual drives each"
                       % (controllers, drives, vds),
        "driver": template["driver"],
        "controllers": [make_controller(template["controller"], i, drives, vds)
                        for i in range(controllers)],
    }
    if it_adapters:
        doc["description"] += "; %d IT adapters, %d drives each" % (it_adapters, it_drives)
        doc["hvk"] = make_hvk(it_adapters, it_drives)
    elif ir_adapters:
        doc["description"] += "; %d integrated-RAID adapters, %d drives each" % (ir_adapters, ir_drives)
        doc["hvk"] = make_ir_hvk(ir_adapters, ir_drives)
    else:
        # Said outright, so that the host stays without HBA adapters whatever
        # the built-in host has.
        doc["hvk"] = {"description": "not the hypervisor: no HBA adapter", "platform": {"brisan": False}}
    return doc


def main(argv):
    ap = argparse.ArgumentParser(
        description="Write the scenario of a large simulated host (deterministic from its arguments).")
    ap.add_argument("--controllers", type=int, default=8)
    ap.add_argument("--drives", type=int, default=240, help="drives per controller")
    ap.add_argument("--vds", type=int, default=64, help="virtual drives per controller")
    ap.add_argument("--it-adapters", type=int, default=0, help="IT adapters of the HBA platform")
    ap.add_argument("--it-drives", type=int, default=240, help="drives per IT adapter")
    ap.add_argument("--ir-adapters", type=int, default=0, help="integrated-RAID adapters of the HBA platform")
    ap.add_argument("--ir-drives", type=int, default=24, help="drives per integrated-RAID adapter")
    ap.add_argument("-o", "--output", required=True, help="the scenario file to write")
    args = ap.parse_args(argv)
    hba = args.it_adapters or args.ir_adapters
    if not (0 if hba else 1) <= args.controllers <= 64:
        ap.error("--controllers must be 1 to 64 (0 with IT or IR adapters)")
    if not 0 <= args.it_adapters <= 64:
        ap.error("--it-adapters must be 0 to 64")
    if not 0 <= args.ir_adapters <= 64 or (args.ir_adapters and args.it_adapters):
        ap.error("--ir-adapters must be 0 to 64, and not with --it-adapters")
    if not 6 <= args.ir_drives <= 200:
        ap.error("--ir-drives must be 6 to 200")
    if not 1 <= args.it_drives <= 2048:
        ap.error("--it-drives must be 1 to 2048")
    if not 1 <= args.drives <= 2048:
        ap.error("--drives must be 1 to 2048")
    if not 0 <= args.vds <= 240:
        ap.error("--vds must be 0 to 240")
    with open(template_path()) as f:
        template = json.load(f)
    doc = generate(args.controllers, args.drives, args.vds, template, args.it_adapters, args.it_drives,
                   args.ir_adapters, args.ir_drives)
    tmp = args.output + ".tmp"
    with open(tmp, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
