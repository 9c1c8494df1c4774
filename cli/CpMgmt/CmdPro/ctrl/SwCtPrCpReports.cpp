#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCpReports.h"

#include <cstdio>

#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/Resource.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

namespace ctrlprops {

namespace {

void fill(SwCtPrCp& cp, SwCtPrCpRun& run, int status, const std::string& name,
          const std::string& text) {
    run.statusObj.Clear();
    cp.formOpStat(run.ctrlNum, status, name, text, run.statusObj);
}

}  // namespace

void addRow(SwCtPrCp& cp, SwCtPrCpRun& run, const std::string& name, const std::string& value) {
    addRowWithStatus(cp, run, 0, name, value);
}

void addRowWithStatus(SwCtPrCp& cp, SwCtPrCpRun& run, int status, const std::string& name,
                      const std::string& text) {
    fill(cp, run, status, name, text);
    run.rows.Insert(run.statusObj);
}

void addError(SwCtPrCp& cp, SwCtPrCpRun& run, int status, const std::string& name,
              const std::string& text) {
    DEBUG_LOG(4, "SwCtPrCp::process %s failed retCode=%d", name.c_str(), status);
    fill(cp, run, status, name, text);
    run.errRows.Insert(run.statusObj);
    run.partialErr = true;
}

std::string fwText(SwCtPrCp& cp, int status) {
    return cp.getfwerrordescription(status);
}

std::string fwTextOr(SwCtPrCp& cp, int status, const char* fallback) {
    std::string text = fwText(cp, status);
    return text.empty() ? std::string(fallback) : text;
}

const char* onOff(bool on) {
    return on ? "ON" : "OFF";
}

std::string format(const char* fmt, long long value) {
    char text[100];
    // Every table format takes one int, except the 64-bit counts' "%lld".
    const std::string f(fmt);
    if (f.find("%ll") != std::string::npos)
        std::snprintf(text, sizeof text, fmt, value);
    else
        std::snprintf(text, sizeof text, fmt, static_cast<int>(value));
    return text;
}

std::string cliMessage(int id) {
    return Resource::getInstance()->getCliMessage(id);
}

Adapter& adapter(SwCtPrCpRun& run) {
    return *run.adp;
}

std::string valueText(const ValueRule& rule, long long value) {
    switch (rule.rule) {
        case Rule::Format:
            return format(rule.format, value);
        case Rule::OnIf1:
            return onOff(value == 1);
        case Rule::OnIf0:
            return onOff(value == 0);
        case Rule::OnIfSet:
            return onOff(value != 0);
        case Rule::OffIf1:
            return onOff(value != 1);
        case Rule::Words:
            if (value >= 0 && static_cast<unsigned long long>(value) < rule.wordCount)
                return rule.words[value];
            return rule.other;
    }
    return std::string();
}

int runSimple(SwCtPrCp& cp, SwCtPrCpRun& run, const SimpleProperty& p, const std::string& name) {
    run.propName = name;
    if (p.supported && !p.supported(run.ctrlInfo)) {
        addError(cp, run, 0, name,
                 p.notSupportedMessage ? cliMessage(p.notSupportedMessage) : p.notSupported);
        return 0;
    }
    long long value = 0;
    const int status = p.read(adapter(run), value);
    if (status != 0) {
        std::string text = p.failure;
        if (p.failureKind == Failure::Firmware)
            text = fwText(cp, status);
        else if (p.failureKind == Failure::FirmwareElse)
            text = fwTextOr(cp, status, p.failure);
        addError(cp, run, status, name, text);
        return status;
    }
    addRow(cp, run, name, valueText(p.value, value));
    return 0;
}

int runSimpleFromTable(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue* attr,
                       const SimpleProperty* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].token == attr->getKey())
            return runSimple(cp, run, table[i], table[i].name);
    }
    return -1;
}

std::string personalityWords(U8 bits, int oem) {
    std::string text;
    if (bits & 0x01)
        text += "RAID ";
    if (bits & 0x02)
        text += "HBA ";
    if (bits & 0x04)
        text += "SDS ";
    if (bits & 0x08)
        text += oem == 2 ? "eHBA" : "JBOD ";
    return text;
}

std::string spinDownClasses(U8 bits) {
    static const char* const kClasses[] = {"SATA HDDs", "SAS HDDs", "SATA SSDs", "SAS SSDs",
                                           "NVME SSDs"};
    std::string text;
    for (unsigned bit = 0; bit < 5; ++bit) {
        if (!(bits & (1u << bit)))
            continue;
        if (!text.empty())
            text += ", ";
        text += kClasses[bit];
    }
    return text.empty() ? "None" : text;
}

std::string idList(const ArrayList<U16>& ids) {
    std::string text;
    for (U16 i = 0; i < ids.getCount(); ++i) {
        if (i)
            text += ",";
        text += std::to_string(ids.get(i));
    }
    return text.empty() ? "None" : text;
}

}  // namespace ctrlprops
