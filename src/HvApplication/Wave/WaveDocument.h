#pragma once
// The document of one audio file, edited sample by sample: a document around one wave asset,
// through which it reaches the back end's sequence of the file.
//
// The document follows its asset: a new name is reported as a change of the dirty state, a new
// format (while active) gives the transport a new player of the asset and keeps the pitch
// reference among the new channels, and a change of the audio refreshes the effect preview. It
// hands itself to the asset's effects rack as the rack's host, and tells the effects-rack context
// about its rack when it activates. After every change of its
// history it writes its crash-recovery data and has the sequence's peaks rescanned, so the
// waveform display follows undo and redo. A job that was already running on the asset when the
// document was made (a conform of the file) is followed to its end: cancelled before any audio
// arrived, it closes the document; cancelled with part of the audio, it leaves it dirty.
//
// Without a wave asset (one could not be made) the document is empty: no duration, rate, audio,
// video or markers, not playable, closable, dirty only as the base says.
//
// Documents live on the heap, held by boost::intrusive_ptr, and are used on the main thread.
// Every slot the document connects holds the plain document pointer and is disconnected when the
// document goes. The state restorers of its history hold the document: closing (the document
// manager calls SetDocumentReadyForClose) drops the history and ends that cycle.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"
#include "Wave/FrequencyPointSelection.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/Marker.h"
#include "hbe/PlayListItem.h"
#include "hvc/KeyframeBase.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
class AudioFormat;
class AudioSequence;
class AudioSourceChannel;
class AudioSourceChannelSelectionInfo;
class AudioSourceSequence;
class CDDevice;
class ExtendedErrorInfo;
class MediaReader;
class WritableCDDevice;
struct ConvertSampleTypeParameters;
class XmpMetadata;
namespace afs {
class VirtualAudioFile;
}
namespace pk {
class PeakChannel;
}
class FrequencyAnalysisResultData;
enum FFTSize : int;
enum WindowType : int;
namespace spectral {
class BitMask;
}
} // namespace hbe
namespace dsp {
class DSPAnalyzer;
class DSPProcess;
namespace nosilence {
struct SilenceParam;
}
} // namespace dsp
namespace hvcore::utility {
template <class Signature>
class CancelableCallback;
}
namespace zvaudiofilterhost {
class AudioFilter;
class PresetData;
} // namespace zvaudiofilterhost
namespace zvundo {
class Action;
}

namespace app {

class AssetSpecifier;
struct AudioAndMetadataClipboardInfo;
template <typename T>
class ClipboardTemplate;
class AudioChannelGroup;
struct CopiedBand;
class DocumentStateRestorer;
class MultiOperationDataManager;
class Metadata;
class WaveAsset;
class WaveDocumentFlagSignal;
class WaveDocumentNotifySignal;
class WaveDocumentPreviewChangingSignal;
class WaveDocumentResultSignal;
class WaveDocumentSignal;

class WaveDocument : public Document {
public:
    using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;
    using AudioFilterPtr = boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>;
    using BitMaskPtr = boost::intrusive_ptr<hbe::spectral::BitMask>;
    using PitchKeyframes = std::set<hvc::KeyframeBase<float>>;
    /// The channels an edit, scan or effect applies to, by channel index (hbe::AudioSourceChannelGroup).
    using ChannelGroup = std::map<int, boost::intrusive_ptr<hbe::AudioSourceChannel>>;

    // Creation. Each returns the document, also when its asset could not be made (it is then
    // empty); problems of the asset's creation are reported in `errors` only.
    /// A document of a file or an existing sequence (WaveAsset::Create). With
    /// `disableCrashRecovery` it keeps no recovery data from the start.
    static boost::intrusive_ptr<Document> Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                 const zvcore::UTF16String& name, const hbe::AudioFormat& format,
                                                 boost::intrusive_ptr<Metadata> metadata, SequencePtr sequence,
                                                 DocumentCreationFlags flags, hbe::ExtendedErrorInfo& errors,
                                                 bool disableCrashRecovery);
    /// A document around an existing asset.
    static boost::intrusive_ptr<Document> Create(boost::intrusive_ptr<WaveAsset> asset);
    /// A new empty document in the format; with `markDirty` it is dirty before any edit.
    static boost::intrusive_ptr<Document> CreateNew(const zvcore::UTF16String& name, const hbe::AudioFormat& format,
                                                    bool markDirty);

    // Crash recovery. The record holds "UniqueID", the asset's own record ("WaveAsset"), the
    // selection, the dirty state, and the file a recording writes into the document with the
    // position its audio starts at ("IsRecording", "RecordingData", "RecordingStartTime").
    /// A document rebuilt from its record, with the recorded identifier, selection and dirty state
    /// and the recorded audio laid over its own from where the recording began (all of the file
    /// on disk, also what came after the last flush), its new record written; not added to the
    /// document manager. Null when the selection, the dirty state, the identifier or the asset's
    /// record is missing, or no asset can be rebuilt. A recording that cannot be read, or whose
    /// start lies outside the audio, is left out.
    static boost::intrusive_ptr<Document> CreateFromSerialized(const zvcore::proplist::PropList& recoveryList);
    /// Whether the record's asset was still being conformed from its file, handing out the
    /// specifier of that file; false without the asset's record.
    static bool CheckSerializedDataForConformFlag(const zvcore::proplist::PropList& recoveryList,
                                                  boost::intrusive_ptr<AssetSpecifier>& specifier);
    /// Writes the record with the file a multitrack recording writes into the document, its audio
    /// starting at 0; the next flush no longer names it.
    void FlushForCrashRecoveryWithRecordingData(boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file);

    // Document.
    ~WaveDocument() override;
    /// kWaveDocumentID.
    const zvcore::utility::Guid& GetType() const override;
    /// The wave asset; null without one.
    boost::intrusive_ptr<Asset> GetAsset() override;
    /// The asset's duration; 0 without one.
    int64_t GetDuration() const override;
    /// While active in favorite edit mode: whether the rack had slot effects when the mode last
    /// changed, or the base's answer. Otherwise dirty while the rack holds slot effects, else as
    /// the base says.
    bool IsDirty(DirtyState mask) const override;
    /// Without asset, true. While a job runs on the asset (previews included), only when it is a
    /// conform of the file being opened. Otherwise, when not recording.
    bool CanClose() const override;
    /// Not without asset, nor without a sequence and audio, nor while a job other than a preview
    /// runs; otherwise when the device renderer can play the document's sample rate.
    bool IsPlayable() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    /// Bypassed effects are processed during playback; then the base's activation, the
    /// effects-rack context, the transport's player and playing only the selected frequencies.
    void Activate() override;
    /// Releases the asset's work (a conform is aborted), ends crash recovery, then the base's.
    void SetDocumentReadyForClose() override;
    /// The marker container of the asset's metadata; null without asset or metadata.
    boost::intrusive_ptr<hbe::MarkerContainer> GetMarkerContainer() override;
    void SendDirtyStateChangedSignal() override;
    /// The base's save-as; then a mono file has its only channel selected.
    bool SaveAsCompletion(const zvcore::filesupport::File& file) override;
    /// Open-append: keeps the file for the next BeginOpenAppend (nothing is checked here) and
    /// answers true.
    bool AddMediaReaderForOpenAppend(boost::intrusive_ptr<hbe::MediaReader> reader,
                                     boost::intrusive_ptr<Metadata> metadata, zvcore::UTF16String name) override;

    // Accessors.
    boost::intrusive_ptr<WaveAsset> GetWaveAsset() const;
    /// Whether the asset's sequence (not its preview) is `sequence`, which may not be null; takes
    /// no reference, as a search over a session's documents for each of its clips asks.
    bool PlaysAudioSourceSequence(const hbe::AudioSourceSequence* sequence) const;
    /// The asset's format; a default-constructed one without asset.
    void GetAudioFormat(hbe::AudioFormat& format) const;
    /// The document was made to receive an open-append.
    void MarkDocumentAsNewForOpenAppend();

    // Open-append: whole files added to the end, read in the background as one job of the asset
    // and pasted one after another, each with a cue marker naming it, as one undo step. A document
    // made for the append also takes the first file's XMP packet and playlist.
    struct OpenAppendFileData;
    struct OpenAppendAudioData;
    /// Starts reading every file kept (in the document's format: a file of another format than
    /// the document's or its float variant is converted) and returns at once. A file that cannot
    /// be read is left out; a cancelled reading keeps what was read, its marker named " (Partial)".
    void BeginOpenAppend();

    // Recording. The player and the stream that plays the document's audio record; the document
    // listens: a recording into an empty document stamps its broadcast-wave creation date (unless
    // metadata is left out of mixdowns), every recorded block becomes one undo step selecting it,
    // and a block recorded after the recording was cancelled is taken back out.
    /// The base's answer (the transport's player records this active document), or the mark a
    /// multitrack recording writing into the document set.
    bool IsRecording() const override;
    /// Set by the multitrack recording when it starts and stops writing into the document.
    void SetRecording(bool recording);

    // Operation dispatch. A command runs its edit as a job of the asset; its completion checks the
    // result with CheckAsyncOperationResult and hands the action to ExecuteAction.
    /// Posts the action on the history between two state restorers: the state before, and the
    /// state after with the selection [left, left + length) set with `mode`. The action region is
    /// (regionLeft, regionLength), each -1 standing for the selection's value. Without undo (see
    /// SetExecuteWithoutUndo) the action is only performed and the recovery data written; the
    /// selection, the region and the history stay. Nothing for a null action, nor once the
    /// document has no history (made ready for close).
    void ExecuteAction(boost::intrusive_ptr<zvundo::Action> action, int64_t left, int64_t length, CTISyncMode mode,
                       int64_t regionLeft, int64_t regionLength);
    /// Whether the operation's result is to be used: a completed one, or a cancelled one when
    /// `allowPartial` and its partial result may be kept (always for a CD extraction, otherwise as
    /// the preference "PartialDataWhenEffectCanceled" says). False for null and failed ones.
    bool CheckAsyncOperationResult(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool allowPartial) const;
    /// Actions run directly, with no history (export and paste into a new document switch it on
    /// around their work). Stays as last set.
    bool GetExecuteWithoutUndo() const;
    void SetExecuteWithoutUndo(bool withoutUndo);
    /// A state for the next completion that restores one; null clears it.
    void SetPostActionState(boost::intrusive_ptr<DocumentStateRestorer> state);
    /// Raises the export-finished signal.
    void OnExportFinished(bool success);
    /// The main sequence's preview component is an offline process (that can also change the
    /// duration, when `requireDurationChange`).
    bool IsUsingOfflineProcess(bool requireDurationChange) const;
    /// The same, and the asset has a preview sequence.
    bool IsUsingPreviewPlayer(bool requireDurationChange) const;

    // Edit commands. A command reads the time, channel and frequency selections, starts its render
    // as a job of the asset and returns; its completion builds one history entry from the rendered
    // audio, with the marker edit joined when every channel takes part in a change of length
    // (unless markers are locked to the time line, in which case they keep their times), and posts
    // it with the selection that follows the edit. A missing asset, sequence or editor, an empty
    // selection where the whole file does not stand in, or no selected channel end a command
    // silently. Under a frequency selection that is not full, silence, delete, cut and crop act on
    // the selected frequencies of the range only, through the spectral edits (only a crop of every
    // channel moves the markers).
    /// The selection becomes silence. Needs a selection.
    void Silence();
    /// `length` samples of silence at the selection start in place of the selected samples (none
    /// when nothing is selected); the silence is selected afterwards.
    void InsertSilence(int64_t length);
    /// Every sample of the selection, or of the whole file when nothing is selected, turned over.
    void Invert();
    /// Removes the selection from the selected channels: on all of them the audio after it moves
    /// up and the selection collapses to its start; on some the range becomes silence and stays
    /// selected. No job: the edit is made at once.
    void Delete();
    /// Copies the selection to the active audio clipboard, then deletes what was copied.
    void Cut();
    /// Keeps only the selection: (0, length) selected afterwards when all channels take part. No
    /// job.
    void Crop();
    /// Puts the selection, or the whole file when nothing is selected, with its markers, playlist
    /// items and (for the whole file) the XMP packet on the active audio clipboard. No history entry.
    void Copy();
    /// Copies as Copy does, then opens the clipboard as a new document (see PasteToNew), made the
    /// active one unless this one plays; of some channels, the iXML track list names only those
    /// the copy rendered (the ones selected when it started, whatever is selected at its end).
    void CopyToNew();
    /// Deletes the ranges of all channels in one history entry named `name`, carrying `blob`.
    /// [start, end) bounds the selection left afterwards; an end of -1 takes the current
    /// selection. The ranges are clamped to the file and overlaps are deleted once; with a margin,
    /// each range keeps half of it at either side, and ranges not longer than the margin stay.
    void MultiDelete(const zvcore::UTF16String& name, const dsp::nosilence::SilenceParam* ranges,
                     boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob, int64_t start, int64_t end);

    // Completions of the edit commands' jobs (connected by the commands).
    void OnSilenceProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnInsertSilenceProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnInvertProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnCopyProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnCopyToNewProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnCutProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// Turns a finished copy into the active audio clipboard's item; false, the clipboard left as
    /// it was, for a failed copy, empty audio or no audio clipboard. Markers, the BWF offset and
    /// the whole-file test follow the range the copy rendered, not the selection at completion.
    /// Called here directly, it labels the item with the frequency selection of now; the jobs of
    /// Copy, CopyToNew and Cut use the one they started with.
    bool ExtractDataFromCopyOperationToClipboard(boost::intrusive_ptr<hbe::AsyncOperation> operation);

    // Paste and mix paste. The clipboard's audio is first brought to the document's rate and to
    // as many channels as are selected (a conversion chain run as one job); only then is the
    // history entry built, with the selection read at that moment. Markers and playlist items
    // come along as clones, never the clipboard's own.
    /// The active audio clipboard holds an item.
    bool CanPaste() const;
    static bool CanPasteToNew();
    /// Replaces the time selection (an empty one inserts) by the active clipboard's audio, its
    /// markers and playlist items; an item copied under a frequency selection, or a frequency
    /// selection that is not full, makes it a mix paste in mode 2 at full volumes.
    void Paste();
    /// The paste of audio already at the document's rate and selected channels; the pasted range
    /// is selected afterwards. Markers are moved to the paste position.
    void Paste(const hbe::AudioSelection& audio, const hbe::MarkerList& markers,
               const hbe::PlayListItemList& items);
    void OnRenderForPasteProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                         boost::intrusive_ptr<MultiOperationDataManager> holder,
                                         hbe::MarkerList markers, hbe::PlayListItemList items);
    /// A new document in the active clipboard's rate, layout and sample type holding its audio and
    /// markers, with no history entry; its XMP packet from `xmp`, else the item's.
    static void PasteToNew(bool activate, boost::intrusive_ptr<hbe::XmpMetadata> xmp);
    /// Mixes copied audio into the selection. `source` is "Clipboard:" and an index (anything
    /// before it is ignored; no number is clipboard 0) or a file path. `type` 0 replaces the time
    /// selection by the mix, any other the mixed length in place. True when the mix was started
    /// (or waits for a file still being decoded), false for no usable source.
    bool MixPaste(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                  double crossFadeAmount, const zvcore::UTF16String& source, int loopTimes);
    /// The length of that clipboard's audio at the document's rate; 0 without one.
    int64_t GetMixPasteLength(int index) const;
    void OnMixPasteProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                   boost::intrusive_ptr<MultiOperationDataManager> holder,
                                   hbe::MarkerList markers, hbe::PlayListItemList items, int mode);

    // Busy state, derived on every query from the asset's jobs, the sequence's peak and pitch
    // work and a pending alert; nothing of it is stored. The type, description and time left put
    // the alert first, then the peaks, then the pitch scan, then the current job (previews
    // included); the progress puts the job first.
    BusyType GetBusyType() const override;
    /// Busy unless idle or only rendering a preview.
    bool IsBusy() const override;
    /// The main sequence generates its peaks.
    bool IsBusyGeneratingDisplay() const override;
    /// An alert, a pitch scan, or a job the user may cancel; never the peaks.
    bool IsBusyCancellable() const override;
    /// The job's percentage (0 for a negative or unknown one), else that of the peaks or the pitch
    /// scan.
    unsigned int GetBusyProgress() const override;
    zvcore::UTF16String GetBusyDescription() const override;
    double GetBusyTimeLeft() const override;
    /// Clears an alert (the work behind it goes on); else cancels the current job, or without one
    /// stops the pitch scan. The peaks are never cancelled here.
    void CancelBusy() override;

    // Channel selection: one flag per channel of the main sequence, following its channel count
    // (new channels are selected). A context's channel list limits which channels count as
    // selected, and with its restriction which may be selected; deselected channels are muted and
    // the playing stream records into the selected ones. While the player records (or is about
    // to), the selection does not change.
    /// The main sequence's; 0 without one.
    int GetChannelCount() const override;
    /// The channels' labels, or "Channel n" for unlabelled ones; without a sequence, "Left".
    void GetChannelNames(std::vector<zvcore::UTF16String>& names) override;
    /// Allowed unless a context lists channels, without this one, and restricts selection (or
    /// `strict` asks as if it did).
    bool CanSelectChannel(size_t channel, bool strict) const;
    /// Its flag is set and the context allows it (strictly); false outside the channels.
    bool IsChannelSelected(int channel) const;
    /// Some channel is selected and not left out by the context's list.
    bool IsAnyChannelSelected() const;
    /// Some channel is deselected or left out by the context's list.
    bool IsAnyChannelDisabled() const;
    /// What counts as selected, one flag per channel.
    std::vector<bool> GetSelectedChannels() const;
    /// The same into `channels`; its length.
    int GetSelectedChannels(std::vector<bool>& channels) const;
    /// Selects or deselects every allowed channel. False without channels or while recording.
    bool SelectAllChannels(bool select);
    /// False for a channel outside the sequence or not allowed, while recording, or when it is
    /// selected so already (the context's list takes it in either way).
    bool SelectChannel(int channel, bool select);
    /// The flags given, each where the channel is allowed; mutes follow on the existing channels.
    /// The context's list is left as it is.
    void SetSelectedChannels(const std::vector<bool>& channels);
    /// Adds the selected channels to the group; nothing without channels.
    void GetSelectedChannelGroup(ChannelGroup& group) const;
    /// The group of every channel.
    void GetChannelGroupForAllChannels(ChannelGroup& group) const;

    // Context and undo hooks.
    /// The base keeps and applies the context; while it lists channels, the channels outside it
    /// are muted and those in it muted as their selection says.
    void SetContextInfo(boost::intrusive_ptr<ContextInfo> info) override;
    /// The channels the context left out are heard again; then the base drops it.
    void ClearContextInfo() override;
    /// A channel the user selects or deselects joins the context's channel list, when that lists
    /// any (an unrestricted context stays so).
    void UpdateContextChannels(size_t channel);
    /// Makes the document and its asset's rack (none without asset) the effects-rack context, with
    /// neither pre-render state nor restorer factory.
    void UpdateEffectsRackContext();
    /// Renames the oldest entry of the history; nothing without history or entries.
    void SetFirstHistoryItemString(const zvcore::UTF16String& text);

    // Applying effects. Each renders on a copy of the main sequence as a job of the asset; its
    // completion turns the result into one undoable action (a failed or dropped one rebuilds the
    // effect preview with no component). Commands without something to process do nothing.
    using ProcessorCallback = hvcore::utility::CancelableCallback<void(
        dsp::DSPProcess*, bool, const std::vector<int>&, boost::intrusive_ptr<zvcore::utility::RefCountedObject>)>;
    using AnalyzerCallback = hvcore::utility::CancelableCallback<void(
        dsp::DSPAnalyzer*, bool, const std::vector<int>&, boost::intrusive_ptr<zvcore::utility::RefCountedObject>)>;
    /// Called with the document after a generator's audio was inserted.
    using FinishedInsertingFunction = boost::function<void(boost::intrusive_ptr<WaveDocument>)>;
    /// Renders the component over the selection of the selected channels. A real-time effect
    /// without a selection takes the whole file (which stays selected); an offline process without
    /// one runs over its own duration from 0, a generator inserts at its own left edge.
    void ApplyAudioComponent(AudioFilterPtr component);
    void OnApplyAudioComponentProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                              const zvcore::UTF16String& name);
    /// A cancelled offline result is never kept: its output does not line up with the range.
    void OnApplyOfflineProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                       const zvcore::UTF16String& name);
    /// Runs the named processor over [start, end) (end -1: the selection) of the selected channels
    /// or of all; the callback hears of the end before the action is posted. The selection stays.
    void DoRunProcessor(const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
                        const std::string& processorName, boost::intrusive_ptr<ProcessorCallback> callback,
                        boost::intrusive_ptr<zvcore::utility::RefCountedObject> userData, bool processorFlag,
                        bool selectedChannelsOnly, int64_t start, int64_t end, int64_t firstValue,
                        int64_t secondValue);
    void OnRunProcessorComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// Runs the named analyzer over the selection (the whole file without one) of the selected
    /// channels; only the callback sees the result, after every slot of the edits.
    void DoRunAnalyzer(const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
                       const std::string& analyzerName, boost::intrusive_ptr<AnalyzerCallback> callback,
                       boost::intrusive_ptr<zvcore::utility::RefCountedObject> userData);
    void OnRunAnalyzerComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// Replaces the function run after a generated noise, speech or tone was inserted.
    void SetFinishedInserting(FinishedInsertingFunction function);

    // Effects rack, fades and live gain.
    /// Renders the asset's rack into the selection (the whole file without one); the rack is
    /// emptied in the same history entry and its settings kept as the last applied rack.
    void ApplyEffectsRack();
    /// Renders the rack with other settings; the asset's rack stays and nothing is kept. False,
    /// with an alert when the settings cannot be loaded, when nothing was started.
    bool ApplyEffectsRackWithAlternateSettings(const zvaudiofilterhost::PresetData& settings);
    void OnApplyEffectsRackProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool alternate);
    /// Renders the fade set on the main sequence (nothing when its start is not before its end).
    void ApplyAudioFade();
    /// The fade parameters are cleared whatever the result; a cancelled fade is never kept.
    void OnApplyAudioFadeProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool fadeIn);
    /// The main sequence's master gain in dB (0: none); the amplify rendering makes it permanent.
    void SetLiveGain(double gain);

    // Effect preview. The asset keeps a preview sequence beside the main one: a copy of the main
    // audio in which the preview region is replaced by the processed audio.
    /// Rebuilds the preview with the component (null: the sequence's preview component, else its
    /// effects rack); `throughRack` is kept for the one-argument form. Nothing without asset or
    /// active document. With nothing to apply (no component, no rack or an empty one) the
    /// preview shows the unprocessed audio: pending preview jobs are cancelled and the preview
    /// signals fire. Rendered previews of effects come with the effects.
    void CreatePreviewSequence(AudioFilterPtr component, bool throughRack);
    /// The two-argument form with the `throughRack` of the last call.
    void CreatePreviewSequence(AudioFilterPtr component);
    /// Splices the rendered region into a fresh copy of the main audio; while the document
    /// previews an offline process through its own player, the transport plays that player.
    /// `position` (main timeline) is where playback resumes.
    void OnCreatePreviewProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation, int64_t position);
    /// Positions of the main audio on the preview's timeline and back. They differ only after the
    /// start of the region the last build rendered, and only while the preview holds the finished
    /// rendering of an offline process (no preview job runs), the frequency selection is full
    /// and the asset has a preview sequence; otherwise the position comes back unchanged. The
    /// whole-sample forms round to the nearest sample, halves up.
    double OriginalToPreviewPosition(double position) const;
    int64_t OriginalToPreviewPosition(int64_t position) const;
    double PreviewToOriginalPosition(double position) const;
    int64_t PreviewToOriginalPosition(int64_t position) const;

    // Time selection and play position. A finished selection change (FinalizeSelection) becomes,
    // while the document is active, the sequence's spectral edit range (cleared for a full
    // frequency selection) and rebuilds an effect preview that depends on the selection. The
    // positions read and set here are those of the main audio, also while a preview whose
    // timing differs plays.
    /// Only while some channel is selected: then as the base says.
    bool CanTimeSelect() override;
    bool CanTimeDeselect() override;
    /// The base's, then the play-only-selected-frequencies switch; then, while active, the
    /// spectral edit range and the preview.
    void FinalizeSelection(bool sync, bool changed) override;
    /// Moves `left` and `right` to zero crossings of the selected channels, as the sequence finds
    /// them (`flag` and `mode` are the sequence's); false, leaving them alone, unless one or two
    /// channels are selected.
    bool FindZeroCrossingAdjust(bool flag, int mode, int64_t& left, int64_t& right);
    /// The same for the selection's edges, applied (finalized); an empty selection moves the play
    /// position only.
    void DoZeroCrossingAdjust(bool flag, int mode);
    int64_t GetPlayPosition() const override;
    int64_t GetStartPosition() const override;
    void SetPlayPosition(int64_t position, bool force) override;

    // Frequency selection: a range of fractions of the Nyquist frequency (0 to 1), committed
    // point selections, the spectral bit mask spectral edits apply, and its inversion. A range
    // that is not valid (low not below high, or a point selection short of points for its kind),
    // like a switched-off or an unrestricted one (0 to 1 without point selections), is full: it
    // restricts nothing.
    /// Switches it on or off; no signal.
    void EnableFrequencySelection(bool enabled);
    bool IsFrequencySelectionEnabled() const;
    float GetFrequencyLow() const;
    float GetFrequencyHigh() const;
    /// Keeps low at 0 or above and high at 1 or below (low above high is kept as it is). When an
    /// edge changed, the frequency-selection signal fires and, with `finalize`, the selection is
    /// finalized (pushing the range to the sequence).
    void SetFrequencySelection(float low, float high, bool finalize);
    bool IsValidFrequencySelection() const;
    bool IsFullFrequencySelection() const;
    void GetFrequencyPointSelections(std::vector<FrequencyPointSelection>& selections) const;
    /// Replaces the committed selections; the frequency-selection signal fires.
    void SetFrequencyPointSelections(const std::vector<FrequencyPointSelection>& selections);
    /// The selections being drawn; setting them fires nothing.
    void GetInteractiveFrequencyPointSelections(std::vector<FrequencyPointSelection>& selections) const;
    void SetInteractiveFrequencyPointSelections(const std::vector<FrequencyPointSelection>& selections);
    /// The selection under construction; with `notify` the frequency-selection signal fires.
    void GetNewFrequencySelection(FrequencyPointSelection& selection) const;
    void SetNewFrequencySelection(const FrequencyPointSelection& selection, bool notify);
    void BeginFrequencySelectionCreation();
    /// Drops the interactive selections and resets the one under construction.
    void EndFrequencySelectionCreation();
    bool IsCreatingFrequencySelection() const;
    /// Drops the committed selections and the bit mask (SetSpectralBitMask with null); no signal.
    void ClearFrequencySelections();
    /// The committed selections with every point moved by the offsets; the document's stay.
    void OffsetFrequencySelections(std::vector<FrequencyPointSelection>& selections, int64_t timeOffset,
                                   float frequencyOffset) const;
    BitMaskPtr GetSpectralBitMask() const;
    /// Keeps the mask (shared); the sequence gets it only while the frequency selection is on,
    /// valid and not full, and otherwise keeps the one it has.
    void SetSpectralBitMask(BitMaskPtr mask);
    bool IsInverseFrequency() const;
    /// A point selection of kind 1 or 3 cannot be inverted: false is stored instead. A change goes
    /// to the main and preview sequences and, with `notify`, the inversion signal fires.
    void SetInverseFrequency(bool inverse, bool notify);
    /// Flips the inversion (sets it off where it cannot be inverted); the signal always fires.
    void ToggleInverseFrequency();
    /// The main sequence's switch; false without one.
    bool GetPlayOnlySelectedFrequencies() const;
    /// Playback lets only the selected frequencies through while the selection is not full, unless
    /// the preference "OnlySelectedFrequencies" says otherwise; a change fires the play-only signal.
    void UpdatePlayOnlySelectedFrequencies();

    // Pitch settings: plain values; a change fires the pitch-settings signal.
    int GetPitchReferenceChannel() const;
    /// Clamped to the main sequence's channels; nothing without a sequence or without channels.
    void SetPitchReferenceChannel(int channel);
    float GetPitchCorrectionDefaultOffset() const;
    void SetPitchCorrectionDefaultOffset(float offset);
    void GetPitchCorrectionKeyframes(PitchKeyframes& keyframes) const;
    /// The signal fires only when the set becomes empty or stops being empty.
    void SetPitchCorrectionKeyframes(const PitchKeyframes& keyframes);

    // Format of the whole file.
    /// Renders the whole file into the format the parameters describe; the whole file is selected
    /// first. Nothing at all (no job, no history, no signal) when the file needs no conversion.
    void ConvertSampleType(const hbe::ConvertSampleTypeParameters& parameters);
    /// The end of a conversion: a finished one becomes one history entry (the markers moved to the
    /// new rate, and the BWF time reference with `adjustBWFOffset`) with the whole file at its new
    /// length selected; a cancelled one leaves nothing. The conform-finished signal fires last,
    /// with whether the conversion finished, for every operation given, also one of another kind.
    void OnConvertSampleTypeProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                            bool adjustBWFOffset);
    /// The samples read at another rate, at once and undoable in one step; the markers keep their
    /// sample positions and the whole file is selected. Nothing for a rate that is not positive.
    void ReinterpretSampleRate(int sampleRate);

    // Spectral edits: the selected time range edited only within the selected frequencies, as
    // the sequence's spectral region (its spectral edit range, or the mask it holds) says.
    /// The region's content removed (`invert`) or kept alone, the mask's rows read on a log axis
    /// with `logMode`, over the selection or the whole file when nothing is selected (selected
    /// now); the mask the sequence holds is used as it is. Whatever the frequency selection.
    void SpecEdit(bool invert, bool logMode);
    /// The end of a spectral edit, silence or delete: the rendered range put in place as one
    /// history entry, the selection starting there and keeping its length; no marker edit.
    void OnSpecEditProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// The end of the second step of a spectral cut: as a spectral edit, the entry named as a cut.
    void OnSpecCutProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// The end of a spectral crop's copy: the region's content put in place of the range and
    /// everything outside the range removed, one entry named and typed as the crop. With every
    /// channel the markers follow as for a crop and the selection starts at 0.
    void OnSpecCropProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);

    // Repair, reverse and normalize, over the selection or the whole file when nothing is selected
    // (selected now).
    /// Auto heal: the selected band in hertz (the whole band when the selection is full) and, for
    /// a frequency selection that is not full, the document's mask; `repairArgument` is the
    /// reference audio in ms per side, handed on as it is (0 lets the back end choose).
    void Repair(int repairArgument);
    /// Without a state prepared with SetPostActionState, one entry with the selection kept. With
    /// one, the entry's undo comes back to the document without a time selection and its redo
    /// to the prepared state, which the document shows afterwards; the state is used once. A
    /// failed repair restores and drops the state; one that renders nothing keeps it.
    void OnRepairProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// The selected channels' range back to front, one entry made as an in-place edit's is: blocks
    /// that read the audio back to front as it is read (see hbe::ReverseSequenceRenderOperation),
    /// nothing when cancelled. Under a frequency selection that is not full, only the selected
    /// frequencies, read and written through one spectral interface into a temporary file.
    void Reverse();
    /// The spectral reverse's end: the file (made of the `start` onwards of what the reverse
    /// wrote, its peaks gathered while writing) becomes one entry on the channels of `group`;
    /// nothing when it holds no sample or the reverse was cancelled (its part would be the tail's
    /// reverse).
    void OnReverseProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation, int64_t start,
                                  boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file,
                                  std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks, ChannelGroup group);
    /// The back end's normalize with the values as given (percent of full scale), measured and
    /// scaled on the region's content under a frequency selection that is not full.
    void Normalize(bool doNormalize, double normalizeValue, bool doDCAdjust, double dcAdjustValue, bool linkChannels);
    void OnNormalizeProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// The sequence's amplify component (at the sequence's master gain) applied as an effect.
    void ApplyGain();

    // Analysis scans. Each measures as a job of the asset without changing the audio; a result
    // is kept until the next successful scan of its kind. Starts without an asset, audio or
    // channels to measure do nothing.
    /// Amplitude statistics of the selected channels over the selection (the whole file, then
    /// selected, without one). The stored positions are file positions.
    void PerformScanForAnalyzeStatistics(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                         bool accountForDC);
    /// The same statistics of every channel over the whole file; the selection is not touched.
    void PerformScanForMatchVolume(double rmsWindowWidthInMilliseconds, bool rmsHasSquareWaveAsReference,
                                   bool accountForDC);
    /// The averaged spectrum of the selected channels over the selection (the whole file, then
    /// selected, without one); the codes go to the back end as they are.
    void PerformScanForFrequencyAnalysis(hbe::FFTSize fftSize, hbe::WindowType windowType);
    /// Each keeps a successful result with the history's serial number and fires its signal; a
    /// failed, cancelled or foreign operation changes nothing.
    void OnAnalyzeStatisticsScanComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnMatchVolumeStatisticsScanComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnFrequencyAnalysisScanComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    const hbe::AnalyzeStatisticsOperation::StatisticResultData& GetAmplitudeStatistics() const;
    const hbe::AnalyzeStatisticsOperation::StatisticResultData& GetMatchVolumeStatistics() const;
    /// True once the history moved on from where it was when the result was kept; false without a
    /// history and for a document never scanned.
    bool AreStatsStale() const;
    bool AreMatchVolumeStatsStale() const;
    /// Null before the first analysis and after ClearFrequencyAnalysisData.
    boost::intrusive_ptr<hbe::FrequencyAnalysisResultData> GetFrequencyAnalysisData() const;
    /// Drops the analysis; no signal.
    void ClearFrequencyAnalysisData();

    // Restoration scans: the click remover's levels, noise prints, the band splitter.
    /// Has the click remover find its levels (with `allLevels` the floor as well as the threshold)
    /// over the selection of the selected channels, the whole file without one; the range becomes
    /// the action region. The effect keeps what was found; the document keeps nothing.
    void ClickPopScan(AudioFilterPtr effect, bool allLevels);
    void OnClickPopScanProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                       const zvcore::UTF16String& name);
    /// Learns the noise-reduction print from the selection (the whole file without one) of the
    /// selected channels. The print is shared by every document; only a capture that succeeds
    /// replaces it, and says so.
    void DoCaptureNoiseReductionProfile();
    /// The same for the sound model of the dynamic noise removal.
    void DoCaptureDynamicNoiseRemovalProfile();
    /// Successful band splits so far; later band documents are named apart by it.
    int GetBandSplitterCount() const;

    // Split to mono: channels copied into new mono documents, one per channel, each made (added
    // to the document manager, dirty, active) as soon as its channel's copy has finished. The
    // source is not changed. Each new document is "<name>_<L, R, ... or the channel number from
    // 1>", with "_<n>" on top from the second finished run on. Nothing without asset, sequence or
    // audio.
    /// Every channel of the main sequence.
    void SplitToMono();
    /// The group's channels in the group's order (channels outside the sequence are skipped).
    void SplitToMono(const boost::intrusive_ptr<AudioChannelGroup>& group);

    // Audio CD. A burn writes the CD-track markers as tracks (or the whole file as one), first
    // converted to 44.1 kHz 16-bit stereo when the audio is in another format, and makes the
    // drive's number of copies, prompting for blank media between them (the alert's OK burns the
    // next copy, Cancel ends the burn). Extraction reads disc tracks into the document.
    /// The duration at 44.1 kHz, in whole CD frames, is at least 4 seconds.
    bool CanBurnAudioToCD() const override;
    /// The CD-track ranges at least 4 seconds long at 44.1 kHz, and their summed length; 0 (and
    /// `total` left alone) when the document cannot be burned.
    int GetValidCDTrackMarkerCount(int64_t& total) const;
    /// Burns the whole document on the drive; nothing unless it can be burned, the drive is ready
    /// to write and there is audio.
    void BurnAudioToCD(boost::intrusive_ptr<hbe::WritableCDDevice> device);
    /// Reads one track (from 0) into the document, as the back end delivers it; no marker.
    void ExtractAudioFromCD(boost::intrusive_ptr<hbe::CDDevice> device, uint32_t track);
    /// Reads the listed tracks in index order, each appended at the end with a CD-track marker
    /// of its name. A cancelled track ends the request after its part is appended and marked; a
    /// failed or empty one stops the chain. Nothing with an empty map.
    void ExtractAudioFromCD(boost::intrusive_ptr<hbe::CDDevice> device, const std::map<uint32_t, zvcore::UTF16String>& tracks);
    /// Starts the listed track of the running request; nothing for a track not listed.
    void ExtractTrack(uint32_t track);
    /// Some extraction of any document is queued or running.
    static bool IsExtractingAudioFromCD();

    // Signals (WaveDocumentSignals.h), fired on the main thread.
    WaveDocumentNotifySignal& GetSelectedChannelsChangedSignal();
    WaveDocumentFlagSignal& GetPlayOnlySelectedFrequenciesChangedSignal();
    WaveDocumentSignal& GetAmplitudeStatisticsChangedSignal();
    WaveDocumentSignal& GetMatchVolumeStatisticsChangedSignal();
    WaveDocumentSignal& GetFrequencyAnalysisChangedSignal();
    WaveDocumentResultSignal& GetConformFinishedSignal();
    /// Why the last sample-type conversion did not finish ("cancelled" for one cancelled); empty
    /// after one that finished.
    const zvcore::UTF16String& GetConversionFailure() const;
    WaveDocumentSignal& GetPreviewSequenceUpdatedSignal();
    /// At the end of a preview build, when the pair (a preview is active, it is an offline
    /// process) differs from the pair announced last by any waveform document.
    WaveDocumentPreviewChangingSignal& GetPreviewSequenceChangingSignal();
    WaveDocumentResultSignal& GetEffectsRackAppliedSignal();
    WaveDocumentSignal& GetNoiseReductionProfileCapturedSignal();
    WaveDocumentSignal& GetDynamicNoiseRemovalProfileCapturedSignal();
    WaveDocumentResultSignal& GetExportFinishedSignal();
    WaveDocumentFlagSignal& GetFrequencySelectionInvertedSignal();
    WaveDocumentNotifySignal& GetFrequencySelectionChangedSignal();
    WaveDocumentSignal& GetPitchSettingsChangedSignal();

protected:
    /// The base's handling; then the crash-recovery data is written and, unless the debug flag
    /// "RescanPeaksWhenUndoStackChanges" is off, the peaks are rescanned where the audio changed.
    void OnUndoStackEndChange() override;
    /// The base's handling, except for the record action of a block the running recording just
    /// wrote: posting it must not stop that recording.
    void OnUndoStackBeforeEachAction(boost::intrusive_ptr<zvundo::Action> action) override;

private:
    /// A new empty asset in the format.
    WaveDocument(const zvcore::UTF16String& name, const hbe::AudioFormat& format);
    explicit WaveDocument(boost::intrusive_ptr<WaveAsset> asset);
    WaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, const zvcore::UTF16String& name,
                 const hbe::AudioFormat& format, boost::intrusive_ptr<Metadata> metadata, SequencePtr sequence,
                 DocumentCreationFlags flags, hbe::ExtendedErrorInfo& errors, bool disableCrashRecovery);

    /// Ties the document to its sequence, asset, transport and rack, and writes the first
    /// crash-recovery data. The end of every constructor.
    void CommonInit();

    // Slots.
    /// The end of the job that ran on the asset when the document was made.
    void OnJobAtCreationFinished(boost::intrusive_ptr<hbe::AsyncOperation> job);
    void OnAssetNameChanged();
    void OnAssetFormatChanged();
    void OnAssetAudioChanged();
    /// The transport bound another player (may be none): follows the start of the document's own
    /// player, and the recorded blocks of a stream that plays the document's audio (a stream of
    /// other audio leaves the block connection as it is).
    void OnPlayerChanged(boost::intrusive_ptr<zvplayer::Player> player);
    // Open-append.
    void OnOpenAppendConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                     boost::intrusive_ptr<Metadata> metadata, zvcore::UTF16String name);
    void OnOpenAppendSampleTypeConvertFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                               boost::intrusive_ptr<Metadata> metadata, zvcore::UTF16String name);
    /// Every file is read: the pieces are pasted at the end (nothing when the reading failed).
    void OnOpenAppendFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void CollectOpenAppendPiece(const hbe::AudioSelection& audio, int status, boost::intrusive_ptr<Metadata> metadata,
                                const zvcore::UTF16String& name);

    /// A pass of the document's player began.
    void OnPlayerStarted(boost::intrusive_ptr<zvplayer::Player> player);
    /// The recovery flush of a recorded block: at most one per few seconds while the recording runs,
    /// and one as it stops.
    void FlushRecordingForCrashRecovery();
    void OnPlayerStoppedForRecording();
    /// A block [start, start + length) was recorded into the main sequence over `before`, its whole
    /// earlier content.
    void OnRecordingSourceBlockReady(int64_t start, int64_t length,
                                     const std::map<unsigned int, hbe::AudioSourceChannelSelectionInfo>& before);
    /// The effects-rack edit mode changed: in favorite edit mode, notes whether the rack holds slot
    /// effects.
    void SetHasSlotInfo();

    // Busy notifications.
    void OnJobProcessingStarted(boost::intrusive_ptr<hbe::AsyncOperation> job, bool isProcessingJob);
    /// With `reportErrors` (the document's own jobs), a failure is shown as an alert.
    void OnJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> job, bool reportErrors);
    void OnPreviewJobProcessingStarted();
    void OnPreviewJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> job);
    void OnPeakGenerationStarted(boost::intrusive_ptr<hbe::AudioSequence> sequence);
    /// Saves the peak file unless the preferences say not to.
    void OnPeakGenerationFinished(boost::intrusive_ptr<hbe::AudioSequence> sequence);
    void OnPitchProfileScanStarted(boost::intrusive_ptr<hbe::AudioSequence> sequence);
    void OnPitchProfileScanFinished(boost::intrusive_ptr<hbe::AudioSequence> sequence);

    // Channel selection.
    /// Brings the flags to the channel count; the count (0 without a sequence or channels).
    int InitSelectedChannels() const;
    /// Tells the playing stream of the document's audio which channels a recording writes.
    void UpdatePlaybackStreamWithSelectedChannels() const;
    /// Rebuilds the effect preview over the new selection, when there is one.
    void RebuildPreviewForSelection();

    // Applying effects.
    /// Limits the copy's edits to the frequency selection over [left, left + length), while the
    /// selection is on, valid and not full.
    void RestrictToFrequencySelection(const SequencePtr& copy, int64_t left, int64_t length) const;

    // Effects rack.
    /// `settings` null: the rack's own.
    bool ApplyEffectsRack_Impl(const zvaudiofilterhost::PresetData* settings);

    // Effect preview.
    /// Starts the operation as a preview job of the asset, completed with the resume position.
    void StartPreviewJob(boost::intrusive_ptr<hbe::AsyncOperation> operation, int64_t position);
    /// Cancels the preview jobs, makes the preview sequence a copy of the main one and says so.
    void ResetPreviewSequence(const SequencePtr& mainSequence, const SequencePtr& previewSequence);
    /// Raises the preview-changing signal when the pair differs from the one announced last.
    void AnnouncePreview(bool active, bool offline);

    // Paste and mix paste.
    using AudioClipboardPtr = boost::intrusive_ptr<ClipboardTemplate<AudioAndMetadataClipboardInfo>>;
    /// Null without asset, editor, audio or when the selected channels do not match the audio.
    boost::intrusive_ptr<zvundo::Action> CreatePasteAction(int64_t start, int64_t length,
                                                           const hbe::AudioSelection& audio,
                                                           const hbe::MarkerList& markers,
                                                           const hbe::PlayListItemList& items,
                                                           const zvcore::UTF16String& name);
    void DoMixPaste(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                    double crossFadeAmount, AudioClipboardPtr clipboard, int loopTimes);
    /// The system clipboard is not mixed in.
    void DoMixPasteFromOSClipboard(double copiedVolume, double existingVolume, bool invert, int type,
                                   bool crossFade, double crossFadeAmount, int loopTimes);
    bool DoMixPasteFromFile(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                            double crossFadeAmount, const zvcore::UTF16String& path, int loopTimes);
    void OnAssetReadyForMixPasteFromFile(boost::intrusive_ptr<WaveAsset> source, double copiedVolume,
                                         double existingVolume, bool invert, int type, bool crossFade,
                                         double crossFadeAmount, int loopTimes);
    /// Builds the chain (conversion, mapping, mix) over `audio` and starts it as one job.
    void StartMixPasteChain(const hbe::AudioSelection& audio, hbe::MarkerList markers, hbe::PlayListItemList items,
                            int64_t copiedLength, double copiedVolume, double existingVolume, bool invert, int type,
                            bool crossFade, double crossFadeAmount, int loopTimes,
                            const AudioAndMetadataClipboardInfo* spectralItem);
    void PerformMixPaste(const hbe::AudioSelection& mixed, const hbe::MarkerList& markers,
                         const hbe::PlayListItemList& items, int mode);

    // Analysis scans.
    /// The statistics of a finished scan, its positions moved onto the file; false when the
    /// operation has no result to keep.
    bool TakeStatistics(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                        hbe::AnalyzeStatisticsOperation::StatisticResultData& statistics) const;
    /// Whether a result kept at `serial` is older than the history.
    bool IsStale(int serial) const;

    // Restoration scans.
    /// The end of a capture: the analyzer's print taken over with the channels it was learned
    /// from, or the print there was before put back.
    void OnCaptureNoiseProfileCompletion(dsp::DSPAnalyzer* analyzer, bool success, const std::vector<int>& values);
    void OnCaptureDynamicNoiseRemovalProfileCompletion(dsp::DSPAnalyzer* analyzer, bool success,
                                                       const std::vector<int>& values);
    /// One new document per band, named after this document and the band, made active last.
    void OnFrequencyBandSplitterComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);

    /// The record CreateFromSerialized reads.
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override;

    // Edit commands.
    /// The copy of the selection (the whole file when nothing is selected); null when there is
    /// nothing to copy.
    boost::intrusive_ptr<hbe::AsyncOperation> CreateCopyOperation();
    /// The completions of a copy, copy to new and cut with the frequency selection the job
    /// started with: the clipboard item's spectral flag, bounds and mask, and whether the cut
    /// removes the copied band (that region) or the range.
    bool ExtractCopyToClipboard(const boost::intrusive_ptr<hbe::AsyncOperation>& operation, const CopiedBand& band);
    void CompleteCopyToNew(const boost::intrusive_ptr<hbe::AsyncOperation>& operation, const CopiedBand& band);
    void CompleteCut(const boost::intrusive_ptr<hbe::AsyncOperation>& operation, const CopiedBand& band);
    /// Executes the action with the selection [left, left + length) and the play position at its
    /// start, the region following the selection.
    void ExecuteEdit(boost::intrusive_ptr<zvundo::Action> action, int64_t left, int64_t length);

    // Position mapping.
    /// The preview holds an offline process's finished rendering whose timing may differ: its
    /// component, else null.
    AudioFilterPtr GetMappingComponent() const;

    // Split to mono and audio CD.
    void OnSplitToMonoRenderOperationStarted(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// Makes the mono document of the channel.
    void OnSplitToMonoRenderOperationFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation, int channel);
    /// Counts the run, whatever its result.
    void OnSplitToMonoProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// Lays out the disc from the sequence (44.1 kHz 16-bit stereo) and starts the first copy.
    void StartBurnOperation(SequencePtr sequence);
    void OnRedbookConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation, const zvcore::UTF16String& name);
    void OnBurnFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    /// The answer to the next-copy prompt (`cancel` for its Cancel); false when the prompt is
    /// shown again.
    bool OnBurnNextMedia(bool cancel);
    /// Starts one copy of the layout on the drive.
    void StartBurnCopy();
    /// Drops the layout and the drive and ends the burn's count.
    void FinishBurn();
    /// A closing document lets go of its drives and ends its shares of the burning count.
    void EndAudioCDWork();
    /// Queues the extraction of one track; `multiTrack` chooses its completion.
    void StartExtraction(const boost::intrusive_ptr<hbe::CDDevice>& device, uint32_t track, bool multiTrack);
    void OnExtractFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation);
    void OnExtractTrackFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation, uint32_t track);
    /// Hands what an extraction read (disc audio) to `append` in the document's rate and
    /// channels: at once when it has them, else after a conversion run as a job of the document
    /// (its completion in `group`). `append` gets the audio and whether the reading or the
    /// conversion was cancelled; a conversion that failed calls nothing.
    void ConformExtractedAudio(const hbe::AsyncOperation& extraction, int group,
                               const boost::function<void(const hbe::AudioSelection&, bool cancelled)>& append);
    /// The end of one track of a multi-track request, its audio in the document's format.
    void AppendExtractedTrack(const hbe::AudioSelection& extracted, uint32_t track, bool cancelled);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend class WaveDocumentTestAccess;
};

} // namespace app
