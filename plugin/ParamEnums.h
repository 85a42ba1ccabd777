// Values of the plug-in's enumeration parameters.
#pragma once

// "comp stages"
enum class CompStages : int { X1 = 0, X2 = 1 };
// "wet polarity"
enum class WetPolarity : int { Auto = 0, Plus = 1, Minus = 2 };
// "flt pass type" (numbers differ from SvfMode's)
enum class FilterPassType : int { LowPass = 0, BandPass = 1, HighPass = 2 };
// "flt position": the stage of the chain at which the filter insert runs; Off matches none
enum class FilterPosition : int { PostDelta = 0, PostComp = 1, PostWet = 2, PostMix = 3, Off = 4 };
// "mix mode": one "mix" knob, or "dry" and "wet" apart
enum class MixMode : int { Joint = 0, Separate = 1 };
