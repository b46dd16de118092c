#pragma once
// Multitrack/Remix/: music remix of a session's clips: fitting a clip's music to a new duration by
// rearranging it, the remix state a clip keeps, and the operations that analyse and render it.
//
// The remix state of a clip lives on its property list (hbe::ClipMusicRetargetParameters): the
// settings, the analysis of its source, and the segments of its last remix. A remixed clip holds
// results and plays the remixed audio as its proxy sequence. Main thread.

#include <cstdint>
#include <memory>

#include <boost/function.hpp>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"

namespace hbe {
struct ClipMusicRetargetParameters;
class AudioSourceSequenceClip;
class Clip;
class PropertyList;
} // namespace hbe

namespace app {
class MultitrackDocument;
}

namespace hvc::components {
class MusicRetargetResults;
}

namespace zvundo {
class Action;
}

namespace app::MusicRetargetUtils {

// Texts of the remix commands (localisation keys, for GetLocString).
extern const char* const kEnableRetarget;
extern const char* const kDisableRetarget;
extern const char* const kAnalysisFailed;
extern const char* const kRemixDurationChanged;
extern const char* const kRemixEditLengthChanged;
extern const char* const kRemixFeaturesChanged;
extern const char* const kRemixSlackChanged;
extern const char* const kRemixMinLoopChanged;
extern const char* const kRemixStretchExactChanged;
extern const char* const kSplitClipIntoSegments;

/// What ResetClip clears, as flags.
enum ResetFlags : uint32_t {
    kReset_AnalysisData = 1, ///< the analysis of the source, valid or marked invalid
    kReset_Results = 2,      ///< the results; the remixed proxy goes (unless it is the true sequence)
    kReset_Settings = 4,     ///< the settings back to their defaults, remix off
    kReset_Enabled = 8,      ///< remix off, the stored tuning kept
};

/// The clip holds remix results.
bool IsRetargetedClip(const boost::intrusive_ptr<hbe::Clip>& clip);

/// No results are held, and the stored settings (or the defaults when none are) equal the defaults
/// in what a remix is made with: start and end, stretch to exact, minimum loop, both weights, the
/// slack, the reserved tuning value and the target (a NaN never equals). Whether remix is on, the
/// split setting and the recorded source range are not compared. False for no list.
bool IsInDefaultState(const boost::intrusive_ptr<hbe::PropertyList>& list);

/// Clears what the flags say, in this order: 1 the analysis data; 2 the results, the proxy set
/// empty when it is not the true sequence, the proxy marked not dirty in any case; 4 or 8 remix
/// switched off, with the default settings for 4 (4 wins over 8), the stored ones for 8 alone.
void ResetClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, uint32_t flags);

/// Told how a remix render ended: whether it succeeded, and its results (empty when it did not).
using RemixCallback = boost::function<void(bool, const std::shared_ptr<hvc::components::MusicRetargetResults>&)>;

/// No target: reverted at once. Remix on: analysed first when the clip has no valid analysis
/// (an invalid one switches remix off in the stored settings and the callback hears false), then
/// rendered through the clip's queue. Remix off with a target: nothing.
void StartRemixForSettings(const boost::intrusive_ptr<MultitrackDocument>& document, const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                           const hbe::ClipMusicRetargetParameters& settings, const RemixCallback& callback);

// --- undoable settings changes
/// The step that stores the settings on the clip and starts what they need (analysis, render or
/// revert); its undo stores the old ones, starts what those need and puts the clip back. The
/// settings are prepared first (the caller's record changes): without StretchExact the target is
/// taken in the clip's unstretched time (divided exactly by its stretch ratio when its stretch is
/// on), and the first change of a clip records its content offset and unstretched length as the
/// source range, and its automation. An empty name: "Changed Retarget Parameters". Not posted.
boost::intrusive_ptr<zvundo::Action> CreateChangeClipRetargetParametersAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, hbe::ClipMusicRetargetParameters& settings,
    const zvcore::UTF16String& name);
/// The same, posted on the document's history; false without a document or undoer.
bool ExecuteChangeClipRetargetParametersAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                               const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                               hbe::ClipMusicRetargetParameters& settings,
                                               const zvcore::UTF16String& name);
/// The step back to the unremixed clip ("Revert Remix Settings"): the default settings keeping the
/// recorded source range and whether remix is on. A clip stretched to its exact target gets a
/// stretch ratio of 1.0 at once, when the step is built.
boost::intrusive_ptr<zvundo::Action> CreateRevertClipIntoOriginalAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip);
bool ExecuteRevertClipIntoOriginalAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                         const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip);

/// Gives the remixed clips of a session just opened their remixed audio back, from their stored
/// results (no analysis), through each clip's job queue; each is put back to its loaded start,
/// end, content offset and stretch when its render ends, whatever the outcome. A clip whose media
/// is not open is not rendered. Nothing enters the history. True when every remixed clip was
/// handled (also when there is none); false when a clip's render could not be made.
bool RestoreRetargetedClipsOnLoad(const boost::intrusive_ptr<MultitrackDocument>& document);

// --- splitting remixed clips into their segments ("Split Clip into Segments")
/// The split of the clip from its stored results; empty when it holds none.
boost::intrusive_ptr<zvundo::Action> CreateSplitClipIntoRetargetSegmentsAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip);
/// The same, posted on the document's history; false without an action, a document or an undoer.
bool ExecuteSplitClipIntoRetargetSegmentsAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip);
/// One compound holding the split of every remixed clip of the document, in the document's
/// order; empty when none is remixed. Not posted.
boost::intrusive_ptr<zvundo::Action> CreateSplitAllRetargetedClipsIntoSegmentsAction(
    const boost::intrusive_ptr<MultitrackDocument>& document);

} // namespace app::MusicRetargetUtils
