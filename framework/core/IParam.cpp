/*
 * Every Init* overload funnels into init, which orders the bounds, settles the step flag, display
 * precision and default, and clears the display texts, so the enum and bool forms must add their
 * texts after it. Constrain is the one place values are snapped and clamped, and Set,
 * FromNormalized and text parsing all use it. Shape converts between normalised values and shares
 * of the range in both directions. Text runs both ways through the same list of value and text
 * pairs.
 */
#include "framework/core/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

// Guards pow in both shape directions: a zero, negative, infinite or NaN exponent acts as 1, so
// the curve degrades to linear instead of producing nonsense.
double validExponent(double e) { return std::isfinite(e) && e > 0.0 ? e : 1.0; }

// Decimal places of a step: 0.001 -> 3, 0.0001 -> 4, 1 -> 0; 0 for a step that is not positive.
int decimalsOfStep(double step) {
    if (!(step > 0.0) || !std::isfinite(step)) return 0;
    constexpr int kMaxDecimals = 12;
    double scaled = step;
    for (int d = 0; d < kMaxDecimals; ++d) {
        // Multiplying by 10 builds up binary rounding error, so a value within a relative 1e-9 of
        // a whole number counts; a step of 0.25 becomes 2.5, then 25, and gives 2.
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) return d;
        scaled *= 10.0;
    }
    return kMaxDecimals;
}

} // namespace

double IParam::Shape::ToRangeShare(double n) const {
    return kind == kShapePowCurve ? std::pow(n, validExponent(exponent)) : n;
}

double IParam::Shape::FromRangeShare(double share) const {
    return kind == kShapePowCurve ? std::pow(share, 1.0 / validExponent(exponent)) : share;
}

void IParam::init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                  double step, const char* label, int flags, const char* group, const Shape& shape) {
    mType = type;
    mName = name ? name : "";
    mLabel = label ? label : "";
    mGroup = group ? group : "";
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    mStep = step;
    mFlags = flags;
    // Constrain divides by mStep when stepped, so a stepped parameter with a zero, negative or NaN
    // step loses the flag instead.
    if (!(mStep > 0.0) && GetStepped()) mFlags &= ~kFlagStepped; // nothing to snap to
    mShape = shape;
    mDisplayPrecision = type == kTypeDouble ? decimalsOfStep(step) : 0;
    mDisplayTexts.clear();
    // The default goes through the same snapping and clamping as any value, and a NaN default
    // falls back to the minimum.
    mDefault = Constrain(defaultVal);
    if (std::isnan(mDefault)) mDefault = mMin;
    mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape) {
    init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, shape);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label, int flags,
                     const char* group, const Shape& shape) {
    init(kTypeInt, name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, shape);
}

void IParam::InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> texts,
                      const char* label, int flags, const char* group) {
    // The count overload resets the texts, then each text is attached to 0, 1, 2 in list order. An
    // empty list still gives the single value 0.
    InitEnum(name, defaultVal, static_cast<int>(texts.size()), label, flags, group);
    int value = 0;
    for (const char* text : texts) SetDisplayText(value++, text);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                      const char* group) {
    init(kTypeEnum, name, defaultVal, 0, std::max(nEnums, 1) - 1, 1.0, label, flags | kFlagStepped, group,
         ShapeLinear());
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText) {
    init(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group,
         ShapeLinear());
    SetDisplayText(0, offText);
    SetDisplayText(1, onText);
}

void IParam::SetDisplayText(double value, const char* text) {
    // This rounding matches the rounding in GetTextForValue, so a text set for 1.4 on an enum is
    // found for 1. Setting the same value twice replaces its text.
    const double v = mType == kTypeDouble ? value : std::round(value);
    const std::string t = text ? text : "";
    for (auto& entry : mDisplayTexts) {
        if (entry.first == v) {
            entry.second = t;
            return;
        }
    }
    mDisplayTexts.emplace_back(v, t);
}

double IParam::Constrain(double plain) const {
    if (std::isnan(plain)) return plain;
    double v = plain;
    // With step 0.5, an input of 1.3 is 2.6 steps, rounds to 3 and becomes 1.5 before clamping.
    if (GetStepped()) v = std::round(v / mStep) * mStep; // std::round: halves away from zero
    return std::clamp(v, mMin, mMax);
}

void IParam::Set(double plain) {
    const double v = Constrain(plain);
    if (!std::isnan(v)) mValue.store(v, std::memory_order_relaxed);
}

double IParam::ToNormalized(double plain) const {
    const double range = GetRange();
    if (!(range > 0.0) || std::isnan(plain)) return 0.0;
    const double share = std::clamp((plain - mMin) / range, 0.0, 1.0);
    // With a pow curve of exponent 2 on 0..10, plain 2.5 is share 0.25 and normalised 0.5;
    // FromNormalized maps 0.5 back to share 0.25 and plain 2.5.
    return std::clamp(mShape.FromRangeShare(share), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
    const double n = normalized >= 0.0 ? std::min(normalized, 1.0) : 0.0; // NaN gives 0
    return Constrain(mMin + mShape.ToRangeShare(n) * GetRange());
}

int IParam::GetStepCount() const {
    if (!GetStepped()) return 0;
    // Rounding absorbs division error: a range of 0..1 with step 0.1 gives 10 even if the quotient
    // lands just below it.
    return static_cast<int>(std::round(GetRange() / mStep));
}

const char* IParam::GetTextForValue(double plain) const {
    if (std::isnan(plain)) return nullptr;
    const double v = mType == kTypeDouble ? plain : std::round(plain);
    for (const auto& entry : mDisplayTexts)
        if (entry.first == v) return entry.second.c_str();
    return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const {
    if (idx < 0 || idx >= GetNDisplayTexts()) return nullptr;
    if (value) *value = mDisplayTexts[static_cast<std::size_t>(idx)].first;
    return mDisplayTexts[static_cast<std::size_t>(idx)].second.c_str();
}

void IParam::GetDisplay(double plain, std::string& out) const {
    if (const char* text = GetTextForValue(plain)) {
        out = text;
        return;
    }
    char buf[64];
    if (mType == kTypeDouble) {
        double v = plain;
        // keep "-0.000" from showing for tiny negatives
        if (std::fabs(v) < 0.5 * std::pow(10.0, -mDisplayPrecision)) v = 0.0;
        std::snprintf(buf, sizeof buf, "%.*f", mDisplayPrecision, v);
    } else {
        const double v = std::round(plain);
        // Comparing to zero turns a rounded -0.0 (from plain -0.3) into +0.0, so it prints "0"
        // rather than "-0".
        std::snprintf(buf, sizeof buf, "%.0f", v == 0.0 ? 0.0 : v);
    }
    out = buf;
}

std::string IParam::GetDisplayText(double plain) const {
    std::string out;
    GetDisplay(plain, out);
    return out;
}

bool IParam::TryStringToValue(const char* str, double& plain) const {
    if (!str) return false;
    // Display texts are tried first and must match exactly, so on a bool "on" gives 1 before any
    // number parsing happens.
    for (const auto& entry : mDisplayTexts) {
        if (entry.second == str) {
            plain = Constrain(entry.first);
            return true;
        }
    }
    const char* p = str;
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtod stops at the first character that cannot belong to a number, so "2.5 dB" gives 2.5.
    // "inf" parses and is clamped to the maximum, while text with no number or a NaN fails.
    const double v = std::strtod(p, &end);
    if (end == p || std::isnan(v)) return false;
    plain = Constrain(v);
    return true;
}

double IParam::StringToValue(const char* str) const {
    double plain = 0.0;
    return TryStringToValue(str, plain) ? plain : Value();
}

} // namespace iplug
