// One plug-in parameter: range, step, shape, display and the current value shared between threads.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace iplug {

// Init* run once on the constructing thread, before the instance is shared. After that every member
// is safe on any thread: Set/Value/normalised conversions never allocate or lock (the audio thread
// uses them); display texts write into a caller's string (editor and host threads).
class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

    enum EFlags {
        kFlagsNone = 0,
        kFlagCannotAutomate = 0x1, // the host may not automate it
        kFlagStepped = 0x2,        // values snap to multiples of the step
        kFlagMeta = 0x4,           // changing it changes other parameters
    };

    enum EShapeKind { kShapeLinear, kShapePowCurve };

    // How a normalised value 0..1 maps onto the range: a value type, copied into the parameter.
    struct Shape {
        EShapeKind kind = kShapeLinear;
        double exponent = 1.0;

        // n -> share of the range
        double ToRangeShare(double n) const;
        // share of the range -> n
        double FromRangeShare(double share) const;
    };
    // plain = min + n * (max - min)
    struct ShapeLinear : Shape {
        ShapeLinear() : Shape{kShapeLinear, 1.0} {}
    };
    // plain = min + n^exponent * (max - min); a non-positive or non-finite exponent acts as 1
    struct ShapePowCurve : Shape {
        explicit ShapePowCurve(double exponent) : Shape{kShapePowCurve, exponent} {}
    };

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // A continuous value (stepped only with kFlagStepped); step gives the display decimals.
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = kFlagsNone, const char* group = "",
                    const Shape& shape = ShapeLinear());
    // A whole number, always stepped by 1; shows without decimals.
    void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
                 int flags = kFlagsNone, const char* group = "", const Shape& shape = ShapeLinear());
    // Values 0..texts.size()-1, each shown as its text (value 0 first).
    void InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> texts,
                  const char* label = "", int flags = kFlagsNone, const char* group = "");
    // Values 0..nEnums-1 without texts yet; add them with SetDisplayText.
    void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "",
                  int flags = kFlagsNone, const char* group = "");
    // 0 or 1, shown as offText / onText.
    void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = kFlagsNone,
                  const char* group = "", const char* offText = "off", const char* onText = "on");
    // Gives a value a display text (an int, enum or bool value is rounded to a whole number); init time only.
    void SetDisplayText(double value, const char* text);

    // Current plain value.
    double Value() const { return mValue.load(std::memory_order_relaxed); }
    bool Bool() const { return Value() >= 0.5; }
    int Int() const { return static_cast<int>(Value()); }

    // Stores Constrain(plain); a NaN leaves the value unchanged.
    void Set(double plain);
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }
    double GetNormalized() const { return ToNormalized(Value()); }

    // Stepped: rounded to the nearest multiple of the step, halves away from zero. Then every value is
    // clamped to [min, max]. NaN is returned unchanged.
    double Constrain(double plain) const;
    // plain -> normalised by the shape, clamped to 0..1 (0 when the range is empty or plain is NaN)
    double ToNormalized(double plain) const;
    // normalised (clamped to 0..1) -> plain by the shape, then Constrain
    double FromNormalized(double normalized) const;

    double GetDefault(bool normalized = false) const {
        return normalized ? ToNormalized(mDefault) : mDefault;
    }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    // 0 for a continuous parameter; otherwise the number of steps across the range (n-1 for an enum of n).
    int GetStepCount() const;
    int GetDisplayPrecision() const { return mDisplayPrecision; }

    EParamType Type() const { return mType; }
    int GetFlags() const { return mFlags; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
    bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
    bool GetMeta() const { return (mFlags & kFlagMeta) != 0; }
    const Shape& GetShape() const { return mShape; }

    const char* GetName() const { return mName.c_str(); }
    const char* GetLabel() const { return mLabel.c_str(); }
    const char* GetGroup() const { return mGroup.c_str(); }

    // Display text of a plain value: an enum/bool its text; an int the whole number; a double with
    // GetDisplayPrecision() decimals (0.3 with step 0.001 shows "0.300"). No label is appended.
    void GetDisplay(double plain, std::string& out) const;
    void GetDisplay(std::string& out) const { GetDisplay(Value(), out); }
    std::string GetDisplayText(double plain) const;

    int GetNDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    // Text number idx (in the order they were given), or nullptr; *value receives its value.
    const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;
    // The text given to a value, or nullptr.
    const char* GetTextForValue(double plain) const;

    // Host text to plain value: a display text (exact match) gives its value; otherwise a leading
    // number (a label after it is ignored), constrained. False when the text is neither.
    bool TryStringToValue(const char* str, double& plain) const;
    // As above; the current value when the text means nothing.
    double StringToValue(const char* str) const;

private:
    void init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
              const char* label, int flags, const char* group, const Shape& shape);

    // parameters
    EParamType mType = kTypeNone;
    std::string mName;
    std::string mLabel;
    std::string mGroup;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mDefault = 0.0;
    int mFlags = kFlagsNone;
    int mDisplayPrecision = 0;
    Shape mShape;
    std::vector<std::pair<double, std::string>> mDisplayTexts;

    // state
    std::atomic<double> mValue{0.0};
    static_assert(std::atomic<double>::is_always_lock_free);
};

} // namespace iplug
