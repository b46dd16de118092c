#pragma once
// The pan law of the multitrack mixer, shared by every mix of the process.

namespace hbe {

/// Pan modes: 0 logarithmic (constant power across the stereo field), 1 linear.
enum PanMode : int { kPanModeLogarithmic = 0, kPanModeLinear = 1 };

/// Sets the process-wide pan mode; values other than 0 and 1 are ignored.
void SetPanMode(int mode);
int GetPanMode();

/// Sets the level, in dB, of a centred mono source in each channel (the default is -3).
void SetPanPower(double powerInDB);
double GetPanPower();

} // namespace hbe
