#pragma once
// The time stretch and pitch shift. Two ways of rendering, chosen by the stretch type:
// - varispeed (type 2, the default): the audio is resampled by the ratio and played at its own
//   rate, so length and pitch change together;
// - polyphonic (0) and monophonic (1): a phase vocoder changes the length and the pitch apart,
//   with the quality, formant, transient and window settings. It runs offline: a study pass over
//   the whole input, then the processing, all channels together so they stay in phase.
// Either way the output is the input's length times the ratio, rounded to the nearest sample,
// with no leading delay, and positions in the range scale by the ratio.

#include "zvaudiofilterhost/AudioFilter.h"

namespace hvc::components {

/// Offline. The parameters by index; the other indices hold no setting and are kept so that
/// these stay where callers set them.
class Stretch : public zvaudiofilterhost::AudioFilter {
public:
    enum Parameter {
        /// "StretchPercent" (10 to 1000, 100 unchanged): the output's length in percent of the
        /// input's, 200 twice as long.
        kStretchPercent = 0,
        /// "Quality" (0 to 1, default 1): 1 high, 0.5 medium, 0 low (faster).
        kQuality = 7,
        /// "StretchType" (0 to 2, default 2): 0 polyphonic, 1 monophonic, 2 varispeed.
        kStretchType = 9,
        /// "PreserveFormants" (0 or 1): keep the spectral envelope when the pitch moves.
        kPreserveFormants = 10,
        /// "PitchSemitones" (-36 to 36): the pitch shift; varispeed takes its pitch from the ratio.
        kPitchSemitones = 12,
        /// "Rendered" (0 or 1): the clip the stretch is made for plays the render rather than a
        /// real-time stretch. Kept with the settings; an offline rendering is one either way.
        kRendered = 13,
        /// "PitchCents" (-100 to 100): added to the semitones.
        kPitchCents = 21,
    };
    enum class Type { Polyphonic = 0, Monophonic = 1, Varispeed = 2 };

    Stretch();

    /// Output length over input length (the percentage / 100, to a thousandth of a percent).
    double GetRatio() const;
    Type GetType() const;
    /// The frequency factor of the pitch shift (2 an octave up); 1 for varispeed.
    double GetPitchScale() const;

    /// Transient sensitivity and analysis window size, each 0 to 1 (clamped; NaN keeps the
    /// value). High sensitivity keeps attacks crisp (and may detune steady tones a little at the
    /// lower qualities), low keeps tones clean; a small window follows quick changes, a large
    /// one resolves low tones. A low sensitivity and a small window until set.
    void SetAdditionalElasticParams(float transientSensitivity, float windowSize);
    float GetTransientSensitivity() const { return transients_; }
    float GetWindowSize() const { return window_; }

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    bool CanChangeDuration() const override;
    double GetProcessedPosition(double originalOffset) const override;
    double GetOriginalPosition(double processedOffset) const override;
    /// Null for a rate or channel count it cannot take.
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

private:
    Stretch(const Stretch& other) = default;

    float transients_ = 9.0f / 99.0f;
    float window_ = 20.0f / 90.0f;
};

} // namespace hvc::components
