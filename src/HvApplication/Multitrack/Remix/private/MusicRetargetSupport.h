#pragma once
// What the remix sources share and the rest of the system does not see: the clips that are
// remixed, the state of a clip's remix work, the remix filter's settings and the remix operation,
// and putting a clip back where it was.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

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

/// The text of a settings change without a name of its own, and of a revert.
extern const char* const kRetargetClip;
extern const char* const kRevertRemixSettings;

/// Every clip of the document (offline ones too) that holds results, in the order the document
/// gives its clips; false, with an empty list, when there is none or no document.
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

/// The source range the clip's remix settings recorded when remix was set up, in samples of the
/// rate of its true sequence (truncated); both 0 without a true sequence. A negative length is
/// given as it is: callers fall back to the sequence's duration.
void GetSourceRangeInSamples(const ClipPtr& clip, int64_t& offset, int64_t& length);

} // namespace app::MusicRetargetUtils
