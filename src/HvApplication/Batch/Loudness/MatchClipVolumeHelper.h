#pragma once
// Loudness of the clips of a session: one statistics scan per clip, then either every clip given
// the clip gain that brings its reading to a target, as one undo step "Set Clip Gain" (Execute),
// or each clip's statistics handed to the caller (MeasureLoudness). A short-lived value: build it,
// call one operation, let it go; the scans and their completions keep what they need alive.
// Main thread; the results arrive later on the main thread.

#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Batch/Loudness/MatchVolumeUtils.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class Clip;
}

namespace app {

class MultitrackDocument;

class MatchClipVolumeHelper {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
    using StatisticResultData = MatchVolumeUtils::StatisticResultData;
    /// A clip and its statistics; null when its scan did not succeed. The data lives for the call.
    using MeasureCallback = boost::function<void(const ClipPtr&, const StatisticResultData*)>;

    /// Keeps, in order, the clips that play an audio sequence and are online. `hash` stamps every
    /// scan, so that a newer measurement of the same kind replaces one still queued on a clip.
    MatchClipVolumeHelper(boost::intrusive_ptr<MultitrackDocument> document, const std::vector<ClipPtr>& clips,
                          const zvcore::utility::Guid& hash);
    MatchClipVolumeHelper(const MatchClipVolumeHelper& other);
    MatchClipVolumeHelper& operator=(const MatchClipVolumeHelper& other);
    virtual ~MatchClipVolumeHelper();

    /// Measures the clips and sets each clip's gain to target minus its reading (at most +15 dB,
    /// and at most what the gain can hold), where it differs from the current gain by more than the
    /// threshold: the tolerance for the ITU-based types, 0.1 dB for the others. A clip without a
    /// reading goes to 0 dB. Nothing happens when the scans do not succeed. In per-clip mode each
    /// clip is scanned as its own job and set from its own reading, one undo step per clip.
    /// `capped` (when given) is told of each clip whose gain stopped short of what the target needs:
    /// the clip, the gain it needs and the gain it got, in dB.
    using CappedCallback = boost::function<void(const ClipPtr&, float needed, float applied)>;
    void Execute(MatchVolumeUtils::MatchType matchType, float target, float tolerance, bool perClip,
                 const CappedCallback& capped = {});
    /// Measures the clips and calls `callback` once per clip. Null keys take the default texts.
    /// An empty callback measures nothing (and says so in the trace).
    void MeasureLoudness(const MeasureCallback& callback, bool perClip, const char* progressKey,
                         const char* descriptionKey);

    /// Whether a clip is measured as the mix plays it, its channels laid onto its track's as the
    /// mix lays them (a mono clip on a stereo track counts on both sides), so that a match brings
    /// what is heard to the target; on by default. Off, the clip's own channels are measured, as
    /// the effects of its rack see them.
    void SetMeasureAsPlayed(bool asPlayed) { asPlayed_ = asPlayed; }
    bool GetMeasureAsPlayed() const { return asPlayed_; }

    /// The clips kept at construction.
    const std::vector<ClipPtr>& GetClips() const { return clips_; }

private:
    struct Batch;
    using Step = boost::function<void(int status, const Batch& batch)>;
    void Run(const char* progressKey, const char* descriptionKey, bool perClip, const Step& step);

    boost::intrusive_ptr<MultitrackDocument> document_;
    std::vector<ClipPtr> clips_;
    zvcore::utility::Guid hash_;
    bool asPlayed_ = true;
};

} // namespace app
