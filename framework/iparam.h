#pragma once

// One plug-in parameter: its description (name, kind, range, step, label, group, flags,
// display texts) and its current value. The value is atomic: the host, the audio thread, the
// editor and the idle timer read and write it without a lock.

#include <atomic>
#include <string>
#include <vector>

#include "framework/string8.h"

namespace iplug {

class IParam {
public:
    enum EParamType { kTypeNone = 0, kTypeBool = 1, kTypeInt = 2, kTypeEnum = 3, kTypeDouble = 4 };
    enum EFlags { kFlagsNone = 0, kFlagCannotAutomate = 1, kFlagStepped = 2 };
    // Linear mapping between plain and normalised values (the only shape in use).
    struct ShapeLinear {};

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // Every set-up leaves the parameter at its default, clamped and (when stepped) rounded.
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = kFlagsNone, const char* group = "",
                    ShapeLinear shape = ShapeLinear{});
    // A stepped whole-number list from 0 to nEnums - 1; add one display text per value.
    void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "",
                  int flags = kFlagsNone, const char* group = "");
    void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
                 int flags = kFlagsNone, const char* group = "");
    void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = kFlagsNone,
                  const char* group = "", const char* offText = "off", const char* onText = "on");
    // Marks the parameter as whole-number; a later InitDouble keeps that kind.
    void MarkWholeNumber() { mWholeNumber = true; }
    // Adds or replaces the text shown for one value.
    void SetDisplayText(double value, const char* text);

    // Plain value; Set rounds a stepped value to its step, then clamps to the range. A NaN
    // is ignored, so the value always stays inside the range.
    double Value() const { return mValue.load(std::memory_order_relaxed); }
    int Int() const { return static_cast<int>(Value()); }
    bool Bool() const { return Value() >= 0.5; }
    void Set(double value);
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    double GetNormalized() const { return ToNormalized(Value()); }
    void SetToDefault() { Set(mDefault); }

    double ToNormalized(double plain) const;
    double FromNormalized(double normalized) const;
    // Rounds and clamps a value as Set would, without storing it.
    double Constrain(double value) const;

    // Text of the current value (or of a given plain value): the display text for the value
    // when there is one and withDisplayText is on, else the number with as many decimals as
    // the step needs.
    void GetDisplay(String8& text, bool withDisplayText = true) const {
        GetDisplay(Value(), text, withDisplayText);
    }
    void GetDisplay(double value, String8& text, bool withDisplayText = true) const;
    std::string GetDisplayString(double value, bool withDisplayText = true) const;
    // Plain value for a text typed by a user or the host: a display text, else a number.
    // The result is constrained like Set. False when the text means nothing.
    bool StringToValue(const char* text, double& value) const;
    double StringToValue(const char* text) const;

    const char* GetName() const { return mName.c_str(); }
    const char* GetLabel() const { return mLabel.c_str(); }
    const char* GetGroup() const { return mGroup.c_str(); }
    EParamType Type() const { return mType; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    double GetDefault() const { return mDefault; }
    double GetDefault(bool normalized) const {
        return normalized ? ToNormalized(mDefault) : mDefault;
    }
    int GetFlags() const { return mFlags; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
    bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
    // Decimals shown for a number: as many as the step needs (0.01 -> 2, 0.1 -> 1, 1 -> 0).
    int GetDisplayPrecision() const { return mDisplayPrecision; }
    // Number of discrete host steps: (max - min) / step for stepped parameters, else 0.
    int GetNumSteps() const;

    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    // Text for a value, nullptr when it has none.
    const char* GetDisplayText(double value) const;
    // Text at a list position (in the order added); its value in value when asked.
    const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;

private:
    void InitCommon(EParamType type, const char* name, double defaultVal, double minVal,
                    double maxVal, double step, const char* label, int flags, const char* group);
    int FindDisplayText(double value) const;

    struct DisplayText {
        double value;
        std::string text;
    };

    std::string mName;
    std::string mLabel;
    std::string mGroup;
    EParamType mType = kTypeNone;
    bool mWholeNumber = false;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mDefault = 0.0;
    int mFlags = kFlagsNone;
    int mDisplayPrecision = 0;
    std::vector<DisplayText> mDisplayTexts;
    std::atomic<double> mValue{0.0};
};

} // namespace iplug
