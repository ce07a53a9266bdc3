/*
 * Sets up a parameter's description and converts its value between plain, normalised and text
 * form. The Init methods all end in InitCommon, and every value stored afterwards passes through
 * Constrain, which rounds and clamps it. Only the value is atomic; the range, flags and display
 * texts are plain fields, so set-up has to be finished before other threads use the parameter.
 */
#include "framework/iparam.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

// Decimals needed to show multiples of the step exactly (at most 6).
int PrecisionForStep(double step) {
    if (!(step > 0.0) || !std::isfinite(step))
        return 0;
    int decimals = 0;
    double scaled = step;
    // A step of 0.25 goes to 2.5 and then 25, giving 2 decimals; the tolerance absorbs binary
    // rounding error.
    while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled)) {
        scaled *= 10.0;
        ++decimals;
    }
    return decimals;
}

} // namespace

void IParam::InitCommon(EParamType type, const char* name, double defaultVal, double minVal,
                        double maxVal, double step, const char* label, int flags,
                        const char* group) {
    mType = type;
    mName = name ? name : "";
    mLabel = label ? label : "";
    mGroup = group ? group : "";
    // Bounds given in reverse are swapped, since std::clamp needs the lower one first.
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    mStep = step > 0.0 ? step : 1.0;
    mFlags = flags;
    mDisplayPrecision = (type == kTypeDouble) ? PrecisionForStep(mStep) : 0;
    mDisplayTexts.clear();
    // Constrain answers a NaN with the current value, so the minimum is stored first and a NaN
    // default ends up there. Range, step and flags must also be set by now, because Constrain
    // reads them.
    mValue.store(mMin, std::memory_order_relaxed);
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group, ShapeLinear) {
    // The flags pass through as given: a whole-number parameter is rounded to its step only when
    // they include kFlagStepped.
    InitCommon(mWholeNumber ? kTypeInt : kTypeDouble, name, defaultVal, minVal, maxVal, step, label,
               flags, group);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                      const char* group) {
    InitCommon(kTypeEnum, name, defaultVal, 0.0, std::max(0, nEnums - 1), 1.0, label,
               flags | kFlagStepped, group);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                     int flags, const char* group) {
    InitCommon(kTypeInt, name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags,
                      const char* group, const char* offText, const char* onText) {
    InitCommon(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped,
               group);
    // The texts come after InitCommon, which clears the list.
    SetDisplayText(0.0, offText);
    SetDisplayText(1.0, onText);
}

void IParam::SetDisplayText(double value, const char* text) {
    const int idx = FindDisplayText(value);
    if (idx >= 0)
        mDisplayTexts[static_cast<size_t>(idx)].text = text ? text : "";
    else
        mDisplayTexts.push_back({value, text ? text : ""});
}

double IParam::Constrain(double value) const {
    if (std::isnan(value))
        return Value();
    // A stepped value is a whole multiple of its step (halves away from zero), whatever the
    // minimum is; the clamp then keeps it inside the range.
    if (GetStepped())
        value = std::round(value / mStep) * mStep;
    // With range 1 to 10 and step 3, 5 becomes 6, while 1 rounds to 0 and is lifted back to 1.
    return std::clamp(value, mMin, mMax);
}

void IParam::Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }

double IParam::ToNormalized(double plain) const {
    const double range = mMax - mMin;
    // An empty range would divide by zero, so it maps to 0.
    if (!(range > 0.0) || std::isnan(plain))
        return 0.0;
    return std::clamp((plain - mMin) / range, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
    if (std::isnan(normalized))
        return Value();
    // In a range of -10 to 10, 0.75 gives 5. The result is not rounded to the step; Set does that.
    return mMin + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin);
}

int IParam::GetNumSteps() const {
    if (!GetStepped())
        return 0;
    return static_cast<int>(std::lround((mMax - mMin) / mStep));
}

int IParam::FindDisplayText(double value) const {
    // The match is exact, so a value should be constrained before the lookup.
    for (size_t i = 0; i < mDisplayTexts.size(); ++i)
        if (mDisplayTexts[i].value == value)
            return static_cast<int>(i);
    return -1;
}

const char* IParam::GetDisplayText(double value) const {
    const int idx = FindDisplayText(value);
    // The pointer refers to the stored text and holds only until the display texts are changed.
    return idx >= 0 ? mDisplayTexts[static_cast<size_t>(idx)].text.c_str() : nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const {
    if (idx < 0 || idx >= NDisplayTexts())
        return nullptr;
    if (value)
        *value = mDisplayTexts[static_cast<size_t>(idx)].value;
    return mDisplayTexts[static_cast<size_t>(idx)].text.c_str();
}

void IParam::GetDisplay(double value, String8& text, bool withDisplayText) const {
    if (withDisplayText) {
        if (const char* shown = GetDisplayText(value)) {
            text.Set(shown);
            return;
        }
    }
    if (mType == kTypeDouble)
        text.SetFormatted(64, "%.*f", mDisplayPrecision, value);
    else
        text.SetFormatted(64, "%d", static_cast<int>(std::round(value)));
}

std::string IParam::GetDisplayString(double value, bool withDisplayText) const {
    String8 text;
    GetDisplay(value, text, withDisplayText);
    return text.Str();
}

bool IParam::StringToValue(const char* text, double& value) const {
    if (!text)
        return false;
    // Display texts go before numbers, so a text "10" attached to the value 3 yields 3.
    for (const DisplayText& entry : mDisplayTexts) {
        if (entry.text == text) {
            value = Constrain(entry.value);
            return true;
        }
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // strtod stops at the first character that does not fit, so "12 dB" reads as 12. errno is
    // cleared beforehand because success leaves an older error in place.
    if (end == text || errno == ERANGE || std::isnan(parsed))
        return false;
    value = Constrain(parsed);
    return true;
}

double IParam::StringToValue(const char* text) const {
    double value = Value();
    return StringToValue(text, value) ? value : Value();
}

} // namespace iplug
