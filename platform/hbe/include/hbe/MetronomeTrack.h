#pragma once
// The metronome of a session: a track of the audio track group whose component clicks the beat
// pattern. Hidden while the metronome is off.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioTrack.h"
#include "hbe/MetronomeBeatType.h"
#include "hbe/MetronomeSoundType.h"

namespace hbe {

/// The beat pattern of one bar and the tempo it is clicked at.
struct MetronomePatternData {
    std::vector<MetronomeBeatType> beats;
    int32_t beatsPerBar = 4;
    /// The note value of one beat (4 is a quarter).
    int32_t beatValue = 4;
    double tempo = 120.0;
    /// Where the first bar starts on the time line, in milliseconds.
    double startOffsetMilliseconds = 0.0;

    friend bool operator==(const MetronomePatternData&, const MetronomePatternData&) = default;
};

namespace MetronomeUtils {
/// `pattern` with one beat per beat of the bar, the first accented and the others normal; the
/// other fields stay. A count below 1 gives one beat.
MetronomePatternData GetDefaultPatternForTempo(int32_t beatsPerBar, int32_t beatValue,
                                               const MetronomePatternData& pattern);
} // namespace MetronomeUtils

class MetronomeComp : public AudioComponent {
public:
    static boost::intrusive_ptr<MetronomeComp> Create();
    boost::intrusive_ptr<MetronomeComp> Clone() const;

    bool IsMetronomeEnabled() const { return enabled_; }
    void SetMetronomeEnabled(bool enabled) { enabled_ = enabled; }
    MetronomeSoundType GetMetronomeSoundType() const { return sound_; }
    /// A type outside the known ones is taken as the default.
    void SetMetronomeSoundType(MetronomeSoundType type);
    const MetronomePatternData& GetMetronomePatternData() const { return pattern_; }
    void SetMetronomePatternData(const MetronomePatternData& pattern) { pattern_ = pattern; }

private:
    MetronomeComp();

    bool enabled_ = false;
    MetronomeSoundType sound_ = kMetronomeSoundType_Default;
    MetronomePatternData pattern_;
};

class MetronomeTrack : public AudioTrack {
public:
    MetronomeTrack(const AudioFormat& format, const zvcore::UTF16String& name);
    boost::intrusive_ptr<MetronomeTrack> Clone() const;

    /// Never null.
    boost::intrusive_ptr<MetronomeComp> GetMetronomeComp() const { return comp_; }

private:
    MetronomeTrack(const MetronomeTrack& other);
    ~MetronomeTrack() override;

    boost::intrusive_ptr<MetronomeComp> comp_;
};

} // namespace hbe
