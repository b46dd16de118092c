/*
 * Builds the undoable steps that change a clip's remix settings or revert its remix. Both
 * factories narrow the clip to an audio sequence clip and wrap it in one action holding two
 * snapshots: the state at construction and the state wanted. Redo and undo write one snapshot or
 * the other through the same routine. Building an action leaves the clip as it is; the change
 * comes when the action runs.
 */
#include "Multitrack/Remix/MusicRetargetSettingsActions.h"

#include <memory>

#include "Localization/LocString.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"

namespace app::MusicRetargetUtils {

namespace {

using Settings = hbe::ClipMusicRetargetParameters;
using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;

/// What a clip's remix looks like from outside: its settings, its results and its remixed audio.
struct RemixState {
    Settings settings;
    ResultsPtr results;
    SequencePtr proxy;

    static RemixState Of(const ClipPtr& clip)
    {
        const hbe::PropertyList& list = *clip->GetPropertyList();
        return {Settings::GetClipMusicRetargetParameters(list), Settings::GetMusicRetargetResults(list),
                clip->GetProxyAudioSourceSequence()};
    }
};

class SetRemixStateAction : public zvundo::Action {
public:
    /// `keepRemix` false: redo also drops the results and the remixed audio.
    SetRemixStateAction(const ClipPtr& clip, const Settings& settings, bool keepRemix, const zvcore::UTF16String& name)
        : Action(true, false, name), clip_(clip), old_(RemixState::Of(clip)), new_(old_)
    {
        // new_ began as a copy of old_, so whatever is not replaced here is written back unchanged
        // by redo.
        new_.settings = settings;
        if (!keepRemix) {
            new_.results.reset();
            new_.proxy.reset();
        }
    }

protected:
    void RedoSelf() override { Apply(new_); }
    void UndoSelf() override { Apply(old_); }

private:
    void Apply(const RemixState& state)
    {
        hbe::PropertyList& list = *clip_->GetPropertyList();
        // Results that exist but are empty count as none: applying such a snapshot removes what
        // the list holds.
        if (state.results && !state.results->Empty())
            Settings::SetMusicRetargetResults(list, state.results);
        else if (Settings::HasMusicRetargetResults(list))
            Settings::RemoveMusicRetargetResults(list);
        if (clip_->GetProxyAudioSourceSequence() != state.proxy)
            clip_->SetProxyAudioSourceSequence(state.proxy);
        // Last, so that listeners told of the settings read the whole state.
        Settings::SetClipMusicRetargetParameters(state.settings, list);
    }

    ClipPtr clip_;
    // Must stay declared before new_, which the constructor initialises from it; members are
    // initialised in declaration order.
    RemixState old_;
    RemixState new_;
};

ClipPtr AsSequenceClip(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    // A null clip or one of another kind gives an empty pointer, which both factories answer with
    // nullptr.
    return ClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get()));
}

} // namespace

boost::intrusive_ptr<zvundo::Action>
CreateChangeClipRetargetParametersAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                         const boost::intrusive_ptr<hbe::Clip>& clip, const Settings& settings,
                                         const zvcore::UTF16String& name)
{
    const ClipPtr audio = AsSequenceClip(clip);
    if (!document || !audio)
        return nullptr;
    return new SetRemixStateAction(audio, settings, true, name.empty() ? GetLocString(kRetargetClip) : name);
}

boost::intrusive_ptr<zvundo::Action>
CreateRevertClipIntoOriginalAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                   const boost::intrusive_ptr<hbe::Clip>& clip)
{
    const ClipPtr audio = AsSequenceClip(clip);
    if (!document || !audio)
        return nullptr;
    Settings settings = Settings::GetClipMusicRetargetParameters(*audio->GetPropertyList());
    // Only the switch goes off; the target, weights and other settings stay stored on the clip.
    settings.musicRetargetingEnabled = false;
    return new SetRemixStateAction(audio, settings, false, GetLocString(kRevertRemixSettings));
}

} // namespace app::MusicRetargetUtils
