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
// Its analysis and render are not here yet: an offline process of it cannot be made.

#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/rational.hpp>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hvc::components {

/// The analysis of a remix source. Only whether it can be used, for now.
class MusicRetargetData : public zvcore::utility::RefCountedObject {
public:
    explicit MusicRetargetData(bool valid = false) : valid_(valid) {}
    bool IsValid() const { return valid_; }
    void SetValid(bool valid) { valid_ = valid; }

private:
    bool valid_;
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
    /// Null: the analysis and the render are not built yet, so a render of the filter fails.
    std::unique_ptr<zvaudiofilterhost::OfflineProcess> CreateOfflineProcess(
        const zvaudiofilterhost::OfflineFormat& format, zvaudiofilterhost::OfflineSource source) const override;

    void SetRetargetData(const boost::intrusive_ptr<MusicRetargetData>& data) { data_ = data; }
    const boost::intrusive_ptr<MusicRetargetData>& GetRetargetData() const { return data_; }
    void SetRetargetResults(const std::shared_ptr<MusicRetargetResults>& results) { results_ = results; }
    const std::shared_ptr<MusicRetargetResults>& GetRetargetResults() const { return results_; }

protected:
    MusicRetarget(const MusicRetarget& other) = default;

private:
    boost::intrusive_ptr<MusicRetargetData> data_;
    std::shared_ptr<MusicRetargetResults> results_;
};

} // namespace hvc::components
