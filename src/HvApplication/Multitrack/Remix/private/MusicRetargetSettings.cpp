// Changes of a clip's remix settings as undo steps: the step stores the settings and starts the
// analysis, render or revert they need; undo stores the old ones, starts what those need and puts
// the clip back where it stood. The renders a step starts are not steps of their own: a redo after
// a successful render re-renders from the results it kept.

#include <boost/rational.hpp>

#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipUtils.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "hbe/StretchParameters.h"
#include "hvc/components/MusicRetarget.h"
#include "zvcore/utility/RationalApproximation.h"
#include "zvundo/Action.h"

namespace app::MusicRetargetUtils {

namespace {

using Settings = hbe::ClipMusicRetargetParameters;
using DocumentPtr = boost::intrusive_ptr<MultitrackDocument>;

/// One change of a clip's remix settings.
class SetRetargetParametersAction final : public zvundo::Action {
public:
    // Reads the clip's stretch, placement, settings and results as the state to go back to, so the
    // action must be made before the new settings are stored on the clip. With a null clip it
    // stays empty, and redo and undo then do nothing.
    SetRetargetParametersAction(const DocumentPtr& document, const ClipPtr& clip, const Settings& settings,
                                const zvcore::UTF16String& name)
        : Action(true, false, name), document_(document), clip_(clip), newSettings_(settings)
    {
        if (!clip_)
            return;
        savedStretch_ = clip_->GetStretchParameters();
        const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document_ ? document_->GetMultitrackSequence() : nullptr;
        if (sequence)
            savedPlacement_ = new hbe::ClipMove(clip_, sequence->TrackForClip(clip_));
        oldSettings_ = Settings::GetClipMusicRetargetParameters(*clip_->GetPropertyList());
        oldResults_ = Settings::GetMusicRetargetResults(*clip_->GetPropertyList());
    }

protected:
    // The stretch is put back first because the render reads it for the target length, so each
    // redo starts from the same stretch. On the first run newResults_ is null and a full render is
    // asked for; after a success, a redo uses the kept results.
    void RedoSelf() override
    {
        if (clip_)
            clip_->SetStretchParameters(savedStretch_);
        ApplySettings(newSettings_, newResults_, false);
    }
    void UndoSelf() override { ApplySettings(oldSettings_, oldResults_, true); }

private:
    // Private, so the action cannot be made on the stack; it lives by its reference count, which
    // the render's callback shares.
    ~SetRetargetParametersAction() override = default;

    // Shared by redo and undo. It stores the settings, then picks one job: a render from kept
    // results, an analysis alone, or whatever ApplyRemixSettings finds necessary, a revert
    // included.
    void ApplySettings(const Settings& settings, const ResultsPtr& results, bool isUndo)
    {
        if (!clip_)
            return;
        // Read before the next line overwrites it: the analysis branch needs to know that remix
        // was off until now.
        const Settings current = Settings::GetClipMusicRetargetParameters(*clip_->GetPropertyList());
        Settings::SetClipMusicRetargetParameters(settings, *clip_->GetPropertyList());
        // Before the jobs below, since a render reads the clip's stretch when it is started.
        // RedoSelf has already done the same for a redo.
        if (isUndo)
            clip_->SetStretchParameters(savedStretch_);
        // Once a render of this step has failed, later undos and redos store the settings but
        // start no job.
        if (!failed_) {
            if (results && !results->Empty()) {
                // No callback is passed, so this render does not change the kept results.
                StartClipRetarget(document_, clip_, results, true, true);
            } else if (!current.musicRetargetingEnabled && settings.musicRetargetingEnabled &&
                       settings.targetDuration <= 0 && NeedsRemixAnalysis(clip_)) {
                // Remix was switched on without a target, for example off before and now on with a
                // target of 0. There is nothing to render yet, so just the analysis is made.
                AnalyzeClipForRemix(document_, clip_);
            } else {
                // The callback keeps the action until the render ends.
                const boost::intrusive_ptr<SetRetargetParametersAction> self(this);
                ApplyRemixSettings(document_, clip_, settings,
                                   [self](bool success, const ResultsPtr& made) { self->OnRemixFinished(success, made); });
            }
        }
        // Comes last, so that it overrides a trim or revert done by the calls above.
        if (isUndo)
            RestoreClipPlacement(document_, clip_, savedPlacement_);
    }

    // A success may come with null results; the next redo then asks for a full render again. After
    // a failure the clip is put back, because StartRemixRender had already trimmed it to the
    // target.
    void OnRemixFinished(bool success, const ResultsPtr& results)
    {
        if (success) {
            newResults_ = results;
            return;
        }
        failed_ = true;
        RestoreClipPlacement(document_, clip_, savedPlacement_);
    }

    DocumentPtr document_;
    ClipPtr clip_;
    hbe::StretchParameters savedStretch_;
    // Null when there was no session or no sequence.
    boost::intrusive_ptr<hbe::ClipMove> savedPlacement_;
    Settings newSettings_;
    Settings oldSettings_;
    ResultsPtr oldResults_;
    // Null until a render started by this step succeeds.
    ResultsPtr newResults_;
    // Set by a failed render and not cleared again.
    bool failed_ = false;
};

// Gathers the keyframe details of the clip's components into one list and stores it in a single
// call at the end. A clip with none gets an empty list.
void StoreClipKeyframeInfos(const ClipPtr& clip)
{
    std::vector<hbe::ComponentKeyframeInfo> infos;
    hbe::AudioClipUtils::IterateOverClipComponents(
        clip, [&infos](const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t parameter,
                       const hvc::KeyframeSet& keyframes) {
            hbe::AudioClipUtils::GetComponentsKeyframesInfo(infos, component, parameter, keyframes);
        });
    hbe::AudioClipUtils::SetClipComponentInfos(clip, infos);
}

// Changes the caller's settings in place. Passing the same object through again would apply the
// stretch ratio to the target a second time.
void PrepareRemixSettings(const ClipPtr& clip, Settings& settings)
{
    if (!clip)
        return;
    const hbe::StretchParameters& stretch = clip->GetStretchParameters();
    const bool stretched = stretch.stretchMode != hbe::StretchParameters::MODE_OFF;
    // The target in the clip's unstretched time. A clip whose stretch is off plays at 1.0 whatever
    // ratio it keeps, as the render reads it.
    if (!settings.stretchExact && stretched && stretch.stretchRatio > 0.0) {
        // Dividing by the ratio is multiplying by its inverse: with a ratio of 1.5, taken as 3/2,
        // a target of 30 seconds becomes 20, and StartRemixRender multiplies by 1.5 again. A very
        // small ratio may be approximated as 0, which cannot be a denominator, hence the test.
        const boost::rational<int32_t> ratio = zvcore::utility::RationalApproximation(stretch.stretchRatio);
        if (ratio.numerator() > 0)
            settings.targetDuration *= Settings::Rational(ratio.denominator(), ratio.numerator());
    }
    // The source range is measured only while the clip still plays its own audio. Once it is
    // remixed, or a render has trimmed it, its duration is that of the remix, and the range
    // already in the settings must stay.
    if (!IsRetargetedClip(clip) && !IsRemixRenderRunning(clip)) {
        const int64_t rate = clip->GetSourceAudioFormat().GetSampleRate();
        const float s = stretched ? float(stretch.stretchRatio) : 1.0f;
        if (rate > 0 && s > 0.0f) {
            // 720000 samples at a ratio of 1.5 and a rate of 48000 give 480000/48000, that is 10
            // seconds of source. The in point below is taken without the ratio.
            settings.sourceClipDuration = Settings::Rational(int64_t(double(clip->GetDuration()) / double(s)), rate);
            settings.sourceClipRangeStart = Settings::Rational(clip->GetContentInPoint(), rate);
        }
        StoreClipKeyframeInfos(clip);
    }
}

// False when there is no action, session or undoer, or when the undoer refuses the action. The
// restorer is attached only to an action that was accepted.
bool Post(const DocumentPtr& document, const boost::intrusive_ptr<zvundo::Action>& action)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = document ? document->GetUndoer() : nullptr;
    if (!action || !undoer)
        return false;
    if (!undoer->PostAction(action))
        return false;
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(document));
    return true;
}

} // namespace

boost::intrusive_ptr<zvundo::Action> CreateChangeClipRetargetParametersAction(const DocumentPtr& document,
                                                                              const ClipPtr& clip, Settings& settings,
                                                                              const zvcore::UTF16String& name)
{
    // Must come first: the action copies the settings when it is made. The caller's object is
    // changed as well.
    PrepareRemixSettings(clip, settings);
    const boost::intrusive_ptr<SetRetargetParametersAction> action(
        new SetRetargetParametersAction(document, clip, settings, name.empty() ? GetLocString(kRetargetClip) : name));
    action->SetActionType(kHistoryActionType_RetargetClip);
    return action;
}

bool ExecuteChangeClipRetargetParametersAction(const DocumentPtr& document, const ClipPtr& clip, Settings& settings,
                                               const zvcore::UTF16String& name)
{
    return Post(document, CreateChangeClipRetargetParametersAction(document, clip, settings, name));
}

boost::intrusive_ptr<zvundo::Action> CreateRevertClipIntoOriginalAction(const DocumentPtr& document, const ClipPtr& clip)
{
    // Still returns an action for a null clip; running it changes nothing.
    if (!clip) {
        Settings none;
        return CreateChangeClipRetargetParametersAction(document, clip, none, GetLocString(kRevertRemixSettings));
    }
    const Settings stored = Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList());
    // At once, whether the step is posted or not.
    if (stored.stretchExact) {
        // Only the ratio changes; the other stretch parameters are written back as read.
        hbe::StretchParameters stretch = clip->GetStretchParameters();
        stretch.stretchRatio = 1.0;
        clip->SetStretchParameters(stretch);
    }
    // The target is left at its default, while the switch stays as stored. The source range is
    // carried over because PrepareRemixSettings does not measure it again for a remixed clip.
    Settings settings;
    settings.sourceClipRangeStart = stored.sourceClipRangeStart;
    settings.sourceClipDuration = stored.sourceClipDuration;
    settings.musicRetargetingEnabled = stored.musicRetargetingEnabled;
    return CreateChangeClipRetargetParametersAction(document, clip, settings, GetLocString(kRevertRemixSettings));
}

bool ExecuteRevertClipIntoOriginalAction(const DocumentPtr& document, const ClipPtr& clip)
{
    return Post(document, CreateRevertClipIntoOriginalAction(document, clip));
}

} // namespace app::MusicRetargetUtils
