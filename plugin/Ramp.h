// A value that moves from its current value to its target across one block, then rests at the target.
#pragma once

class Ramp {
public:
    explicit Ramp(double value) noexcept : current(value), target(value) {}

    double from() const noexcept { return current; }
    double to() const noexcept { return target; }
    bool moving() const noexcept { return current != target; }

    void setTarget(double value) noexcept { target = value; }
    // At the target at once (a processing restart).
    void jumpTo(double value) noexcept { current = target = value; }
    // The end of a block: the next one starts at the target.
    void finish() noexcept { current = target; }

    // scale times the value at frame i of n: from + (i + 1)(to - from) / n, so the last frame is at the
    // target.
    void fillLinear(double* dst, int n, double scale) const noexcept {
        const double start = scale * current;
        const double d = scale * target - scale * current;
        // an int counter: its conversion to double vectorises
        for (int i = 0; i < n; ++i) dst[i] = start + (static_cast<double>(i + 1) * d) / n;
    }

private:
    double current;
    double target;
};
