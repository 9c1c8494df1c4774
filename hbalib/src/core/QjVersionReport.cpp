/*
 * Copies name and version texts out of fixed-size record fields into strings and logs them in
 * formats the caller supplies. QJComponentsOf gathers one controller's texts, and QJLogVersions
 * later writes the gathered list, so the information record need not outlive the gathering.
 */
#include "hbalib/src/core/QjVersionReport.h"

#include <algorithm>
#include <cstring>

namespace qjcore {

namespace {

// A NUL-padded record text, which may fill its field without a terminator.
template <size_t N, typename C>
std::string fieldText(const C (&field)[N]) {
    // strnlen stops at the field's end, so a text that fills all N bytes is taken whole without
    // reading past it.
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

}  // namespace

QJCtrlComponents QJComponentsOf(U32 ctrlId, const KX_CTRL_INFO& info) {
    QJCtrlComponents c;
    c.ctrlId = ctrlId;
    // The record's own count is capped at the length of its array, so a larger count cannot lead
    // the loop past it.
    const U32 count = std::min<U32>(info.imageComponentCount,
                                    sizeof info.imageComponent / sizeof info.imageComponent[0]);
    for (U32 i = 0; i < count; ++i)
        c.components.emplace_back(fieldText(info.imageComponent[i].name),
                                  fieldText(info.imageComponent[i].version));
    return c;
}

void QJLogVersions(CQJDebug* d, const QJVersionLines& lines, const KX_DRV_DRIVER_VERSION& driver,
                   const std::vector<QJCtrlComponents>& ctrls) {
    CQJDebug_Log(d, lines.level, lines.os, fieldText(driver.osName).c_str(),
                 fieldText(driver.osVersion).c_str());
    CQJDebug_Log(d, lines.level, lines.driver, fieldText(driver.driverName).c_str(),
                 fieldText(driver.driverVersion).c_str());
    for (const QJCtrlComponents& c : ctrls) {
        CQJDebug_Log(d, lines.level, lines.controller, unsigned(c.ctrlId));
        for (size_t i = 0; i < c.components.size(); ++i)
            CQJDebug_Log(d, lines.level, lines.component, unsigned(i), c.components[i].first.c_str(),
                         c.components[i].second.c_str());
    }
}

}  // namespace qjcore
