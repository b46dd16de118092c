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

/// The pan of a clip into a track of two or more channels. A stereo clip is balanced. A mono clip
/// plays into both channels at its own level at the centre (as it does unpanned), and panning
/// turns the far side down by the pan law's curve taken relative to its centre level, the near
/// side staying at unity: never louder than unpanned, silent on the far side at a hard pan.
class ClipPanLaw {
public:
    ClipPanLaw(int mode, double panPowerDB, int channels);
    /// Gains into the left and right channels at pan -1 (left) … 1 (right); 1 and 1 at 0.
    void Gains(float pan, float& left, float& right) const;

private:
    int mode_;
    double panPowerDB_;
    bool mono_;
    float centre_ = 1.0f;
};

} // namespace hbe::detail
