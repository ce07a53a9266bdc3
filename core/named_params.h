#pragma once

#include <cstdint>

// One analyser setting that a preset recall may be restricted to.
struct NamedParam {
    const char* name;  // enumerator name, e.g. "kType"
    int32_t paramIdx;  // host parameter index; -1 ends a table
    int32_t paramType; // framework parameter kind: 2 whole number, 4 real
    const char* format;
};

// The 17 analyser settings of the three measurement types, then the end entry.
extern const NamedParam kNamedParams[18];

// True when the index is listed in the table before its end entry.
bool IsNamedParamIdx(const NamedParam* table, int paramIdx);
