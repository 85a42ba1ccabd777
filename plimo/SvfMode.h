// Output selector of the state-variable filters.
#pragma once

enum class SvfMode : int { LowPass = 0, HighPass = 1, BandPass = 3 };
