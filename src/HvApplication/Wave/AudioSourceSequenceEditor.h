#pragma once
// The one place where the undoable edits of a waveform document's audio are made. Each
// Create...Action builds one action over the editor's sequence, named, typed for the history and
// with the crossfade choice of its kind, and returns it unperformed: the caller groups it with
// state restorers and posts it, or applies it at once without a history. The audio to put in place
// (rendered, converted, pasted, recorded) is prepared beforehand and handed in as a selection.
//
// Callers make an editor on the present sequence when they need an action and drop it afterwards;
// the actions hold their own reference to the sequence. Main thread.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioFormat;
class AudioSourceSequence;
} // namespace hbe
namespace zvundo {
class Action;
}

namespace app {

class AudioSourceSequenceEditor : public zvcore::utility::RefCountedObject {
public:
    using ActionPtr = boost::intrusive_ptr<zvundo::Action>;
    using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;

    static boost::intrusive_ptr<AudioSourceSequenceEditor> Create(SequencePtr sequence);
    /// @pre `sequence` is not null: every action works on it.
    explicit AudioSourceSequenceEditor(SequencePtr sequence);
    /// Shares the other editor's sequence.
    AudioSourceSequenceEditor(const AudioSourceSequenceEditor& other);
    AudioSourceSequenceEditor& operator=(const AudioSourceSequenceEditor&) = delete;
    ~AudioSourceSequenceEditor() override;

    // Replacing a range of length `length` by `audio` of the same length (the rendered result of
    // the edit), with edit crossfades at both edges unless said otherwise.
    /// Named "Apply Effects Rack" in every language.
    ActionPtr CreateApplyAudioEffectsRackAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    /// Without crossfades.
    ActionPtr CreateApplyAudioFadeAction(bool fadeIn, int64_t start, int64_t length,
                                         const hbe::AudioSelection& audio) const;
    ActionPtr CreateAudioFilterAction(const zvcore::UTF16String& name, int64_t start, int64_t length,
                                      const hbe::AudioSelection& audio) const;
    ActionPtr CreateInvertAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    ActionPtr CreateNoiseReductionAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    ActionPtr CreateNormalizeAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    /// Without crossfades.
    ActionPtr CreateRepairAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    ActionPtr CreateReverseAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    ActionPtr CreateSilenceAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    /// Without crossfades.
    ActionPtr CreateSpecEditAction(int64_t start, int64_t length, const hbe::AudioSelection& audio) const;
    /// The caller chooses the crossfades; the blob goes with the action (ReplaceAudioAction).
    ActionPtr CreateRenderProcessorAction(const zvcore::UTF16String& name, int64_t start, int64_t length,
                                          const hbe::AudioSelection& audio, bool crossfade,
                                          boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob) const;

    // Replacing [start, start + oldLength) by `audio` of newLength.
    ActionPtr CreateInsertSilenceAction(int64_t start, int64_t oldLength, int64_t newLength,
                                        const hbe::AudioSelection& audio) const;
    /// Without crossfades.
    ActionPtr CreateMixPasteAction(int64_t start, int64_t oldLength, int64_t newLength,
                                   const hbe::AudioSelection& audio) const;
    /// With `insert`, a paste of the processed audio at start that overwrites nothing (typed as a
    /// paste); otherwise a replacement typed as an offline process.
    ActionPtr CreateOfflineProcessAction(const zvcore::UTF16String& name, int64_t start, int64_t oldLength,
                                         int64_t newLength, const hbe::AudioSelection& audio, bool insert) const;

    /// A paste at `position` over `replacedLength` (0 inserts); named "Paste Audio" when `name` is
    /// empty.
    ActionPtr CreatePasteAction(int64_t position, int64_t replacedLength, const hbe::AudioSelection& clip,
                                const zvcore::UTF16String& name) const;

    // Deletes on the group's channels: on all of them later audio moves up, on some the range
    // becomes silence.
    ActionPtr CreateCutAction(const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length) const;
    ActionPtr CreateDeleteAction(const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length) const;
    /// Keeps [start, start + length) and deletes the rest, as one compound of deletes (typed as a
    /// crop). A range ending past the sequence, or starting at its end, crops nothing. Never an
    /// empty compound: when there is nothing to delete it holds one delete of nothing.
    ActionPtr CreateCropAction(const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length) const;

    /// The whole sequence becomes the converted audio in the new format.
    ActionPtr CreateConvertSampleTypeAction(int64_t oldLength, int64_t newLength, hbe::AudioFormat oldFormat,
                                            hbe::AudioFormat newFormat, const hbe::AudioSelection& audio,
                                            const zvcore::UTF16String& name) const;
    /// The same samples read at another rate.
    ActionPtr CreateReinterpretSampleRateAction(const zvcore::UTF16String& name, int sampleRate) const;
    /// A recording already in the sequence made undoable; `audioBefore` is what it replaced.
    ActionPtr CreateRecordAction(int64_t start, int64_t length, const hbe::AudioSelection& audioBefore) const;

private:
    ActionPtr CreateReplace(const zvcore::UTF16String& name, const zvcore::UTF16String& type, int64_t start,
                            int64_t oldLength, int64_t newLength, const hbe::AudioSelection& audio,
                            bool crossfade) const;
    ActionPtr CreateDelete(const hbe::AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                           const zvcore::UTF16String& name, const zvcore::UTF16String& type) const;

    const SequencePtr sequence_;
};

} // namespace app
