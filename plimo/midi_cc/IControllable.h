// A control that can show which MIDI controller drives it and over which range.
#pragma once

namespace plimo::midi_cc {

class IControllable {
public:
    virtual ~IControllable() = default;
    // The control is now bound to controller cc.
    virtual void setMappedCC(int cc) = 0;
    // The control's binding spans the normalised range min..max.
    virtual void setMappedRange(double min, double max) = 0;
};

} // namespace plimo::midi_cc
