#pragma once
// Music remix: the records a remix keeps and the remix filter's settings.
//
// MusicRetargetData is the filter's analysis of a source (made once, kept on the clip);
// MusicRetargetResults is the arrangement of one render: source segments in the order they play,
// each with the crossfade into it. The filter (kMusicRetargetComponentID) takes its settings by
// parameter index:
//   0 target duration (s)      1 maximum slack (s)      2 start at the beginning (0/1)
//   3 end at the end (0/1)      4 stretch to exact (0/1) 5 analyse (1) or render (0)
//   6 minimum loop beats        7 timbre weight          8 chroma weight
//   9 source range start (s)   10 source range length (s)
//  11 precomputed results given (0/1)                    12 reserved tuning value
//
// Its offline process either analyses (5 = 1): an onset envelope by spectral flux, the tempo by
// autocorrelation and the beats by dynamic programming, with per-beat chroma and timbre; the
// output is the input unchanged. Or it renders (5 = 0): it searches the arrangement of
// beat-aligned source segments closest to the target whose jumps join similar beats (or takes
// the precomputed results, 11 = 1) and writes the segments joined by equal-power crossfades.
// The analysis or results it makes are read back on the filter the render was made from
// (GetRetargetData, GetRetargetResults): a render's clone shares them with it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/rational.hpp>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hvc::components {

/// The analysis of a remix source: its beats, each with the 12-bin chroma (pitch classes, C
/// first, largest 1) and the 13-coefficient timbre (cepstrum of its spectral envelope) of the
/// audio from it to the next beat, positions in samples of the analysed range. Valid when the
/// analysis found enough beats to remix with.
class MusicRetargetData : public zvcore::utility::RefCountedObject {
public:
    static constexpr int kChromaBins = 12;
    static constexpr int kTimbreCoefficients = 13;
    /// Fewer beats than this: nothing to rearrange, the analysis is not valid.
    static constexpr size_t kMinimumBeats = 16;
    struct Beat {
        int64_t position = 0;
        float chroma[kChromaBins] = {};
        float timbre[kTimbreCoefficients] = {};
    };

    explicit MusicRetargetData(bool valid = false) : valid_(valid) {}
    bool IsValid() const { return valid_; }
    void SetValid(bool valid) { valid_ = valid; }

    /// The rate and length (samples) of the analysed range; the tempo found, beats per minute.
    int GetSampleRate() const { return sampleRate_; }
    int64_t GetLength() const { return length_; }
    double GetTempo() const { return tempo_; }
    const std::vector<Beat>& GetBeats() const { return beats_; }
    void SetAnalysis(int sampleRate, int64_t length, double tempo, std::vector<Beat> beats);

    /// The analysis as text (hexadecimal bytes), to keep on a clip; Deserialize reads it back and
    /// gives null for text that is not a whole, consistent analysis (outside input), or whose length
    /// lies beyond zvcore::utility::kFarthestFileTime.
    std::string Serialize() const;
    static boost::intrusive_ptr<MusicRetargetData> Deserialize(const std::string& text);

private:
    bool valid_;
    int sampleRate_ = 0;
    int64_t length_ = 0;
    double tempo_ = 0.0;
    std::vector<Beat> beats_;
};

/// The segments of one remix, exact rational seconds. Segment i plays in the remixed audio from
/// the sum of the durations before it; its source audio is [sourceStart, sourceStart + duration)
/// of the source, and `crossfade` is the length of the crossfade into it (the neighbours overlap
/// by half of it on each side of their boundary).
class MusicRetargetResults {
public:
    using Rational = boost::rational<int64_t>;
    struct Segment {
        Rational sourceStart;
        Rational duration;
        Rational crossfade;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    MusicRetargetResults() = default;
    explicit MusicRetargetResults(std::vector<Segment> segments) : segments_(std::move(segments)) {}
    MusicRetargetResults(const MusicRetargetResults&) = default;
    MusicRetargetResults& operator=(const MusicRetargetResults&) = default;

    const std::vector<Segment>& GetSegments() const { return segments_; }
    void SetSegments(std::vector<Segment> segments) { segments_ = std::move(segments); }
    bool Empty() const { return segments_.empty(); }
    /// The sum of the segments' durations.
    Rational GetDuration() const;

    /// Every time of the remixed audio at which the source time plays, earliest first: one per
    /// segment whose source range [sourceStart, sourceStart + duration) holds it; none when the
    /// remix leaves it out. `out` is replaced.
    void RemapTime(const Rational& sourceTime, std::vector<Rational>& out) const;

    friend bool operator==(const MusicRetargetResults&, const MusicRetargetResults&) = default;

private:
    std::vector<Segment> segments_;
};

class MusicRetarget : public zvaudiofilterhost::AudioFilter {
public:
    static constexpr int kParameterCount = 13;

    MusicRetarget();

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override;
    bool IsOfflineProcess() const override;
    bool CanChangeDuration() const override;
    /// The analysis or the render over the range; null for no channels, no rate, or (a render)
    /// a negative length.
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

    /// The analysis a render searches over, or the one the last analysis of this filter (or of a
    /// clone made for its render) made.
    void SetRetargetData(const boost::intrusive_ptr<MusicRetargetData>& data);
    boost::intrusive_ptr<MusicRetargetData> GetRetargetData() const;
    /// The results a render with 11 = 1 plays, or the ones the last render made.
    void SetRetargetResults(const std::shared_ptr<MusicRetargetResults>& results);
    std::shared_ptr<MusicRetargetResults> GetRetargetResults() const;

protected:
    MusicRetarget(const MusicRetarget& other) = default;

private:
    // Shared by the filter and its clones, so what a render's clone makes is seen on the filter.
    struct Records {
        std::mutex lock;
        boost::intrusive_ptr<MusicRetargetData> data;
        std::shared_ptr<MusicRetargetResults> results;
    };
    std::shared_ptr<Records> records_ = std::make_shared<Records>();
};

} // namespace hvc::components
