// The remix state of clips: the queries and the reset, the remix filter's settings, the remix
// operation and the placement routine the remix steps share.

#include "Multitrack/Remix/MusicRetargetUtils.h"

#include <set>

#include "Asset/MultitrackAsset.h"
#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/MusicRetarget.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/utility/Murmur3Mixer.h"
#include "zvundo/Action.h"

namespace app::MusicRetargetUtils {

const char* const kEnableRetarget = "$$$/HvUI/ClipRetargetPropertiesSection/EnableRemix=Enable Remix";
const char* const kDisableRetarget = "$$$/HvUI/ClipRetargetPropertiesSection/DisableRemix=Disable Remix";
const char* const kAnalysisFailed = "$$$/HvUI/ClipRetargetPropertiesSection/AnalysisFailed=Analysis failed!";
const char* const kRemixDurationChanged =
    "$$$/HvUI/ClipRetargetPropertiesSection/ChangedRemixDuration=Set Remix Target Duration";
const char* const kRemixEditLengthChanged =
    "$$$/HvUI/ClipRetargetPropertiesSection/ChangedRemixEditLength=Set Remix Edit Length";
const char* const kRemixFeaturesChanged =
    "$$$/HvUI/ClipRetargetPropertiesSection/ChangedRemixFeatures=Set Remix Features Weight";
const char* const kRemixSlackChanged = "$$$/HvUI/ClipRetargetPropertiesSection/ChangedRemixSlack=Set Remix Slack";
const char* const kRemixMinLoopChanged =
    "$$$/HvUI/ClipRetargetPropertiesSection/ChangedRemixMinLoop=Set Remix Minimum Loop";
const char* const kRemixStretchExactChanged =
    "$$$/HvUI/ClipRetargetPropertiesSection/ChangedRemixStretchExact=Set Remix Stretch to Exact Duration";
const char* const kSplitClipIntoSegments =
    "$$$/HvApplication/MusicRetargetUtils/SplitClipIntoSegments=Split Clip into Segments";
// A const at namespace scope has internal linkage by default. The extern declarations in
// MusicRetargetSupport.h, included above, are what let the settings actions link to this text and
// the next.
const char* const kRetargetClip = "$$$/HvApplication/MusicRetargetUtils/RetargetClip=Changed Retarget Parameters";
const char* const kRevertRemixSettings =
    "$$$/HvApplication/MusicRetargetUtils/RevertRemixSettings=Revert Remix Settings";

namespace {

using Settings = hbe::ClipMusicRetargetParameters;

// Both parts are converted before dividing, so 5/2 gives 2.5 and not 2.
float Seconds(const Settings::Rational& value) { return float(value.numerator()) / float(value.denominator()); }

} // namespace

// Tests only that results are present. GetRetargetedClips is stricter and also passes over results
// that are empty.
bool IsRetargetedClip(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    return clip && Settings::HasMusicRetargetResults(*clip->GetPropertyList());
}

// True only for a list without results whose compared settings all equal those of a fresh Settings
// object. The enabled switch and the source range are not compared, so they cannot make the answer
// false. A null list is not in the default state.
bool IsInDefaultState(const boost::intrusive_ptr<hbe::PropertyList>& list)
{
    if (!list || Settings::HasMusicRetargetResults(*list))
        return false;
    const Settings stored = Settings::GetClipMusicRetargetParameters(*list);
    const Settings defaults;
    return stored.startAtBeginning == defaults.startAtBeginning && stored.endAtEnd == defaults.endAtEnd &&
           stored.stretchExact == defaults.stretchExact && stored.minimumLoopBeats == defaults.minimumLoopBeats &&
           stored.timbreWeight == defaults.timbreWeight && stored.chromaWeight == defaults.chromaWeight &&
           stored.maximumSlack == defaults.maximumSlack && stored.parameter12Value == defaults.parameter12Value &&
           stored.targetDuration.numerator() == defaults.targetDuration.numerator() &&
           stored.targetDuration.denominator() == defaults.targetDuration.denominator();
}

// Each flag clears its own part, and flags can be combined. The changes are made directly on the
// clip; a caller that needs undo has to record the state itself.
void ResetClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, uint32_t flags)
{
    if (!clip)
        return;
    hbe::PropertyList& list = *clip->GetPropertyList();
    // Data marked invalid is removed as well, so the mark of a failed analysis goes too.
    if ((flags & kReset_AnalysisData) &&
        (Settings::HasValidClipMusicRetargetData(list) || Settings::IsClipMusicRetargetDataInvalid(list)))
        Settings::RemoveClipMusicRetargetData(list);
    if (flags & kReset_Results) {
        if (Settings::HasMusicRetargetResults(list))
            Settings::RemoveMusicRetargetResults(list);
        // The proxy getter may hand back the true sequence itself; then there is no remixed audio
        // to drop and the setter is not called.
        if (clip->GetProxyAudioSourceSequence() != clip->GetTrueAudioSourceSequence())
            clip->SetProxyAudioSourceSequence(nullptr);
        // Cleared even when no proxy was dropped, as there is no remix left that could be out of
        // date.
        clip->SetProxyAudioSourceSequenceDirty(false);
    }
    // A clip that never had remix settings keeps none: the defaults with remix off are what it reads.
    if ((flags & (kReset_Settings | kReset_Enabled)) && Settings::HasClipMusicRetargetParameters(list)) {
        // kReset_Settings wins when both flags are given: everything returns to the defaults. With
        // kReset_Enabled alone the stored values are read back and only the switch changes.
        Settings settings = (flags & kReset_Settings) ? Settings() : Settings::GetClipMusicRetargetParameters(list);
        settings.musicRetargetingEnabled = false;
        Settings::SetClipMusicRetargetParameters(settings, list);
    }
}

bool GetRetargetedClips(const boost::intrusive_ptr<MultitrackDocument>& document, std::vector<ClipPtr>& clips)
{
    clips.clear();
    if (!document)
        return false;
    // The list is walked in the order the document gives it, and that order is kept for the
    // caller.
    for (const MultitrackDocument::ClipPtr& clip : document->GetAllClipsInDocumentInTrackOrder(true)) {
        const auto results = Settings::GetMusicRetargetResults(*clip->GetPropertyList());
        if (!results || results->Empty())
            continue;
        // Clips of another kind are passed over, even if their property list holds results.
        if (auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get()))
            clips.emplace_back(audio);
    }
    return !clips.empty();
}

bool IsRemixRenderRunning(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    if (!clip)
        return false;
    // Keeps the job alive while the raw pointer below is in use, even if the clip drops it
    // meanwhile. With no job, the cast of a null pointer gives null and the answer is false.
    const boost::intrusive_ptr<hbe::AsyncOperation> job = clip->GetActiveProcessingJob();
    const auto* render = dynamic_cast<const hbe::AudioOfflineProcessRenderOperation*>(job.get());
    return render && dynamic_cast<const hvc::components::MusicRetarget*>(render->GetAudioFilter().get());
}

// A null clip gives false, so false alone does not prove that an analysis exists.
bool NeedsRemixAnalysis(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    return clip && !Settings::HasValidClipMusicRetargetData(*clip->GetPropertyList());
}

void SetRemixFilterParameter(int index, float value, zvaudiofilterhost::AudioFilter& filter)
{
    // The conversion belongs to the filter's own parameter description, so callers pass plain
    // values such as seconds or beats.
    if (const auto info = filter.GetParameterInfo(index))
        filter.SetParameter(index, info->ToParameterValue(value));
}

// Parameters 5 and 11 are not touched here: they depend on the kind of work and are set by
// CreateRemixOperation.
void SetRemixFilterParameters(const Settings& settings, zvaudiofilterhost::AudioFilter& filter)
{
    SetRemixFilterParameter(1, settings.maximumSlack, filter);
    SetRemixFilterParameter(7, settings.timbreWeight, filter);
    SetRemixFilterParameter(8, settings.chromaWeight, filter);
    SetRemixFilterParameter(12, settings.parameter12Value, filter);
    SetRemixFilterParameter(6, float(settings.minimumLoopBeats), filter);
    SetRemixFilterParameter(0, Seconds(settings.targetDuration), filter);
    SetRemixFilterParameter(9, Seconds(settings.sourceClipRangeStart), filter);
    SetRemixFilterParameter(10, Seconds(settings.sourceClipDuration), filter);
    // The three switches bypass the conversion and are written as 1 or 0 directly.
    filter.SetParameter(2, settings.startAtBeginning ? 1.0f : 0.0f);
    filter.SetParameter(3, settings.endAtEnd ? 1.0f : 0.0f);
    filter.SetParameter(4, settings.stretchExact ? 1.0f : 0.0f);
}

// Creates a fresh filter, loads it with the settings, then sets parameters 11 and 5 by the kind of
// work and wraps it in an offline render over the true sequence. The hash is mixed along the way,
// so its value depends on which branches were taken.
boost::intrusive_ptr<hbe::AsyncOperation> CreateRemixOperation(const ClipPtr& clip, const Settings& settings,
                                                               bool analyze, const ResultsPtr& results)
{
    zvcore::utility::Murmur3Mixer hash;
    // The byte counts are part of the hash input: 22 ends before the terminating null, while 12
    // and 9 below include it. Changing a count or a text gives the operation a different hash.
    hash.MixInData("MusicRetargetOperation", 22);
    // The true sequence, never the proxy: a remix made from already remixed audio would have
    // positions that no longer match the source.
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = clip ? clip->GetTrueAudioSourceSequence() : nullptr;
    if (!source)
        return nullptr;
    const int64_t length = source->GetDuration();
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter =
        zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(hvc::components::kMusicRetargetComponentID);
    auto* remix = dynamic_cast<hvc::components::MusicRetarget*>(filter.get());
    if (!remix)
        return nullptr;
    SetRemixFilterParameters(settings, *remix);
    // Parameter 11 is 1 exactly when results are handed over, and is written in both cases so that
    // it does not rest on the filter's initial value.
    if (results) {
        remix->SetRetargetResults(results);
        remix->SetParameter(11, 1.0f);
        hash.MixInData("Precomputed", 12);
    } else {
        remix->SetParameter(11, 0.0f);
    }
    zvcore::UTF16String progress, name;
    // Stays empty for a render, which therefore has no stop condition of its own; only an analysis
    // gets one.
    boost::function<bool()> stop;
    if (analyze) {
        hash.MixInData("Analysis", 9);
        progress = GetLocString("$$$/HvApplication/MusicRetargetUtils/AnalyzeClipProgress=Analyzing Clip");
        name = GetLocString("$$$/HvApplication/MusicRetargetUtils/AnalyzeClipDescription=Analyze Clip for Remix");
        remix->SetParameter(5, 1.0f);
        // The analysis stops as a cancel does once the clip no longer needs one (an analysis that
        // ended meanwhile gave it valid data).
        const boost::intrusive_ptr<hbe::Clip> watched = clip;
        // The functor holds a counted reference, so the clip lives at least as long as the
        // operation keeps this condition.
        stop = [watched] { return !NeedsRemixAnalysis(watched); };
    } else {
        remix->SetParameter(5, 0.0f);
    }
    const boost::intrusive_ptr<hbe::AsyncOperation> operation =
        CreateOfflineProcessRenderOperation(filter, source, 0, length, false, progress, name, stop);
    if (operation)
        operation->SetHash(hash.ToGuid());
    return operation;
}

// Builds a new move from the clip as it stands now, fills its target from the saved one, fits the
// fades, then runs a trim and a slip directly. Since the actions are redone here and not posted,
// they leave no entry in the undo history.
void RestoreClipPlacement(const boost::intrusive_ptr<MultitrackDocument>& document, const ClipPtr& clip,
                          const boost::intrusive_ptr<hbe::ClipMove>& saved)
{
    if (!document || !clip || !saved)
        return;
    const boost::intrusive_ptr<MultitrackAsset> asset = document->GetMultitrackAsset();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = asset ? asset->GetMultitrackSequence() : nullptr;
    if (!sequence)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    // The old values of this move describe the clip's present place, while the saved move supplies
    // the new ones.
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, sequence->TrackForClip(clip)));
    move->newEndTime = saved->newEndTime;
    move->newStartTime = saved->newStartTime;
    move->newContentInPoint = saved->newContentInPoint;
    move->newFadeIn = saved->newFadeIn;
    move->newFadeOut = saved->newFadeOut;
    // The fades fitted to the restored length: the fade-out ends at the clip's end, the fade-in
    // starts at its start.
    const int64_t length = move->newEndTime - move->newStartTime;
    if (move->newFadeOut.endOffset != length) {
        // Taken once before either offset changes, so the fade-out slides without changing its
        // length: with a clip of 90000 samples, a fade from 86000 to 96000 shifts by -6000 and
        // becomes 80000 to 90000.
        const int64_t shift = length - move->newFadeOut.endOffset;
        move->newFadeOut.beginOffset += shift;
        move->newFadeOut.endOffset += shift;
    }
    if (move->newFadeIn.beginOffset != 0) {
        // The end has to be moved before the begin is zeroed, or the amount would be lost. A
        // fade-in from 500 to 2500 becomes 0 to 2000.
        move->newFadeIn.endOffset -= move->newFadeIn.beginOffset;
        move->newFadeIn.beginOffset = 0;
    }
    if (!editor)
        return;
    // The flag is true when the clip already stands at the start it returns to, so that only its
    // end has to move.
    if (const auto trim = editor->CreateTrimClipsAction({move}, move->newStartTime == move->oldStartTime, true))
        trim->Redo();
    // Listeners are not told of a clip change during the slip; the call after it lifts the
    // suspension and must stay paired with this one.
    clip->SuspendClipChangedSignal(true);
    // Runs after the trim, so the content offset ends at the value the clip had when the move was
    // saved, whatever the trim did to it.
    if (const auto slip = editor->CreateSlipClipAction(clip, saved->oldContentInPoint))
        slip->Redo();
    clip->SuspendClipChangedSignal(false);
}

} // namespace app::MusicRetargetUtils
