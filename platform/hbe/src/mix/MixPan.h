#pragma once
// The pan law of the mixer. A mono source panned hard to one side plays at unity there and not at
// all on the other; at the centre it plays at the pan power in each channel. Between, the
// logarithmic mode follows a sine law (constant power at -3 dB), the linear mode straight lines
// through the centre. A stereo source is balanced instead: at the centre both channels pass at
// unity, and panning turns the far channel down by the same curve.

namespace hbe::detail {

/// Gains of a mono source into the left and right channels at pan -1 (left) … 1 (right).
/// `mode` is a PanMode; the pan power is taken within -60 … 0 dB.
void MonoPanGains(int mode, double panPowerDB, float pan, float& left, float& right);

/// Gains of a stereo source's left and right channels.
void BalanceGains(int mode, float pan, float& left, float& right);

} // namespace hbe::detail
