#include "cli/CpMgmt/CmdPro/events/EventText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/ThMesg/ThMessage.h"
#include "cli/ThUtil/ThFormat.h"
#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"

namespace evttext {

namespace {

// The numbered message's text formatted with the arguments. Every argument
// is passed as the exact type its conversion names, since the formats are
// the message table's and no compiler checks them.
std::string msg(U32 id, ...) {
    ThMessage message(id);
    const std::string& format = message.getMessageString();
    va_list args;
    va_start(args, id);
    std::string text = vformatBounded(1023, format.c_str(), args);
    va_end(args);
    return text;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformatBounded(1023, format, args);
    va_end(args);
    return text;
}

// Runs the pieces in order and stops at the first one the sink refuses.
class Block {
  public:
    explicit Block(const Sink& put) : put_(put) {}
    Block& operator<<(const std::string& piece) {
        if (ok_)
            ok_ = put_(piece);
        return *this;
    }
    Block& pd(const KX_EVT_ARG_PD& p, bool oem) {
        if (ok_)
            ok_ = pdLines(p, oem, put_);
        return *this;
    }
    Block& ld(const KX_EVT_ARG_LD& l) {
        if (ok_)
            ok_ = ldLines(l, put_);
        return *this;
    }
    bool ok() const { return ok_; }

  private:
    const Sink& put_;
    bool ok_ = true;
};

std::string hexBytes(const U8* bytes, size_t count) {
    std::string line;
    for (size_t i = 0; i < count; ++i)
        line += msg(MSGID_COMMON_HEX16, static_cast<int>(bytes[i]));
    return line;
}

std::string propertiesLines(const KX_LD_PROPERTIES& p) {
    return msg(MSGID_CP_EVT_DT_EVDATA_VD_PROP_DATA, static_cast<int>(p.accessPolicy),
               static_cast<int>(p.currentCachePolicy), static_cast<int>(p.defaultCachePolicy),
               static_cast<int>(p.diskCachePolicy), p.name, static_cast<int>(p.noBGI));
}

// The lines of a degraded-media event: the drive, then either its error rate
// over a time period or its errors region by region of its capacity.
void degradedMedia(Block& out, const KX_EVT_DETAIL& evt, bool oem) {
    const auto& m = evt.args.pdDegradedMedia;
    const char* unit = m.pdInfo.unitsTB ? "TB" : "GB";
    const int capacity = static_cast<int>(m.pdInfo.capacity);
    out << msg(oem ? MSGID_CP_EVT_DT_EVDATA_PD_MEDIA_TIX : MSGID_CP_EVT_DT_EVDATA_PD_MEDIA,
               m.pdInfo.vendor, m.pdInfo.model, m.pdInfo.serialNumber, capacity, unit,
               static_cast<int>(m.badMediaErrCount), static_cast<int>(m.pd.deviceId),
               static_cast<int>(m.pd.enclIndex), static_cast<int>(m.pd.slotNumber));
    if (m.errorRate) {
        const int minutes = static_cast<int>(m.timePeriod);
        const std::string period = minutes < 60
                                       ? printed("%d Mins", minutes)
                                       : printed("%d Hours %d Mins", minutes / 60, minutes % 60);
        out << msg(MSGID_COMMON_ANYSTR, ("\t  Time Period " + period + "\n").c_str());
        return;
    }
    out << "Error Localitiy Information\n";
    const float step = static_cast<float>(capacity) / 16.0f;
    for (int i = 0; i < 16; ++i) {
        const std::string range =
            printed("%.2f %s to %.2f %s", static_cast<double>(static_cast<float>(i) * step), unit,
                    static_cast<double>(static_cast<float>(i + 1) * step), unit);
        out << printed("     Region %d (%s) is errors %d\n", i, range.c_str(),
                       static_cast<int>(m.locality[i]));
    }
}

void argumentLines(Block& out, const KX_EVT_DETAIL& evt, Form form, bool oem) {
    const KX_EVT_ARGS_UNION& a = evt.args;
    const std::string newline = msg(MSGID_COMMON_NEWLINE);
    switch (evt.argType) {
        case KX_EVT_ARGS_NONE:
            out << msg(MSGID_CP_EVT_DT_EVDATA_NONE);
            break;
        case KX_EVT_ARGS_CDB_SENSE:
            // Every byte of both fields, whatever the lengths claim.
            out.pd(a.cdbSense.pd, oem)
                << msg(MSGID_CP_EVT_DT_EVDATA_CDB, static_cast<int>(a.cdbSense.cdbLength))
                << hexBytes(a.cdbSense.cdb, sizeof(a.cdbSense.cdb)) << newline
                << msg(MSGID_CP_EVT_DT_EVDATA_CDBSENSE, static_cast<int>(a.cdbSense.senseLength))
                << hexBytes(a.cdbSense.sense, sizeof(a.cdbSense.sense)) << newline;
            break;
        case KX_EVT_ARGS_LD:
            out.ld(a.ld);
            break;
        case KX_EVT_ARGS_LD_COUNT:
            out << msg(MSGID_CP_EVT_DT_EVDATA_LDCNT, static_cast<int>(a.ldCount.count));
            out.ld(a.ldCount.ld);
            break;
        case KX_EVT_ARGS_LD_LBA:
            out << msg(MSGID_CP_EVT_DT_EVDATA_LBA, static_cast<unsigned long long>(a.ldLba.lba));
            out.ld(a.ldLba.ld);
            break;
        case KX_EVT_ARGS_LD_OWNER:
            out << msg(MSGID_CP_EVT_DT_EVDATA_VD_OWNER, static_cast<int>(a.ldOwner.prevOwner),
                       static_cast<int>(a.ldOwner.newOwner));
            out.ld(a.ldOwner.ld);
            break;
        case KX_EVT_ARGS_LD_LBA_PD_LBA:
            out << msg(MSGID_CP_EVT_DT_EVDATA_VPD_LBA_0,
                       static_cast<unsigned long long>(a.ldLbaPdLba.ldLba))
                << msg(MSGID_CP_EVT_DT_EVDATA_VPD_LBA_1,
                       static_cast<unsigned long long>(a.ldLbaPdLba.pdLba));
            out.ld(a.ldLbaPdLba.ld).pd(a.ldLbaPdLba.pd, oem);
            break;
        case KX_EVT_ARGS_LD_STATE:
            out.ld(a.ldState.ld) << msg(MSGID_CP_EVT_DT_EVDATA_STATE,
                                        static_cast<int>(a.ldState.prevState),
                                        static_cast<int>(a.ldState.newState));
            break;
        case KX_EVT_ARGS_LD_STRIP:
            out.ld(a.ldStrip.ld) << msg(MSGID_CP_EVT_DT_EVDATA_VD_STRIP,
                                        static_cast<unsigned long long>(a.ldStrip.strip));
            break;
        case KX_EVT_ARGS_PD:
            out.pd(a.pd, oem);
            break;
        case KX_EVT_ARGS_PD_ERR:
            out.pd(a.pdErr.pd, oem)
                << msg(MSGID_CP_EVT_DT_EVDATA_PD_ERROR, static_cast<int>(a.pdErr.err));
            break;
        case KX_EVT_ARGS_PD_LBA:
            out.pd(a.pdLba.pd, oem)
                << msg(MSGID_CP_EVT_DT_EVDATA_LBA, static_cast<unsigned long long>(a.pdLba.lba));
            break;
        case KX_EVT_ARGS_PD_LBA_LD:
            out.pd(a.pdLbaLd.pd, oem).ld(a.pdLbaLd.ld)
                << msg(MSGID_CP_EVT_DT_EVDATA_LBA, static_cast<unsigned long long>(a.pdLbaLd.lba));
            break;
        case KX_EVT_ARGS_PD_PROG:
            break;
        case KX_EVT_ARGS_PD_STATE:
            out.pd(a.pdState.pd, oem)
                << msg(MSGID_CP_EVT_DT_EVDATA_STATE, static_cast<int>(a.pdState.prevState),
                       static_cast<int>(a.pdState.newState));
            break;
        case KX_EVT_ARGS_PCI:
            out << msg(MSGID_CP_EVT_DT_EVDATA_PCI, static_cast<unsigned>(a.pci.vendorId),
                       static_cast<unsigned>(a.pci.deviceId),
                       static_cast<unsigned>(a.pci.subVendorId),
                       static_cast<unsigned>(a.pci.subDeviceId));
            break;
        case KX_EVT_ARGS_RATE:
            out << msg(MSGID_CP_EVT_DT_EVDATA_RATE, static_cast<int>(a.rate));
            break;
        case KX_EVT_ARGS_STR:
            out << msg(MSGID_CP_EVT_DT_EVDATA_STRING, a.str);
            break;
        case KX_EVT_ARGS_TIME: {
            // The controller clock's reading as it stands: no daylight-saving
            // correction and no since-power-on form.
            const time_t t = y2kTime() + static_cast<time_t>(a.time.rtc);
            tm local{};
            localtime_r(&t, &local);
            out << msg(MSGID_CP_EVT_DT_EVDATA_TIMEELPS, static_cast<int>(a.time.elapsedSeconds))
                << msg(MSGID_CP_EVT_DT_TIME, asctimeText(local).c_str());
            break;
        }
        case KX_EVT_ARGS_ECC:
            out << msg(MSGID_CP_EVT_DT_EVDATA_ECC, static_cast<unsigned>(a.ecc.ecar),
                       static_cast<unsigned>(a.ecc.elog), a.ecc.str);
            break;
        case KX_EVT_ARGS_LD_PROP:
            out.ld(a.ldProp.ld) << msg(MSGID_CP_EVT_DT_EVDATA_VD_PROP_PREV)
                                << propertiesLines(a.ldProp.prevProp)
                                << msg(MSGID_CP_EVT_DT_EVDATA_VD_PROP_CURR)
                                << propertiesLines(a.ldProp.newProp);
            break;
        case KX_EVT_ARGS_PD_SPARE: {
            const KX_SPARE& spare = a.pdSpare.spare;
            out.pd(a.pdSpare.pd, oem) << msg(
                MSGID_CP_EVT_DT_EVDATA_PD_SPARE, spare.spareType.isDedicated ? "Dedicated" : "",
                spare.spareType.isRevertible ? "Revertible" : "",
                spare.spareType.isEnclAffinity ? "Enclosure Affinity" : "");
            const size_t count = spare.arrayCount < 16 ? spare.arrayCount : 16;
            std::string arrays;
            for (size_t i = 0; i < count; ++i)
                arrays += msg(MSGID_COMMON_INT16, static_cast<int>(spare.arrayRef[i]));
            out << arrays << newline;
            break;
        }
        case KX_EVT_ARGS_PD_INDEX:
            out.pd(a.pdIndex.pd, oem)
                << msg(MSGID_CP_EVT_DT_EVDATA_PD_INDEX, static_cast<long>(a.pdIndex.index));
            break;
        case KX_EVT_ARGS_DIAG_PASS:
            out << msg(MSGID_CP_EVT_DT_EVDATA_DIAG_PASS, static_cast<long>(a.diagPass.passCount),
                       a.diagPass.str);
            break;
        case KX_EVT_ARGS_DIAG_FAIL:
            out << msg(MSGID_CP_EVT_DT_EVDATA_DIAG_FAIL, static_cast<long>(a.diagFail.passCount),
                       static_cast<long>(a.diagFail.offset), static_cast<int>(a.diagFail.goodData),
                       static_cast<int>(a.diagFail.badData), a.diagFail.str);
            break;
        case KX_EVT_ARGS_PD_LBA_LBA:
            out.pd(a.pdLbaLba.pd, oem) << msg(MSGID_CP_EVT_DT_EVDATA_PD_LBALBA,
                                              static_cast<unsigned long>(a.pdLbaLba.pdLba1),
                                              static_cast<unsigned long>(a.pdLbaLba.pdLba2));
            break;
        case KX_EVT_ARGS_PORT_PHY:
            out << msg(MSGID_CP_EVT_DT_EVDATA_PORT_PHY, static_cast<unsigned long>(a.portPhy.port),
                       static_cast<unsigned long>(a.portPhy.phy));
            break;
        case KX_EVT_ARGS_PD_MISSING:
            out.pd(a.pdMissing.pd, oem) << msg(MSGID_CP_EVT_DT_EVDATA_PD_MISSING,
                                               static_cast<unsigned long>(a.pdMissing.ar),
                                               static_cast<unsigned long>(a.pdMissing.row));
            break;
        case KX_EVT_ARGS_PD_ADDRESS:
            out << msg(oem ? MSGID_CP_EVT_DT_EVDATA_PD_ADDR_TIX_0
                           : MSGID_CP_EVT_DT_EVDATA_PD_ADDR_0,
                       static_cast<int>(a.pdAddr.deviceId), static_cast<int>(a.pdAddr.enclDeviceId),
                       static_cast<int>(a.pdAddr.enclIndex), static_cast<int>(a.pdAddr.slotNumber),
                       static_cast<unsigned long long>(a.pdAddr.sasAddr[0]))
                << msg(MSGID_CP_EVT_DT_EVDATA_PD_ADDR_1,
                       static_cast<unsigned long long>(a.pdAddr.sasAddr[1]));
            break;
        case KX_EVT_ARGS_PD_PATHINFO:
            out << msg(MSGID_CP_EVT_DT_EVDATA_PATH_INFO, static_cast<int>(a.pdPathInfo.path));
            break;
        case KX_EVT_ARGS_PD_DEGRADED_MEDIA:
            if (form == Form::Console)
                degradedMedia(out, evt, oem);
            else
                out << msg(MSGID_CP_EVT_DT_NONE);
            break;
        default:
            out << msg(MSGID_CP_EVT_DT_NONE);
            break;
    }
}

}  // namespace

Sink consoleSink() {
    return [](const std::string& piece) {
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, piece.c_str());
        return true;
    };
}

Sink fileSink(FileHandle* file) {
    return [file](const std::string& piece) {
        return FPRINT_MESSAGE(file, MSGID_COMMON_ANYSTR, piece.c_str()) == 0;
    };
}

long dstShiftSeconds() {
    return static_cast<long>(getdstInSec());
}

std::string asctimeText(const tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = t.tm_wday >= 0 && t.tm_wday < 7 ? kDays[t.tm_wday] : "???";
    const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "???";
    return printed("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", day, month, t.tm_mday, t.tm_hour, t.tm_min,
                   t.tm_sec, 1900 + t.tm_year);
}

std::string timeLine(U32 timeStamp) {
    if (timeStamp >= 0xFF000000u)
        return msg(MSGID_CP_EVT_DT_T_RBT, static_cast<int>(timeStamp & 0xFFFFFF));
    tm local{};
    if (!fwTimeToLocal(timeStamp, &local)) {
        const time_t t = y2kTime() + static_cast<time_t>(timeStamp);
        gmtime_r(&t, &local);
    }
    return msg(MSGID_CP_EVT_DT_TIME, asctimeText(local).c_str());
}

bool pdLines(const KX_EVT_ARG_PD& pd, bool oemWording, const Sink& put) {
    return put(msg(oemWording ? MSGID_CP_EVT_DT_EVDATA_PDDETL_TIX : MSGID_CP_EVT_DT_EVDATA_PDDETL,
                   static_cast<int>(pd.deviceId), static_cast<int>(pd.enclIndex),
                   static_cast<int>(pd.slotNumber)));
}

bool ldLines(const KX_EVT_ARG_LD& ld, const Sink& put) {
    return put(msg(MSGID_CP_EVT_DT_EVDATA_VDDETL, static_cast<int>(ld.targetId)));
}

bool eventBlock(const KX_EVT_DETAIL& evt, Form form, bool oemWording, const Sink& put) {
    Block out(put);
    if (oemWording) {
        out << msg(MSGID_CP_EVT_DT_SEQNUM_TIX, static_cast<long>(evt.seqNum));
    } else {
        out << msg(MSGID_CP_EVT_DT_SEQNUM, static_cast<unsigned>(evt.seqNum));
    }
    out << timeLine(evt.timeStamp);
    const int eventClass = evt.cl.kxEventClassLocale.eventClass;
    const unsigned locale = evt.cl.kxEventClassLocale.locale;
    if (oemWording)
        out << msg(MSGID_CP_EVT_DT_PARAM_TIX, static_cast<int>(evt.code), eventClass,
                   static_cast<int>(locale));
    else
        out << msg(MSGID_CP_EVT_DT_PARAM, static_cast<unsigned>(evt.code), eventClass, locale);
    out << msg(MSGID_CP_EVT_DT_DSCRP, evt.description) << msg(MSGID_CP_EVT_DT_EVDATA_HDR);
    argumentLines(out, evt, form, oemWording);
    return out.ok();
}

std::string eventBlockText(const KX_EVT_DETAIL& evt, Form form, bool oemWording) {
    std::string text;
    eventBlock(evt, form, oemWording, [&text](const std::string& piece) {
        text += piece;
        return true;
    });
    return text;
}

}  // namespace evttext
