// The plug-in's parameters in index order, the order in which the state chunk stores their values.
#pragma once

enum ParamIndex : int {
    ParamCompressionAmnt = 0,
    ParamCompStages,
    ParamSoftness,
    ParamOrder,
    ParamMixMode,
    ParamMix,
    ParamDry,
    ParamWet,
    ParamWetPolarity,
    ParamDebrick,
    ParamFltHz,
    ParamFltRes,
    ParamFltPassType,
    ParamFltPosition,
    ParamFltMix,
    ParamCount
};
