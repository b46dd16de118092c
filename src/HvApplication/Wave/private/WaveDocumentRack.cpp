// Rendering what the sequence or the asset holds into the audio: the effects rack (its own
// settings, emptied in the same history entry, or settings handed in), the fade set on the main
// sequence, and the live gain that the amplify rendering makes permanent.
#include <optional>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "Racks/EffectsRackEditor.h"
#include "Racks/LastAppliedRack.h"
#include "Transport/Transport.h"
#include "Undo/HistoryActionTypes.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/SelectionTarget.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "Wave/private/WaveEditSupport.h"
#include "hbe/AudioEffectsRackRenderOperation.h"
#include "hbe/AudioFadeRenderOperation.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvundo/MultiAction.h"

namespace app {

using namespace boost::placeholders;

namespace {

constexpr int kEditGroup = 50;

} // namespace

// Null stands for the rack's own settings, and it is also what makes the completion handler empty
// the rack.
void WaveDocument::ApplyEffectsRack() { ApplyEffectsRack_Impl(nullptr); }

// True says that the render was started, not that the audio has changed.
bool WaveDocument::ApplyEffectsRackWithAlternateSettings(const zvaudiofilterhost::PresetData& settings)
{
    return ApplyEffectsRack_Impl(&settings);
}

// Renders from a copy of the main sequence and leaves the edit to
// OnApplyEffectsRackProcessComplete. The settings are read before this returns and the callback
// receives only a flag, so the caller's object need not outlive the call.
bool WaveDocument::ApplyEffectsRack_Impl(const zvaudiofilterhost::PresetData* settings)
{
    // The transport stops for a document with audio, whatever the selection.
    if (!impl_->waveAsset || !impl_->waveAsset->GetAudioSourceSequence(false))
        return false;
    Transport::Get().Stop();
    // With nothing selected, the target is the whole file.
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return false;
    const auto& [main, left, length, group] = *target;

    // The copy has a rack of its own, into which other settings may be loaded.
    const SequencePtr copy = hbe::AudioSourceSequence::CreateByCopy(main, zvcore::UTF16String(), true, false);
    RestrictToFrequencySelection(copy, left, length);
    if (settings) {
        const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = copy->GetAudioHvCompRack();
        // The settings go into the copy's rack, so a failed load leaves the document's own rack
        // and audio as they were.
        if (rack && !rack->LoadSettings(*settings)) {
            CreateAlert(GetLocString("$$$/app/WaveDocument/EffectsRackSettingsLoadFailure=The effect rack settings "
                                     "could not be loaded and applied to this file"),
                        kAlertType_Error, false);
            return false;
        }
    }
    StartAsyncOperation(
        new hbe::AudioEffectsRackRenderOperation(
            GetLocString("$$$/HvApplication/WaveDocument/ApplyingEffectsRack=Applying Effects Rack..."),
            GetLocString("$$$/HvApplication/WaveDocument/ApplyEffectsRack=Apply Effects Rack"), copy, group, left,
            length),
        boost::bind(&WaveDocument::OnApplyEffectsRackProcessComplete, this, _1, settings != nullptr), kEditGroup);
    return true;
}

// Turns the finished render into one history entry. The alternate flag decides whether the rack is
// part of it.
void WaveDocument::OnApplyEffectsRackProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                     bool alternate)
{
    Impl& d = *impl_;
    const std::optional<RenderedRange> rendered = TakeRenderedRange(*this, operation);
    if (!rendered)
        return;
    const auto& [render, main, editor, start, length, audio] = *rendered;
    if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = d.waveAsset->GetEffectsRack()) {
        const boost::intrusive_ptr<zvundo::MultiAction> multi(
            new zvundo::MultiAction(GetLocString("$$$/app/WaveDocument/ApplyEffectsRack=Apply Effects Rack")));
        multi->SetActionType(kHistoryActionType_ApplyAudioEffectsRack);
        if (const boost::intrusive_ptr<zvundo::Action> apply =
                editor->CreateApplyAudioEffectsRackAction(start, length, audio))
            multi->AddAction(apply);
        // With settings handed in, the document's own rack was not what got rendered, so it keeps
        // its content and is not recorded as the last one applied.
        if (!alternate) {
            // The rack empties with the audio change and comes back on undo.
            if (const boost::intrusive_ptr<zvundo::Action> clear = EffectsRackEditor(rack).CreateClearRackAction())
                multi->AddAction(clear);
            // Has to run before ExecuteAction. The clear action has only been created so far, and
            // once it is executed the rack is empty and there would be nothing left to save.
            SaveLastAppliedRack(rack);
        }
        ExecuteAction(multi, start, length, kCTISync_Always, -1, -1);
    }
    d.effectsRackApplied(this, alternate);
}

// The range comes from the fade set on the main sequence, not from the time selection; the
// selection only supplies the channels.
void WaveDocument::ApplyAudioFade()
{
    Impl& d = *impl_;
    const SequencePtr main = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!main)
        return;
    ChannelGroup group;
    GetSelectedChannelGroup(group);
    if (group.empty())
        return;
    const hbe::FadeParams fade = main->GetFadeParams();
    // An empty or reversed range ends here: a fade from 1000 to 1000 starts no render.
    if (!(fade.beginOffset < fade.endOffset))
        return;
    SetActionRegion(fade.beginOffset, fade.endOffset - fade.beginOffset);
    // Read once and bound into the callback, so the history entry names the direction that was
    // rendered even if the sequence's fade changes meanwhile.
    const bool fadeIn = fade.fadeIn;
    const zvcore::UTF16String progress =
        fadeIn ? GetLocString("$$$/HvApplication/WaveDocument/ApplyAudioFadeInProgress=Applying Fade In...")
               : GetLocString("$$$/HvApplication/WaveDocument/ApplyAudioFadeOutProgress=Applying Fade Out...");
    const zvcore::UTF16String description =
        fadeIn ? GetLocString("$$$/HvApplication/WaveDocument/ApplyAudioFadeIn=Apply Fade In")
               : GetLocString("$$$/HvApplication/WaveDocument/ApplyAudioFadeOut=Apply Fade Out");
    const SequencePtr copy = hbe::AudioSourceSequence::CreateByCopy(main, zvcore::UTF16String(), false, false);
    // The render is given no range of its own, only this copy, so the fade has to be set on it.
    copy->SetFadeParams(fade);
    StartAsyncOperation(new hbe::AudioFadeRenderOperation(progress, description, copy, group),
                        boost::bind(&WaveDocument::OnApplyAudioFadeProcessComplete, this, _1, fadeIn), kEditGroup);
}

// Writes the faded audio as an edit and then takes the fade off the main sequence. A result of
// zero length makes no history entry.
void WaveDocument::OnApplyAudioFadeProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool fadeIn)
{
    Impl& d = *impl_;
    if (!d.waveAsset || !operation)
        return;
    const SequencePtr main = d.waveAsset->GetAudioSourceSequence(false);
    const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(operation.get());
    // A cancelled fade is never kept, whatever the preference for partial results says.
    if (render && main && CheckAsyncOperationResult(operation, false)) {
        const int64_t start = render->GetStart();
        if (const int64_t length = render->GetFinalLength(); length != 0) {
            hbe::AudioSelection audio;
            render->GetAudioData(audio);
            // The selection and the faded range are passed separately, since the fade has its own
            // range and need not match the selection.
            ExecuteAction(AudioSourceSequenceEditor::Create(main)->CreateApplyAudioFadeAction(fadeIn, start, length,
                                                                                              audio),
                          GetSelectionLeft(), GetSelectionLength(), kCTISync_Always, start, length);
        }
    }
    // Runs after success, failure and cancellation alike. If the fade stayed set after the edit,
    // it would act on audio that already contains it: a point at half level would drop to a
    // quarter.
    if (main)
        main->ClearFadeParams();
}

// Changes a property of the sequence only. No samples are rendered, no history entry is made, and
// without audio the call does nothing.
void WaveDocument::SetLiveGain(double gain)
{
    if (const SequencePtr main = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr)
        main->SetMasterGain(gain);
}

} // namespace app
