// The tooltips of the editor's parameter controls.
#pragma once

#include "framework/graphics/IGraphics.h"

namespace plimo {

// Gives the first control bound to each of eight parameters its tooltip; a parameter without a
// control is passed over. Plugin names the parameter indices. Editor thread.
template <class Plugin> void setTooltips(iplug::igraphics::IGraphics* ui) {
    if (!ui) return;
    struct Row {
        int param;
        const char* text;
    };
    static const Row rows[] = {
        {Plugin::ParamOrder, "order of the derivative.\n0 is the original signal.\n-1 is integrator with DC "
                             "block.\n\nNB: orders may differ in loudness greatly!"},
        {Plugin::ParamCompressionAmnt, "a-law compander.\nexpands a quiet signal\nand softlimits a loud one"},
        {Plugin::ParamCompStages, "adds one more companding stage"},
        {Plugin::ParamSoftness,
         "0 compands the original, then takes a derivative.\n1 applies companding to the "
         "derivative"},
        {Plugin::ParamDebrick, "prevents brick-wall limiting\nwith higher order derivatives\nof noisy "
                               "signals.\nbut try lower companding first"},
        {Plugin::ParamFltPosition, "position of the filter.\nNB: post mix with high res may get loud"},
        {Plugin::ParamMixMode, "joint or separate control\nof dry and wet components"},
        {Plugin::ParamWetPolarity, "adds or subtracts the derivative in the mix.\nauto minimizes the phase "
                                   "cancellation"},
    };
    for (const Row& r : rows)
        if (iplug::igraphics::IControl* c = ui->GetControlWithParamIdx(r.param)) c->SetTooltip(r.text);
}

} // namespace plimo
