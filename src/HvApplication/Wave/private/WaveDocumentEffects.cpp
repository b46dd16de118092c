// Applying an effect to a waveform document: a real-time effect, an offline process, the dynamic
// sound removal, a named processor or an analyzer, each rendered as a job of the asset and, but
// for the analyzer and the band splitter (whose bands become new documents), made one undoable
// action by its completion.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/SelectionTarget.h"
#include "Wave/private/WaveDocumentEffectsSupport.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AnalyzeScanOperation.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/DynamicSoundRemovalOperation.h"
#include "hbe/FrequencyBandSplitterOperation.h"
#include "hbe/RenderProcessorOperation.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvundo/MultiAction.h"

namespace app {

using namespace boost::placeholders;

namespace {

// Passed as the last argument of StartAsyncOperation. The renders that change or split the audio
// share one value, and the analyzer, which changes nothing, has its own.
constexpr int kEditGroup = 50;
constexpr int kAnalyzerGroup = 51;

bool MarkersLockedToTimeLine()
{
    // Starts as false, so the markers count as unlocked unless the settings put another value
    // here.
    bool locked = false;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_LockMarkersToTimeLine, locked,
                                              ApplicationSettings::ApplicationSettingsFile);
    return locked;
}

// Decides whose completion calls the finished-inserting function. Being a generator is not enough:
// the component must be one of these three.
bool IsGeneratedAudio(const zvcore::UTF16String& id)
{
    return id == hvc::components::kNoiseComponentID || id == hvc::components::kSpeechComponentID ||
           id == hvc::components::kTonesComponentID;
}

} // namespace

// --- shared with the preview and the rack

namespace effects {

// Adds a half and cuts the fraction, so 2.4 gives 2 and 2.5 gives 3. The cast cuts towards zero,
// which makes this true rounding for values from 0 up only: -2.3 gives -1. The generator position
// is clamped to 0 afterwards.
int64_t RoundToSample(double value) { return static_cast<int64_t>(value + 0.5); }

// To be asked before CreateSoundRemoval, which reads one model channel per channel of the group
// without checking that it is there.
bool ModelFits(const hvc::components::DynamicNoiseRemoval& component, int channelCount, int sampleRate, int64_t length)
{
    const dsp::dnz::DNZDENOISE& model = component.GetDynamicNoiseRemoval()->GetDenoise();
    // Thirty minutes at most, formed in 64 bits so that no rate overflows the bound.
    return dsp::dnz::IsUsableForSoundRemoval(model, channelCount, sampleRate) && length >= 0 &&
           length <= int64_t(sampleRate) * 1800;
}

boost::intrusive_ptr<hbe::AsyncOperation> CreateSoundRemoval(const hvc::components::DynamicNoiseRemoval& component,
                                                             const zvcore::UTF16String& progress,
                                                             const zvcore::UTF16String& description,
                                                             const boost::intrusive_ptr<hbe::AudioSourceSequence>& copy,
                                                             const hbe::AudioSourceChannelGroup& group, int64_t left,
                                                             int64_t length)
{
    const dsp::dnz::DNZDENOISE& model = component.GetDynamicNoiseRemoval()->GetDenoise();
    const int n = int(group.size());
    // Pointers into the model held by the component: the samples are not copied here. The array of
    // pointers itself lives only until this function returns.
    std::vector<const float*> data;
    // Model channels are matched by position: the first one goes with the first channel of the
    // group, whichever channel of the file that is.
    for (int c = 0; c < n; ++c)
        data.push_back(model.channel[size_t(c)].Data());
    // Parameters are floats, and a whole number may arrive slightly low. Adding a half before the
    // cast turns 2047.6 into 2048 instead of 2047.
    const auto rounded = [&component](int index) { return static_cast<int>(component.GetParameter(index) + 0.5f); };
    const int frame = rounded(0);
    // Parameter 12 acts as a switch, on from 0.5 up, and the gain is 0 while it is off. When on, a
    // parameter 10 of 6 gives 0.3.
    const float gain = component.GetParameter(12) >= 0.5f ? component.GetParameter(10) / 20.0f : 0.0f;
    // The indices do not run in order because the arguments follow the constructor. They are plain
    // integers, so two swapped by mistake would still compile. Parameter 11 is a switch read like
    // parameter 12.
    return new hbe::DynamicSoundRemovalOperation(progress, description, copy, group, left, length, data.data(),
                                                 dsp::dnz::ModelLength(model, n), rounded(5), rounded(7), rounded(4),
                                                 rounded(6), frame, frame / 2, 1.0f, 1.0f, 0.0f, 1.0f,
                                                 component.GetParameter(11) >= 0.5f, gain, 0);
}

} // namespace effects

void WaveDocument::RestrictToFrequencySelection(const SequencePtr& copy, int64_t left, int64_t length) const
{
    const Impl& d = *impl_;
    // Leaves the copy as it is, open to the full band, unless there is an enabled, valid selection
    // that covers less than all frequencies.
    if (!copy || !d.frequencySelectionEnabled || !IsValidFrequencySelection() || IsFullFrequencySelection())
        return;
    const SequencePtr main = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!main)
        return;
    copy->SetSpecEditBitMask(d.spectralBitMask);
    // The selection is stored as fractions of half the sample rate. At 48000 a low of 0.25 and a
    // high of 0.5 become 6000 and 12000 Hz. The main sequence is needed for its rate alone; mask
    // and range are set on the copy.
    const float nyquist = float(main->GetSampleRate()) * 0.5f;
    copy->SetSpecEditRange(left, length, double(nyquist * d.frequencyLow), double(nyquist * d.frequencyHigh));
}

// --- applying a component

void WaveDocument::ApplyAudioComponent(AudioFilterPtr component)
{
    Impl& d = *impl_;
    if (!d.waveAsset || !component)
        return;
    const SequencePtr main = d.waveAsset->GetAudioSourceSequence(false);
    if (!main)
        return;
    // Splits the method in two: a real-time effect starts its render on the selected range and
    // returns, while an offline process may still change its range and then picks one of three
    // operations.
    const bool offline = component->IsOfflineProcess();
    // An offline process may start from no selection; its range is settled below.
    const std::optional<SelectionTarget> target = GatherSelectionTarget(
        *this, offline ? EmptySelection::IsKept : EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const ChannelGroup& group = target->group;
    // Copied out of the target because the offline path below may replace them.
    int64_t left = target->start;
    int64_t length = target->length;

    const zvcore::UTF16String name = component->GetDisplayName();
    // The display name takes the place of @0, and the same name later goes to the completion for
    // the undo action.
    const zvcore::UTF16String progress = zvcore::utility::ReplaceInString(
        GetLocString("$$$/HvApplication/WaveDocument/ApplyingAudioFilter=Applying @0..."), name);
    const zvcore::UTF16String description =
        zvcore::utility::ReplaceInString(GetLocString("$$$/HvApplication/WaveDocument/ApplyAudioFilter=Apply @0"), name);

    // The render works on a copy: the document's audio changes only through the undo action.
    const SequencePtr copy = hbe::AudioSourceSequence::CreateByCopy(main, zvcore::UTF16String(), false, false);
    RestrictToFrequencySelection(copy, left, length);

    if (!offline) {
        // The completion is bound to a copy of the name, so the local variable may end before the
        // render does.
        StartAsyncOperation(new hbe::AudioFilterRenderOperation(component, progress, description, copy, group, left,
                                                                length),
                            boost::bind(&WaveDocument::OnApplyAudioComponentProcessComplete, this, _1, name),
                            kEditGroup);
        return;
    }

    if (length == 0) {
        if (component->IsGenerator()) {
            // Its audio is inserted at its position: it reads no range, so its duration may run
            // past the end of the file (an empty one included).
            left = std::clamp<int64_t>(effects::RoundToSample(component->GetSelectionLeft()), 0, GetDuration());
            length = 0;
        } else {
            // Without a selection, other offline processes work from the start of the file over
            // the duration the component reports. If that rounds to 0 there is nothing to process,
            // and no operation is started.
            left = 0;
            length = effects::RoundToSample(component->GetCurrentDuration());
            if (length == 0)
                return;
        }
    }

    const zvcore::UTF16String id = component->GetID();
    if (id == hvc::components::kSoundRemovalComponentID) {
        const auto* removal = dynamic_cast<const hvc::components::DynamicNoiseRemoval*>(component.get());
        // Checked with the settled length, so this has to stay below the block that fills in an
        // empty selection. A model that does not fit ends the command without starting anything.
        if (!removal || !effects::ModelFits(*removal, int(group.size()), GetAudioSampleRate(), length))
            return;
        // Although this is an offline component, its completion is the one for real-time effects.
        // That one replaces a range by audio of the same length and accepts partial audio after a
        // cancel.
        StartAsyncOperation(effects::CreateSoundRemoval(*removal, progress, description, copy, group, left, length),
                            boost::bind(&WaveDocument::OnApplyAudioComponentProcessComplete, this, _1, name),
                            kEditGroup);
        return;
    }
    if (id == hvc::components::kFrequencyBandSplitterComponentID) {
        // The completion gets no name, as the bands become new documents and no action of this
        // document needs a title.
        StartAsyncOperation(new hbe::FrequencyBandSplitterOperation(component, progress, description, copy, group, left,
                                                                    length, !IsFullFrequencySelection()),
                            boost::bind(&WaveDocument::OnFrequencyBandSplitterComplete, this, _1), kEditGroup);
        return;
    }
    // The remaining offline processes may return more or less audio than they read, so their
    // completion works with an old and a new length.
    StartAsyncOperation(new hbe::AudioOfflineProcessRenderOperation(component, progress, description, copy, group,
                                                                    left, length, !IsFullFrequencySelection(),
                                                                    boost::function<bool()>()),
                        boost::bind(&WaveDocument::OnApplyOfflineProcessComplete, this, _1, name), kEditGroup);
}

void WaveDocument::OnApplyAudioComponentProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                        const zvcore::UTF16String& name)
{
    // Ends a real-time effect or a sound removal. The render ran on a copy, and here its audio is
    // brought into the main sequence as one undoable action.
    Impl& d = *impl_;
    if (!d.waveAsset || !operation)
        return;
    const SequencePtr main = d.waveAsset->GetAudioSourceSequence(false);
    if (const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(operation.get())) {
        if (!CheckAsyncOperationResult(operation, true)) {
            // After a failed render no audio is exchanged. A preview that is still there is made
            // again without a component.
            if (d.waveAsset->HasAudioPreviewSequence())
                CreatePreviewSequence(nullptr);
        } else if (const int64_t length = render->GetFinalLength(); length != 0 && main) {
            const int64_t start = render->GetStart();
            hbe::AudioSelection audio;
            render->GetAudioData(audio);
            // Built over the rendered length: if a cancel kept 3000 of 10000 samples, those 3000
            // are replaced and selected, and the rest of the range keeps its old audio.
            ExecuteAction(AudioSourceSequenceEditor::Create(main)->CreateAudioFilterAction(name, start, length, audio),
                          start, length, kCTISync_Always, -1, -1);
        }
    }
    // The live gain ends with every rendering, whatever its result.
    if (main)
        main->SetMasterGain(0.0);
}

void WaveDocument::OnApplyOfflineProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                 const zvcore::UTF16String& name)
{
    Impl& d = *impl_;
    // The cast also covers a null operation, which gives null and returns before the result is
    // checked.
    const auto* render = dynamic_cast<const hbe::AudioOfflineProcessRenderOperation*>(operation.get());
    if (!d.waveAsset || !render)
        return;
    // A cancelled offline process keeps nothing: its output does not line up with the range, and
    // swapping a shorter one in would delete the rest of the old audio.
    if (!CheckAsyncOperationResult(operation, false)) {
        if (d.waveAsset->HasAudioPreviewSequence())
            CreatePreviewSequence(nullptr);
        return;
    }
    // The process may report that its output begins before or after the range it was given, by a
    // negative or positive number of samples.
    int64_t adjust = render->GetStartAdjust();
    int64_t start = render->GetStart() + adjust;
    // The output cannot begin before the file, so the start stops at 0 and the adjustment shrinks
    // to what was really moved. The old length below depends on the corrected value.
    if (start < 0) {
        start = 0;
        adjust = -render->GetStart();
    }
    // Keeps the end of the replaced range fixed. With start 100 and length 1000, an adjustment of
    // -30 replaces 1030 samples from 70, and one of -150 is cut to -100 and replaces 1100 from 0.
    // Both end at 1100.
    const int64_t oldLength = render->GetLength() - adjust;
    const int64_t newLength = render->GetFinalLength();
    // One length of zero is still an edit: no old audio means an insert, no new audio means a
    // removal. Only when both are zero is there nothing to do.
    if (oldLength == 0 && newLength == 0)
        return;
    const SequencePtr main = d.waveAsset->GetAudioSourceSequence(false);
    if (!main)
        return;
    hbe::AudioSelection audio;
    render->GetAudioData(audio);

    const AudioFilterPtr component = render->GetAudioFilter();
    // A generator applied without a selection inserts its audio instead of replacing a range.
    const bool insert = component && component->IsGenerator() && GetSelectionLength() == 0;
    boost::intrusive_ptr<zvundo::Action> action = AudioSourceSequenceEditor::Create(main)->CreateOfflineProcessAction(
        name, start, oldLength, newLength, audio, insert);
    // Markers follow the audio for the stretch component alone, and then only if the length really
    // changed and they are not locked to the timeline.
    if (action && oldLength != newLength && component && component->GetID() == hvc::components::kStretchComponentID &&
        !MarkersLockedToTimeLine()) {
        const boost::intrusive_ptr<Metadata> metadata = d.waveAsset->GetMetadata();
        const boost::intrusive_ptr<MetadataEditor> editor = metadata ? metadata->GetEditor() : nullptr;
        // Without a metadata editor, or if it gives no action, the audio action is executed as it
        // is.
        if (boost::intrusive_ptr<zvundo::Action> markers =
                editor ? editor->CreateStretchTimeAction(start, oldLength, newLength, main->GetSampleRate()) : nullptr) {
            // Audio and markers become one undo step. The text and type are taken from the audio
            // action, so the step is labelled the same with or without markers.
            const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(action->GetActionString()));
            multi->SetActionType(action->GetActionType());
            multi->AddAction(action);
            multi->AddAction(markers);
            action = multi;
        }
    }
    // The new audio is selected over its own length, which may differ from the range that was
    // replaced.
    ExecuteAction(action, start, newLength, kCTISync_Always, -1, -1);

    // Placed after ExecuteAction so that the function finds the generated audio already in the
    // document.
    if (component && IsGeneratedAudio(component->GetID()) && d.finishedInserting) {
        // Copied first: the function may replace itself.
        const FinishedInsertingFunction finished = d.finishedInserting;
        finished(this);
        // Asked after the call, because the function may itself have made or removed a preview.
        if (d.waveAsset->HasAudioPreviewSequence())
            CreatePreviewSequence(nullptr);
    }
}

void WaveDocument::SetFinishedInserting(FinishedInsertingFunction function)
{
    // Replaces the function set before. An empty one switches the call off, as the completion
    // tests for it.
    impl_->finishedInserting = std::move(function);
}

// --- processors and analyzers

void WaveDocument::DoRunProcessor(const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
                                  const std::string& processorName, boost::intrusive_ptr<ProcessorCallback> callback,
                                  boost::intrusive_ptr<zvcore::utility::RefCountedObject> userData,
                                  bool processorFlag, bool selectedChannelsOnly, int64_t start, int64_t end,
                                  int64_t firstValue, int64_t secondValue)
{
    Impl& d = *impl_;
    const SequencePtr main = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!main)
        return;
    // An end of -1 means the current selection, otherwise the range is the one passed in. An empty
    // range ends the command before anything is set.
    const int64_t length = end == -1 ? GetSelectionLength() : end - start;
    if (length == 0)
        return;
    // Overwrites whatever start was passed, so start and length come from the same selection.
    if (end == -1)
        start = GetSelectionLeft();
    ChannelGroup group;
    // Either the selected channels or, with a mask of all true, every channel of the sequence. A
    // sequence without channels leaves the group empty, which ends the command below.
    if (selectedChannelsOnly)
        GetSelectedChannelGroup(group);
    else if (main->GetChannelCount() > 0)
        group = main->GetAudioSourceChannelGroup(std::vector<bool>(size_t(main->GetChannelCount()), true));
    if (group.empty())
        return;
    SetActionRegion(start, length);
    if (!IsFullFrequencySelection())
        SetSpectralBitMask(d.spectralBitMask);

    // The processor reads and renders the main sequence itself.
    const boost::intrusive_ptr<hbe::RenderProcessorOperation> operation(
        new hbe::RenderProcessorOperation(processorName, progress, description, main, group, start, length, firstValue,
                                          secondValue, processorFlag, !IsFullFrequencySelection()));
    // The parameters and the callback travel with the operation, and the completion reads them
    // back from it. They must be set before the operation is started.
    operation->SetParameterBlob(userData);
    operation->SetCompletionCallback(callback);
    StartAsyncOperation(operation, boost::bind(&WaveDocument::OnRunProcessorComplete, this, _1), kEditGroup);
}

void WaveDocument::OnRunProcessorComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    const auto* render = dynamic_cast<const hbe::RenderProcessorOperation*>(operation.get());
    if (!d.waveAsset || !render)
        return;
    // Asked once and used twice: the callback is told the result even after a failure, while the
    // audio edit further down needs success.
    const bool ok = CheckAsyncOperationResult(operation, true);
    const std::vector<int> mask = render->GetChannelMask();
    // A cancelled callback is skipped, but that does not stop the edit: successfully rendered
    // audio still goes into the document.
    if (const boost::intrusive_ptr<ProcessorCallback> callback = render->GetCompletionCallback();
        callback && !callback->IsCancelled()) {
        // An empty function is no callback: nothing to call.
        if (const ProcessorCallback::Function function = callback->GetFunction())
            function(render->GetDSPProcessor(), ok, mask, render->GetParameterBlob());
    }
    // Fetched after the callback has run, so a change it made to the asset is seen here.
    const SequencePtr main = d.waveAsset->GetAudioSourceSequence(false);
    if (render->GetLength() == 0 || !ok || !main)
        return;
    hbe::AudioSelection audio;
    render->GetAudioData(audio);
    // Uses the range that was rendered, which the operation reports apart from the requested one.
    // The selection is passed back as it stands, and the parameters are handed on to the action.
    ExecuteAction(AudioSourceSequenceEditor::Create(main)->CreateRenderProcessorAction(
                      render->GetGeneralDescription(), render->GetRenderStart(), render->GetRenderLength(), audio,
                      render->IsAutoCrossfadeApplyAllowed(), render->GetParameterBlob()),
                  GetSelectionLeft(), GetSelectionLength(), kCTISync_Always, -1, -1);
}

void WaveDocument::DoRunAnalyzer(const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
                                 const std::string& analyzerName, boost::intrusive_ptr<AnalyzerCallback> callback,
                                 boost::intrusive_ptr<zvcore::utility::RefCountedObject> userData)
{
    Impl& d = *impl_;
    // An analyzer changes no audio, so the action region is left as it was, and without a
    // selection it reads the whole file.
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::MeansWholeFile, ActionRegion::Untouched);
    if (!target)
        return;
    const auto& [main, left, length, group] = *target;
    // Done before the operation is created, so the mask is in place when the scan of a limited
    // frequency range begins.
    if (!IsFullFrequencySelection())
        SetSpectralBitMask(d.spectralBitMask);
    const boost::intrusive_ptr<hbe::AnalyzeScanOperation> operation(new hbe::AnalyzeScanOperation(
        analyzerName, progress, description, main, group, left, length, !IsFullFrequencySelection()));
    operation->SetParameterBlob(userData);
    operation->SetCompletionCallback(callback);
    StartAsyncOperation(operation, boost::bind(&WaveDocument::OnRunAnalyzerComplete, this, _1), kAnalyzerGroup);
}

// Reports and does nothing else: no action is executed, so the audio, the selection and the undo
// list are left to the callback.
void WaveDocument::OnRunAnalyzerComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    const auto* scan = dynamic_cast<const hbe::AnalyzeScanOperation*>(operation.get());
    if (!impl_->waveAsset || !scan)
        return;
    // The callback gets the result as a flag and is called after a failure too, so it can clean up
    // after a scan that did not finish.
    const bool ok = CheckAsyncOperationResult(operation, true);
    const std::vector<int> mask = scan->GetChannelMask();
    if (const boost::intrusive_ptr<AnalyzerCallback> callback = scan->GetCompletionCallback();
        callback && !callback->IsCancelled()) {
        // The function is copied out before it is called, and an empty one is skipped.
        if (const AnalyzerCallback::Function function = callback->GetFunction())
            function(scan->GetDSPAnalyzer(), ok, mask, scan->GetParameterBlob());
    }
}

} // namespace app
