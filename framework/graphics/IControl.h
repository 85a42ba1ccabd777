// An editor control: value slots bound to parameters, set from the editor or the plug-in side.
#pragma once

#include <vector>

namespace iplug::igraphics {

inline constexpr int kNoParameter = -1;

// Each value slot holds the index of the parameter it shows (kNoParameter for none) and a normalised
// value. Controls live on the editor thread only.
class IControl {
public:
    // A control with nVals value slots (at least one), the first bound to paramIdx.
    explicit IControl(int paramIdx = kNoParameter, int nVals = 1);
    virtual ~IControl();

    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    int NVals() const { return static_cast<int>(mVals.size()); }
    // kNoParameter for a slot index outside 0..NVals()-1.
    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // True when one of the slots shows paramIdx.
    bool LinkedToParam(int paramIdx) const;
    // 0.0 for a slot index outside 0..NVals()-1.
    double GetValue(int valIdx = 0) const;

    // The plug-in side sets slot valIdx to a normalised value (clamped to 0..1, NaN ignored) and marks
    // the control for redrawing; a bad slot index is ignored.
    virtual void SetValueFromDelegate(double normalized, int valIdx = 0);

    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty = true) { mDirty = dirty; }

private:
    struct Val {
        int paramIdx = kNoParameter;
        double value = 0.0;
    };
    bool validSlot(int valIdx) const { return valIdx >= 0 && valIdx < NVals(); }

    std::vector<Val> mVals;
    bool mDirty = true;
};

} // namespace iplug::igraphics
