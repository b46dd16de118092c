#pragma once
// What the remix sources share and the rest of the system does not see: the clips that are
// remixed, the state of a clip's remix work, the remix filter's settings and the remix operation,
// and putting a clip back where it was.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "hbe/ClipMusicRetargetParameters.h"

namespace hbe {
class AsyncOperation;
class AudioSourceSequenceClip;
class Clip;
class ClipMove;
} // namespace hbe

namespace hvc::components {
class MusicRetargetResults;
}

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace app {
class MultitrackDocument;
}

namespace app::MusicRetargetUtils {

using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using ResultsPtr = std::shared_ptr<hvc::components::MusicRetargetResults>;


/// Renders the clip's remix with its stored settings: from `results` when given (a re-render),
/// else a search over the clip's stored analysis. Through the clip's job queue, the clip trimmed
/// to the target while it runs; or, `atOnce`, started now (`startFlag`: on this thread) without
/// a trim. Its end puts the clip back where it stood when it started, installs the render on
/// success and tells the callback.
void StartClipRetarget(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip,
                       const ResultsPtr& results, bool atOnce, bool startFlag);
void StartClipRetarget(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip,
                       const ResultsPtr& results, bool atOnce, bool startFlag, const RemixCallback& callback);

/// Queues an analysis of the clip's source alone; an invalid one switches remix off with the
/// default settings.
void AnalyzeClipForRemix(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip);

/// Stores the settings, then on the clip's session: a remixed clip whose remix is switched off or
/// has no target is reverted at once ("Revert Remix Settings"); otherwise StartRemixForSettings.
/// Nothing beyond the store without a session.
void ApplyRemixSettings(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip,
                        const hbe::ClipMusicRetargetParameters& settings, const RemixCallback& callback);


/// The clip's true sequence back at once, outside the history.
void ResetRemixedSequenceNow(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip);

/// The text of a settings change without a name of its own, and of a revert.
extern const char* const kRetargetClip;
extern const char* const kRevertRemixSettings;

/// Every clip of the document (offline ones too) that holds results, in track order and by start
/// in each track (MultitrackDocument::GetAllClipsInDocumentInTrackOrder); false, with an empty
/// list, when there is none or no document.
bool GetRetargetedClips(const boost::intrusive_ptr<MultitrackDocument>& document, std::vector<ClipPtr>& clips);

/// The clip's active processing job is a render of the remix filter (an analysis or a render).
bool IsRemixRenderRunning(const boost::intrusive_ptr<hbe::Clip>& clip);

/// The clip holds no valid analysis of its source.
bool NeedsRemixAnalysis(const boost::intrusive_ptr<hbe::Clip>& clip);

/// The settings on the filter: through SetRemixFilterParameter, 1, 7, 8, 12, 6 (as a float), 0, 9
/// and 10 (each rational as a float numerator over a float denominator); then 2, 3 and 4 set
/// straight to 1 or 0.
void SetRemixFilterParameters(const hbe::ClipMusicRetargetParameters& settings, zvaudiofilterhost::AudioFilter& filter);

/// The plain value through the filter's parameter info into the filter's own value; nothing for a
/// parameter without info.
void SetRemixFilterParameter(int index, float value, zvaudiofilterhost::AudioFilter& filter);

/// An offline render of the remix filter over the clip's whole true sequence: an analysis (it
/// stops once the clip has a valid analysis from elsewhere) or a render, from the given results
/// when there are any. Its hash names the kind of work only (a render, a render from results, an
/// analysis), never the clip. Empty without a true sequence of some length or a remix filter.
boost::intrusive_ptr<hbe::AsyncOperation> CreateRemixOperation(const ClipPtr& clip,
                                                               const hbe::ClipMusicRetargetParameters& settings,
                                                               bool analyze, const ResultsPtr& results);

/// Puts the clip back to the start, end and content offset of the move (made from the clip
/// earlier), its fades those of the move fitted to that length; done at once, outside the history.
void RestoreClipPlacement(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip,
                          const boost::intrusive_ptr<hbe::ClipMove>& saved);

/// The target as samples at the rate: the single-precision product of the rate and the target
/// (single-precision numerator over denominator), truncated.
int64_t TargetSamples(float sampleRate, const hbe::ClipMusicRetargetParameters::Rational& target);

/// The source range the clip's remix settings recorded when remix was set up, in samples of the
/// rate of its true sequence (truncated); both 0 without a true sequence. A negative length is
/// given as it is: callers fall back to the sequence's duration.
void GetSourceRangeInSamples(const ClipPtr& clip, int64_t& offset, int64_t& length);

} // namespace app::MusicRetargetUtils
