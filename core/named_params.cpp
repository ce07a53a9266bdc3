/*
 * Holds the table of analyser settings and a linear search that stops at an end entry instead of
 * using a count.
 */
#include "named_params.h"

// The second column repeats host parameter indices as plain numbers, so renumbering the parameters
// means updating it. The search does not need sorted rows.
const NamedParam kNamedParams[18] = {
    {"kType", 2, 2, "%d"},
    {"kRMSChannelConfig", 5, 2, "%d"},
    {"kRMSGain", 6, 4, "%.1lf"},
    {"kRMSRefLevel", 7, 4, "%.1lf"},
    {"kRMSMode", 9, 2, "%d"},
    {"kRMSWindow", 10, 4, "%.1lf"},
    {"kRMSDelta", 8, 2, "%d"},
    {"kRMSWFilterMode", 11, 2, "%d"},
    {"kEBUChannelConfig", 18, 2, "%d"},
    {"kEBUGain", 19, 4, "%.1lf"},
    {"kEBURefLevel", 20, 4, "%.1lf"},
    {"kEBUDelta", 21, 2, "%d"},
    {"kDIALChannelConfig", 29, 2, "%d"},
    {"kDIALGain", 30, 4, "%.1lf"},
    {"kDIALRefLevel", 31, 4, "%.1lf"},
    {"kDIALDelta", 32, 2, "%d"},
    {"kDIALWindow", 33, 4, "%.1lf"},
    {nullptr, -1, 0, nullptr},
};

// Asking for -1 gives false, because the loop stops at the end entry before comparing it.
bool IsNamedParamIdx(const NamedParam* table, int paramIdx) {
    if (table == nullptr)
        return false;
    for (const NamedParam* p = table; p->paramIdx != -1; ++p)
        if (p->paramIdx == paramIdx)
            return true;
    return false;
}
