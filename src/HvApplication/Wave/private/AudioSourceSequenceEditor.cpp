/*
 * Builds the undoable actions for edits of one sequence; the methods here wrap ranges, audio and
 * names, and the edit itself belongs to the action when it runs. Replacements mostly go through
 * CreateReplace and differ in name, history type, lengths and crossfade flag, while cuts and
 * deletes share CreateDelete. Crop combines up to two deletes in a compound action. Conversion,
 * sample rate change, paste and recording have action classes of their own. The actions receive
 * the editor's sequence pointer, so they work on the same sequence as the editor.
 */
#include "Wave/AudioSourceSequenceEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Undo/HistoryActionTypes.h"
#include "Wave/ConvertSampleTypeAction.h"
#include "Wave/DeleteAction.h"
#include "Wave/PasteAction.h"
#include "Wave/RecordAction.h"
#include "Wave/ReinterpretSampleRateAction.h"
#include "Wave/ReplaceAudioAction.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace asa = AudioSourceSequence;

boost::intrusive_ptr<AudioSourceSequenceEditor> AudioSourceSequenceEditor::Create(SequencePtr sequence)
{
    return new AudioSourceSequenceEditor(std::move(sequence));
}

AudioSourceSequenceEditor::AudioSourceSequenceEditor(SequencePtr sequence) : sequence_(std::move(sequence)) {}

// The copy shares the sequence, so actions from either editor change the same audio.
AudioSourceSequenceEditor::AudioSourceSequenceEditor(const AudioSourceSequenceEditor& other)
    : RefCountedObject(other), sequence_(other.sequence_)
{
}

AudioSourceSequenceEditor::~AudioSourceSequenceEditor() = default;

// oldLength is the stretch taken out at start and newLength the stretch the new audio fills;
// passing the same value for both keeps what follows in place.
AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateReplace(
    const zvcore::UTF16String& name, const zvcore::UTF16String& type, int64_t start, int64_t oldLength,
    int64_t newLength, const hbe::AudioSelection& audio, bool crossfade) const
{
    return new asa::ReplaceAudioAction(name, type, sequence_, start, oldLength, newLength, audio, crossfade);
}

// Hands over channel indexes instead of the channel objects; DeleteAction looks the channels up
// again from these at each redo and undo.
AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateDelete(
    const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length, const zvcore::UTF16String& name,
    const zvcore::UTF16String& type) const
{
    return new asa::DeleteAction(hbe::AudioSourceChannelGroupToChannelIndexVector(channels), sequence_, start, length,
                                 name, type);
}

// --- replacements of a range by audio of its length

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateApplyAudioEffectsRackAction(
    int64_t start, int64_t length, const hbe::AudioSelection& audio) const
{
    // The history shows this name as it stands, in every language.
    return CreateReplace(u"Apply Effects Rack", kHistoryActionType_ApplyAudioEffectsRack, start, length, length, audio,
                         true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateApplyAudioFadeAction(
    bool fadeIn, int64_t start, int64_t length, const hbe::AudioSelection& audio) const
{
    // Both directions pass false for the crossfade and differ in name and history type alone; the
    // fade must already be in the audio handed over.
    if (fadeIn)
        return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/ApplyAudioFadeInAction=Fade In"),
                             kHistoryActionType_ApplyAudioFadeIn, start, length, length, audio, false);
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/ApplyAudioFadeOutAction=Fade Out"),
                         kHistoryActionType_ApplyAudioFadeOut, start, length, length, audio, false);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateAudioFilterAction(
    const zvcore::UTF16String& name, int64_t start, int64_t length, const hbe::AudioSelection& audio) const
{
    // The caller's name goes into the history as passed, without a lookup here.
    // CreateRenderProcessorAction uses the same history type, so the type does not tell the two
    // apart.
    return CreateReplace(name, kHistoryActionType_AudioFilter, start, length, length, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateInvertAction(int64_t start, int64_t length,
                                                                                   const hbe::AudioSelection& audio) const
{
    // The audio passed in is the finished result; no samples are inverted here. The same holds for
    // the other processing methods of this group.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/InvertAction=Invert"),
                         kHistoryActionType_Invert, start, length, length, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateNoiseReductionAction(
    int64_t start, int64_t length, const hbe::AudioSelection& audio) const
{
    // The key is spelled so in the dictionaries.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/CreatNoiseReductionAction=Noise Reduction"),
                         kHistoryActionType_NoiseReduction, start, length, length, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateNormalizeAction(
    int64_t start, int64_t length, const hbe::AudioSelection& audio) const
{
    // The length goes in twice because normalizing changes levels and not timing.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/CreateNormalizeAction=Normalize"),
                         kHistoryActionType_Normalize, start, length, length, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateRepairAction(int64_t start, int64_t length,
                                                                                   const hbe::AudioSelection& audio) const
{
    // Asks for no crossfade, so the repaired audio has to join its surroundings by itself.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/Repair=Auto Heal"),
                         kHistoryActionType_Repair, start, length, length, audio, false);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateReverseAction(int64_t start, int64_t length,
                                                                                    const hbe::AudioSelection& audio) const
{
    // Covers exactly the range given: start and length must be those the reversed audio was made
    // from.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/CreateReverseAction=Reverse"),
                         kHistoryActionType_Reverse, start, length, length, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateSilenceAction(int64_t start, int64_t length,
                                                                                    const hbe::AudioSelection& audio) const
{
    // Overwrites the range with silence of the same length; CreateInsertSilenceAction is the one
    // that can lengthen the sequence.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/CreateSilenceAction=Silence"),
                         kHistoryActionType_Silence, start, length, length, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateSpecEditAction(
    int64_t start, int64_t length, const hbe::AudioSelection& audio) const
{
    // Like the repair, this passes false for the crossfade. The audio is the whole range after the
    // spectral edit, not just the frequencies that were touched.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/SilenceFrequencies=Silence Frequencies"),
                         kHistoryActionType_SpecEdit, start, length, length, audio, false);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateRenderProcessorAction(
    const zvcore::UTF16String& name, int64_t start, int64_t length, const hbe::AudioSelection& audio, bool crossfade,
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob) const
{
    // Kept as the concrete type until the parameter blob is attached, then returned as the general
    // action pointer. This is why the method does not go through CreateReplace.
    boost::intrusive_ptr<asa::ReplaceAudioAction> action(
        new asa::ReplaceAudioAction(name, kHistoryActionType_AudioFilter, sequence_, start, length, length, audio, crossfade));
    action->SetParameterBlob(std::move(blob));
    return action;
}

// --- replacements that may change the length

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateInsertSilenceAction(
    int64_t start, int64_t oldLength, int64_t newLength, const hbe::AudioSelection& audio) const
{
    // An oldLength of 0 makes this a pure insertion: with a newLength of 48000, what follows start
    // moves 48000 later. With a larger oldLength the silence takes the place of that stretch.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/InsertSilenceAction=Insert Silence"),
                         kHistoryActionType_InsertSilence, start, oldLength, newLength, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateMixPasteAction(
    int64_t start, int64_t oldLength, int64_t newLength, const hbe::AudioSelection& audio) const
{
    // The audio must already hold the mix of old and pasted material, because the action replaces
    // the old stretch instead of adding to it.
    return CreateReplace(GetLocString("$$$/hvi/AudioSourceSequenceEditor/MixPasteAction=Mix Paste"),
                         kHistoryActionType_MixPaste, start, oldLength, newLength, audio, false);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateOfflineProcessAction(
    const zvcore::UTF16String& name, int64_t start, int64_t oldLength, int64_t newLength,
    const hbe::AudioSelection& audio, bool insert) const
{
    // Inserting replaces a stretch of length 0, so oldLength and newLength play no part here. The
    // result is a paste action under the given name, and the offline process history type is not
    // passed to it.
    if (insert)
        return new asa::PasteAction(sequence_, start, 0, audio, name);
    return CreateReplace(name, kHistoryActionType_OfflineProcess, start, oldLength, newLength, audio, true);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreatePasteAction(int64_t position,
                                                                                  int64_t replacedLength,
                                                                                  const hbe::AudioSelection& clip,
                                                                                  const zvcore::UTF16String& name) const
{
    zvcore::UTF16String actionName = name;
    // An empty name selects the general paste title; other names are shown as given.
    if (actionName.empty())
        actionName = GetLocString("$$$/hvi/AudioSourceSequenceEditor/PasteAudioAction=Paste Audio");
    return new asa::PasteAction(sequence_, position, replacedLength, clip, actionName);
}

// --- deletes

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateCutAction(
    const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length) const
{
    // Differs from CreateDeleteAction in name and history type alone. Copying the audio for a
    // later paste is left to the caller.
    return CreateDelete(channels, start, length, GetLocString("$$$/hvi/AudioSourceSequenceEditor/CutAudioAction=Cut Audio"),
                        kHistoryActionType_Cut);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateDeleteAction(
    const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length) const
{
    return CreateDelete(channels, start, length,
                        GetLocString("$$$/hvi/AudioSourceSequenceEditor/DeleteAudioAction=Delete Audio"),
                        kHistoryActionType_Delete);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateCropAction(
    const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length) const
{
    // Every length below is the one before any of the deletes has run.
    const int64_t duration = sequence_->GetDuration();
    // Example: duration 100, start 20, length 30, so end is 50. On all channels the head delete
    // takes 0 to 20, and the tail is then 50 long and starts at 30. On some channels the tail
    // still starts at 50.
    const int64_t end = start + length;
    boost::intrusive_ptr<zvundo::MultiAction> crop(
        new zvundo::MultiAction(GetLocString("$$$/hvi/AudioSourceSequenceEditor/CropAudioAction=Crop Audio")));
    // A range that runs past the end, or starts exactly at it, crops nothing: the compound then
    // gets the zero-length delete below and no crop type.
    if (end <= duration && start != duration) {
        crop->SetActionType(kHistoryActionType_Crop);
        // The head goes in first, and the tail's position below depends on that order. A range
        // that starts at 0 has no head to remove.
        if (start > 0)
            crop->AddAction(CreateDeleteAction(channels, 0, start));
        if (int(channels.size()) == sequence_->GetChannelCount()) {
            // The head's delete has moved the kept range to 0.
            if (length < duration - start)
                crop->AddAction(CreateDeleteAction(channels, length, duration - start - length));
        } else if (end < duration) {
            // On some channels the head became silence: nothing moved.
            crop->AddAction(CreateDeleteAction(channels, end, duration - end));
        }
    }
    // Never an empty compound.
    if (crop->empty())
        crop->AddAction(CreateDeleteAction(channels, 0, 0));
    // A crop to the full range also arrives here with a single zero-length delete, but with the
    // crop type set.
    return crop;
}

// --- the whole sequence

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateConvertSampleTypeAction(
    int64_t oldLength, int64_t newLength, hbe::AudioFormat oldFormat, hbe::AudioFormat newFormat,
    const hbe::AudioSelection& audio, const zvcore::UTF16String& name) const
{
    // The start is fixed at 0 because a format applies to the whole sequence. Both formats are
    // handed over, since undo has to set the old one again.
    return new asa::ConvertSampleTypeAction(name, kHistoryActionType_ConvertSampleType, sequence_, 0, oldLength,
                                            newLength, std::move(oldFormat), std::move(newFormat), audio);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateReinterpretSampleRateAction(
    const zvcore::UTF16String& name, int sampleRate) const
{
    // Takes a rate and no audio, unlike the conversion above, yet shares its history type.
    return new asa::ReinterpretSampleRateAction(name, kHistoryActionType_ConvertSampleType, sequence_, sampleRate);
}

AudioSourceSequenceEditor::ActionPtr AudioSourceSequenceEditor::CreateRecordAction(
    int64_t start, int64_t length, const hbe::AudioSelection& audioBefore) const
{
    // audioBefore is what the range held before recording, so it has to be captured before the
    // recording overwrites it.
    return new asa::RecordAction(GetLocString("$$$/hvi/AudioSourceSequenceEditor/CreateRecordAction=Record"),
                                 kHistoryActionType_Record, sequence_, start, length, audioBefore);
}

} // namespace app
