// The eight tooltips land on the first control of their parameters and nowhere else.
#include "framework/graphics/IGraphics.h"
#include "plimo/EditorTooltips.h"
#include "plugin/Vesk.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace iplug::igraphics;

namespace {

// Attaches one control per parameter in parameter order, so first[p] is the first control of
// parameter p; then a second control on ParamOrder and a control with no parameter, which must
// both stay without a tooltip.
TEST(EditorTooltips, EightParametersGetTheirTexts) {
    IGraphics ui(kEditorWidth, kEditorHeight);
    std::vector<IControl*> first;
    for (int p = 0; p < Vesk::ParamCount; ++p)
        first.push_back(ui.AttachControl(std::make_unique<IControl>(p)));
    IControl* second = ui.AttachControl(std::make_unique<IControl>(Vesk::ParamOrder)); // not the first
    IControl* none = ui.AttachControl(std::make_unique<IControl>());
    plimo::setTooltips<Vesk>(&ui);

    // One row per parameter that gets a text: its length in characters and how it begins; a
    // parameter with no row must get an empty tooltip.
    struct Row {
        int param;
        std::size_t length;
        const char* start;
    } rows[] = {
        {Vesk::ParamOrder, 126, "order of the derivative.\n"},
        {Vesk::ParamCompressionAmnt, 65, "a-law compander.\n"},
        {Vesk::ParamCompStages, 30, "adds one more companding stage"},
        {Vesk::ParamSoftness, 88, "0 compands the original"},
        {Vesk::ParamDebrick, 107, "prevents brick-wall limiting\n"},
        {Vesk::ParamFltPosition, 63, "position of the filter.\n"},
        {Vesk::ParamMixMode, 51, "joint or separate control\n"},
        {Vesk::ParamWetPolarity, 82, "adds or subtracts the derivative"},
    };
    for (int p = 0; p < Vesk::ParamCount; ++p) {
        const auto row =
            std::find_if(std::begin(rows), std::end(rows), [p](const Row& r) { return r.param == p; });
        const std::string& tip = first[static_cast<std::size_t>(p)]->GetTooltip();
        if (row == std::end(rows)) {
            EXPECT_TRUE(tip.empty()) << "param " << p;
            continue;
        }
        EXPECT_EQ(tip.size(), row->length) << "param " << p;
        // rfind with position 0 can only match at the start, so it returns 0 exactly when the tip
        // begins with the row's text.
        EXPECT_EQ(tip.rfind(row->start, 0), 0u) << "param " << p;
        EXPECT_NE(tip.back(), '\n');
    }
    const std::string& order = first[Vesk::ParamOrder]->GetTooltip();
    EXPECT_EQ(std::count(order.begin(), order.end(), '\n'), 4);
    EXPECT_NE(order.find("\n\nNB:"),
              std::string::npos); // the fourth line is empty, the fifth starts with NB:
    EXPECT_TRUE(second->GetTooltip().empty());
    EXPECT_TRUE(none->GetTooltip().empty());

    // setTooltips on a graphics with no controls and on a null pointer must return without
    // touching anything; nothing more is checked.
    IGraphics empty(kEditorWidth, kEditorHeight); // parameters without controls are passed over
    plimo::setTooltips<Vesk>(&empty);
    plimo::setTooltips<Vesk>(nullptr);
}

} // namespace
