/*
 * Tests how an IParam maps between normalised and plain values, snaps and clamps what it is given,
 * formats values as display text and parses text back. Most tests are tables. Each case builds a
 * fresh IParam through one of the init helpers below, which set range, step and power-curve shape
 * the way a plug-in constructor would. The case then checks the result against a number traced by
 * hand from that range and shape. Tolerance 0.0 means an exact match.
 */
#include "framework/core/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using iplug::IParam;

namespace {

// The kinds of parameter a plug-in declares, initialised the way its constructor does.
void initCompression(IParam& p) { p.InitDouble("compression amnt", 0.3, 0., 1., 0.001); }
// Range -1 to 15 in unit steps gives 16 steps. Normalised 0.5 goes through the 1.7 curve to -1 +
// 16 * 0.5^1.7 ≈ 3.92, which the integer step rounds to 4.
void initOrder(IParam& p) { p.InitInt("order", 1, -1, 15, "", 0, "", IParam::ShapePowCurve(1.7)); }
void initDebrick(IParam& p) {
    // With exponent 0.125 on a 0 to 1 range, normalised 0.5 maps to 0.5^0.125 ≈ 0.917.
    p.InitDouble("debrick", 0., 0., 1., 0.0001, "", 0, "", IParam::ShapePowCurve(0.125));
}
void initFltHz(IParam& p) {
    // 0.5^3.5 ≈ 0.0884, scaled by the 21999 span and offset by the minimum 1, gives ≈ 1945.46.
    p.InitDouble("flt hz", 22000., 1., 22000., 0.01, "", 0, "", IParam::ShapePowCurve(3.5));
}
void initFltRes(IParam& p) {
    // Exponent 0.5: normalised 0.5 maps to √0.5 ≈ 0.707, and the default 0.5 maps back to
    // normalised 0.25.
    p.InitDouble("flt res", 0.5, 0., 1., 0.001, "", 0, "", IParam::ShapePowCurve(0.5));
}
void initFltMix(IParam& p) {
    // Exponent 0.75: normalised 0.5 maps to 0.5^0.75 ≈ 0.595.
    p.InitDouble("flt mix", 1., 0., 1., 0.001, "", 0, "", IParam::ShapePowCurve(0.75));
}
void initPosition(IParam& p) {
    // Five texts give the range 0 to 4 with step 1. Normalised 0.375 lands on 1.5, and 0.37 lands
    // on 1.48.
    p.InitEnum("flt position", 0, {"post \xCE\x94", "post comp", "post wet", "post mix", "off"});
}
void initPolarity(IParam& p) { p.InitEnum("wet polarity", 0, {"auto", "+", "-"}); }

using Init = std::function<void(IParam&)>;

struct NormalizedCase {
    const char* name;
    Init init;
    double normalized;
    double expected;
    double tolerance;
};

// FromNormalized and SetNormalized followed by Value are checked against the same expectation, so
// the setter must apply the same shape and snapping as the pure conversion.
TEST(IParam, NormalizedToPlainFollowsTheShapeAndSnapsSteppedValues) {
    const std::vector<NormalizedCase> cases = {
        // -1 + 16 * 0.5^1.7 = 3.92..., rounded after conversion
        {"order", initOrder, 0.5, 4.0, 0.0},
        {"order", initOrder, 0.0, -1.0, 0.0},
        {"order", initOrder, 1.0, 15.0, 0.0},
        {"flt hz", initFltHz, 0.5, 1.0 + std::pow(0.5, 3.5) * 21999.0, 1e-9},
        {"flt hz", initFltHz, 0.5, 1945.46, 0.01},
        {"debrick", initDebrick, 0.5, std::pow(0.5, 0.125), 1e-12},
        {"debrick", initDebrick, 0.5, 0.917, 0.001},
        {"flt res", initFltRes, 0.5, 0.707, 0.001},
        {"flt mix", initFltMix, 0.5, 0.595, 0.001},
        {"compression amnt", initCompression, 0.5, 0.5, 1e-15},
        {"flt position", initPosition, 0.5, 2.0, 0.0},
        {"flt position", initPosition, 0.37, 1.0, 0.0},  // 1.48 rounds down
        {"flt position", initPosition, 0.375, 2.0, 0.0}, // 1.5: half away from zero
    };
    for (const auto& c : cases) {
        IParam p;
        c.init(p);
        EXPECT_NEAR(p.FromNormalized(c.normalized), c.expected, c.tolerance)
            << c.name << " at " << c.normalized;
        p.SetNormalized(c.normalized);
        EXPECT_NEAR(p.Value(), c.expected, c.tolerance) << c.name << " at " << c.normalized;
    }
}

TEST(IParam, PlainToNormalizedInvertsTheShapeAndClamps) {
    IParam hz;
    initFltHz(hz);
    for (double n : {0.0, 0.1, 0.5, 0.9, 1.0})
        EXPECT_NEAR(hz.ToNormalized(hz.FromNormalized(n)), n, 1e-12) << n;
    EXPECT_DOUBLE_EQ(hz.ToNormalized(-100.0), 0.0);
    EXPECT_DOUBLE_EQ(hz.ToNormalized(1e9), 1.0);
    // The default 22000 is the range maximum, so its normalised value is exactly 1.
    EXPECT_DOUBLE_EQ(hz.GetNormalized(), 1.0); // default 22000
    EXPECT_DOUBLE_EQ(hz.GetDefault(true), 1.0);

    IParam res;
    initFltRes(res);
    // Inverting the shape raises the linear share to 1/exponent: 0.5^(1/0.5) = 0.25.
    EXPECT_NEAR(res.GetNormalized(), 0.25, 1e-15); // n = share^(1 / 0.5)
    // out-of-range and NaN normalised values land on the range ends
    EXPECT_DOUBLE_EQ(res.FromNormalized(-0.5), 0.0);
    EXPECT_DOUBLE_EQ(res.FromNormalized(1.5), 1.0);
    // NaN normalised input is expected to give the minimum, like values below 0.
    EXPECT_DOUBLE_EQ(res.FromNormalized(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

struct SetCase {
    const char* what;
    double in;
    double expected;
};

TEST(IParam, SetRoundsSteppedValuesHalfAwayFromZeroThenClamps) {
    IParam order;
    initOrder(order);
    const std::vector<SetCase> intCases = {
        {"half up", 2.5, 3.0},      {"half negative", -0.5, -1.0}, {"below half", 3.49, 3.0},
        {"above max", 100.0, 15.0}, {"below min", -5.0, -1.0},     {"rounds then clamps", 15.4, 15.0},
    };
    // The same parameter is reused, so each Set overwrites the last. The 15.4 case shows rounding
    // first, to 15, and clamping after.
    for (const auto& c : intCases) {
        order.Set(c.in);
        EXPECT_EQ(order.Value(), c.expected) << c.what;
    }

    IParam quarter; // a stepped double: multiples of the step, not of min + step
    // Step 0.25 on -1 to 1: 0.125 is half a step and rounds away from zero to 0.25, -0.125 goes to
    // -0.25, and 0.3 snaps to 0.25.
    quarter.InitDouble("q", 0.0, -1.0, 1.0, 0.25, "", IParam::kFlagStepped);
    const std::vector<SetCase> stepCases = {{"half step up", 0.125, 0.25},
                                            {"half step down", -0.125, -0.25},
                                            {"near", 0.3, 0.25},
                                            {"clamp", 7.0, 1.0}};
    for (const auto& c : stepCases) {
        quarter.Set(c.in);
        EXPECT_DOUBLE_EQ(quarter.Value(), c.expected) << c.what;
    }

    IParam comp; // continuous: not snapped, only clamped
    initCompression(comp);
    comp.Set(0.12345);
    EXPECT_DOUBLE_EQ(comp.Value(), 0.12345);
    comp.Set(-0.1);
    EXPECT_DOUBLE_EQ(comp.Value(), 0.0);
}

TEST(IParam, SetIgnoresNaNAndClampsInfinities) {
    IParam p;
    initFltHz(p);
    p.Set(440.0);
    // A NaN set leaves the previous 440 in place, while each infinity clamps to its range end.
    p.Set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(p.Value(), 440.0);
    p.Set(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(p.Value(), 22000.0);
    p.Set(-std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(p.Value(), 1.0);
}

TEST(IParam, InitSetsKindRangeStepCountAndDefault) {
    IParam order, pos, comp, flag;
    initOrder(order);
    initPosition(pos);
    initCompression(comp);
    flag.InitBool("bypass", true);

    EXPECT_EQ(order.Type(), IParam::kTypeInt);
    EXPECT_TRUE(order.GetStepped());
    // The step count is (max - min) / step: 16 for order, 4 for the five-entry enum, 1 for a bool,
    // and 0 for a continuous double.
    EXPECT_EQ(order.GetStepCount(), 16);
    EXPECT_EQ(order.Value(), 1.0);
    EXPECT_EQ(order.GetShape().kind, IParam::kShapePowCurve);

    EXPECT_EQ(pos.Type(), IParam::kTypeEnum);
    EXPECT_EQ(pos.GetMin(), 0.0);
    EXPECT_EQ(pos.GetMax(), 4.0);
    EXPECT_EQ(pos.GetStep(), 1.0);
    EXPECT_EQ(pos.GetStepCount(), 4);
    EXPECT_EQ(pos.GetNDisplayTexts(), 5);
    double v = -1;
    // The index lookup returns the text and writes the matching plain value through the pointer.
    // Index 5 is past the five texts, so it returns nullptr.
    EXPECT_STREQ(pos.GetDisplayTextAtIdx(4, &v), "off");
    EXPECT_EQ(v, 4.0);
    EXPECT_EQ(pos.GetDisplayTextAtIdx(5), nullptr);

    EXPECT_EQ(comp.Type(), IParam::kTypeDouble);
    EXPECT_FALSE(comp.GetStepped());
    EXPECT_EQ(comp.GetStepCount(), 0);
    EXPECT_DOUBLE_EQ(comp.Value(), 0.3);
    EXPECT_STREQ(comp.GetName(), "compression amnt");
    EXPECT_STREQ(comp.GetLabel(), "");

    EXPECT_EQ(flag.Value(), 1.0);
    EXPECT_EQ(flag.GetStepCount(), 1);
    // InitBool's default is true, so resetting to the default leaves the flag set.
    flag.SetToDefault();
    EXPECT_TRUE(flag.Bool());
}

struct DisplayCase {
    const char* name;
    Init init;
    double value;
    const char* expected;
};

TEST(IParam, DisplayTextUsesTheDecimalsOfTheStepOrTheEnumText) {
    const std::vector<DisplayCase> cases = {
        {"compression amnt", initCompression, 0.3, "0.300"},
        {"compression amnt", initCompression, 1.0, "1.000"},
        {"flt hz", initFltHz, 22000.0, "22000.00"},
        {"flt hz", initFltHz, 1945.4567, "1945.46"},
        {"debrick", initDebrick, 0.0, "0.0000"},
        {"debrick", initDebrick, 0.917, "0.9170"},
        {"order", initOrder, 4.0, "4"},
        {"order", initOrder, -1.0, "-1"},
        {"flt position", initPosition, 0.0, "post \xCE\x94"},
        {"flt position", initPosition, 3.0, "post mix"},
        {"wet polarity", initPolarity, 2.0, "-"},
        {"wet polarity", initPolarity, 7.0, "7"}, // no text for it: the number
    };
    // Both GetDisplay forms are checked for each case. The number of decimals follows the step:
    // 0.001 gives 3, 0.01 gives 2, 0.0001 gives 4, and integer steps give 0. An enum value with a
    // text shows that text, and 7 has none, so it shows the number.
    for (const auto& c : cases) {
        IParam p;
        c.init(p);
        std::string text;
        p.GetDisplay(c.value, text);
        EXPECT_EQ(text, c.expected) << c.name << " " << c.value;
        EXPECT_EQ(p.GetDisplayText(c.value), c.expected) << c.name << " " << c.value;
    }
    IParam comp;
    initCompression(comp);
    // -0.0001 rounds to zero at three decimals, and the expected text carries no minus sign.
    EXPECT_EQ(comp.GetDisplayText(-0.0001), "0.000"); // no negative zero
    std::string current;
    // The one-argument GetDisplay formats the current value, here the 0.3 default.
    comp.GetDisplay(current);
    EXPECT_EQ(current, "0.300");
}

TEST(IParam, DisplayPrecisionIsTheNumberOfDecimalPlacesOfTheStep) {
    // A step of 10 still gives 0 decimals, and 0.5 gives 1.
    const std::vector<std::pair<double, int>> cases = {{1.0, 0},   {0.5, 1},    {0.01, 2},
                                                       {0.001, 3}, {0.0001, 4}, {10.0, 0}};
    for (const auto& [step, decimals] : cases) {
        IParam p;
        p.InitDouble("x", 0., 0., 100., step);
        EXPECT_EQ(p.GetDisplayPrecision(), decimals) << step;
    }
}

struct TextCase {
    const char* name;
    Init init;
    const char* text;
    bool ok;
    double expected;
};

TEST(IParam, StringToValueReadsEnumTextsAndNumbers) {
    const std::vector<TextCase> cases = {
        {"flt position", initPosition, "post comp", true, 1.0},
        {"flt position", initPosition, "post \xCE\x94", true, 0.0},
        {"flt position", initPosition, "3", true, 3.0},
        {"flt position", initPosition, "9", true, 4.0}, // clamped
        {"flt position", initPosition, "sideways", false, 0.0},
        {"flt hz", initFltHz, "1945.46 Hz", true, 1945.46},
        {"flt hz", initFltHz, " 440", true, 440.0},
        {"flt hz", initFltHz, "-3", true, 1.0},
        {"flt hz", initFltHz, "", false, 0.0},
        {"order", initOrder, "2.6", true, 3.0},
    };
    // TryStringToValue reports success and writes the plain value. Enum texts match by name,
    // numbers are clamped (9 becomes 4, -3 becomes the minimum 1), a leading space and a trailing
    // unit are accepted, empty or unknown text fails, and integer text is rounded (2.6 becomes 3).
    for (const auto& c : cases) {
        IParam p;
        c.init(p);
        // The preset sentinel is compared only when parsing succeeds.
        double plain = -123.0;
        EXPECT_EQ(p.TryStringToValue(c.text, plain), c.ok) << c.name << " '" << c.text << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(plain, c.expected) << c.name << " '" << c.text << "'";
        }
        // On failure StringToValue is expected to return the parameter's current value, which here
        // is still its default.
        EXPECT_DOUBLE_EQ(p.StringToValue(c.text), c.ok ? c.expected : p.Value()) << c.name;
    }
}

} // namespace
