#pragma once
// The asset behind every waveform document: one audio file, or one new unsaved recording, held as a
// back-end sequence.
//
// A file is read in place, lazily, when its reader can; otherwise (compressed audio, the audio of
// a video file) a conform job decodes it into temporary files of the run's folder, and the
// sequence takes up their blocks when the job ends. Meanwhile the asset is *decompressing*: its
// duration is 0 and GetConformingDuration reports the length expected.
//
// Beside the sequence: the source's import settings and format description (the original info),
// the effects rack named after the file, an optional preview sequence, and the property-list form
// crash recovery keeps (references to the audio, never samples).
//
// Main thread, like every asset.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"

namespace hbe {
class AudioHvCompRack;
class AudioSequence;
class AudioSourceSequence;
class ExtendedErrorInfo;
class MediaReader;
class PlioxFileWrapper;
} // namespace hbe
namespace zvcore::proplist {
class PropList;
}

namespace app {

class WaveAssetAudioChangedSignal;
class WaveAssetDecompressFinishedSignal;
class WaveAssetFormatChangedSignal;
class WaveAssetNameChangedSignal;
class WaveAssetOriginalInfo;

class WaveAsset : public Asset {
public:
    using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;

    // Creation.
    /// From a file the media-import layer opened (the main road). Without metadata the asset makes
    /// new empty metadata.
    static boost::intrusive_ptr<Asset> Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                              hbe::PlioxFileWrapper& file, boost::intrusive_ptr<Metadata> metadata);
    /// A copy of an existing sequence under a new name, its audio shared, its rack its own. The
    /// specifier (when given) is set to the native wave handler. `errors` is not written.
    static boost::intrusive_ptr<Asset> Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                              const zvcore::UTF16String& name, const hbe::AudioFormat& format,
                                              boost::intrusive_ptr<Metadata> metadata, const SequencePtr& sourceSequence,
                                              hbe::ExtendedErrorInfo& errors);
    /// A new empty asset in the format, without a path, as the native wave handler would save it.
    static boost::intrusive_ptr<Asset> CreateNew(const zvcore::UTF16String& name, const hbe::AudioFormat& format);
    /// Restores an asset SerializeOut wrote; null when no sequence can be restored from it.
    static boost::intrusive_ptr<Asset> CreateFromSerialized(const zvcore::proplist::PropList& list);
    /// The stored "IsConforming" value, handing out the stored specifier; false, leaving
    /// `specifier` untouched, when the key is missing or no specifier can be read.
    static bool CheckSerializedDataForConformFlag(const zvcore::proplist::PropList& list,
                                                  boost::intrusive_ptr<AssetSpecifier>& specifier);

    // Asset.
    /// The base name; without a path, the sequence's name.
    zvcore::UTF16String GetDisplayName(bool withExtension) const override;
    const zvcore::utility::Guid& GetType() const override;
    /// Raises the current job and the sequence's work ahead of other documents'.
    void Activate() override;
    /// The sequence's duration; 0 without a sequence (and while decompressing).
    int64_t GetDuration() const override;
    /// The sequence's format; a default-constructed format without a sequence.
    void GetAudioFormat(hbe::AudioFormat& format) const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    /// A new player of the sequence; null without one.
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override;
    /// Sets the path and renames the rack, without the name-changed signal.
    void SetFullPath(const zvcore::UTF16String& path) override;

    // Own slots.
    /// While decompressing, the sample count expected; otherwise the duration.
    virtual int64_t GetConformingDuration() const;
    /// Aborts the current job (not counting previews) at once: the asset's document is closing.
    virtual void SetAssetReadyForClose();
    /// Clears `list` and writes the crash-recovery form: specifier, metadata, sequence (by
    /// reference), rack, original info and whether a conform is under way.
    virtual void SerializeOut(zvcore::proplist::PropList& list) const;

    // Queries.
    /// The preview sequence with `preview`, else the sequence; either may be null.
    SequencePtr GetAudioSourceSequence(bool preview) const;
    /// Whether `sequence` is the sequence (not the preview); false for null. Takes no reference.
    bool IsAudioSourceSequence(const hbe::AudioSourceSequence* sequence) const;
    bool HasAudioPreviewSequence() const;
    /// Whether the last preview job completed successfully (true until one did not).
    bool IsPreviewSeqenceFinished() const;
    /// The sequence's rack; null without a sequence.
    boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectsRack() const;
    /// Never null once constructed; empty (no settings) when nothing is known of the source.
    boost::intrusive_ptr<WaveAssetOriginalInfo> GetOriginalInfo() const;
    /// The current job, not counting previews, is a conform.
    bool IsDecompressing() const;
    /// Whether the source's handler can write the audio back: unchanged in the current format
    /// (`withoutChangingFormat`) or at all. False without import settings.
    bool CanExport(bool withoutChangingFormat) const;
    /// A new player of the preview sequence; null without one.
    boost::intrusive_ptr<zvplayer::Player> CreatePreviewPlayer();

    // Changes.
    void SetAudioPreviewSequence(const SequencePtr& sequence);
    /// Makes the original info describe the native wave handler's file of the format (the audio of
    /// a video file); an empty description becomes the native one of the format.
    void ResetAudioFormat(const hbe::AudioFormat& format, const zvcore::UTF16String& description);
    /// Asks the sequence to rescan its peaks (every block with `force`, else those without), once
    /// its audio changed in a way that left blocks without them; before that, nothing.
    void RescanPeakBlocks(bool force);
    /// A save of the asset ended: a completed save of its own audio (export type 2) makes the
    /// saved file the asset's file, its settings and XMP the asset's; a save over the asset's own
    /// source re-bases the sequence on the saved file. Anything else changes nothing.
    void OnExportFinished(boost::intrusive_ptr<hbe::AsyncOperation> job);

    // Signals (WaveAssetSignals.h), fired on the main thread.
    WaveAssetNameChangedSignal& GetNameChangedSignal();
    WaveAssetFormatChangedSignal& GetAssetFormatChangedSignal();
    WaveAssetAudioChangedSignal& GetAssetAudioChangedSignal();
    WaveAssetDecompressFinishedSignal& GetDecompressFinishedSignal();

protected:
    /// From an opened file. With `readAudio` false (the video asset) the sequence is an empty one
    /// of 2 channels at 48000 Hz, and no job is started.
    WaveAsset(boost::intrusive_ptr<AssetSpecifier> specifier, hbe::PlioxFileWrapper& file,
              boost::intrusive_ptr<Metadata> metadata, bool readAudio);
    /// A new empty asset.
    WaveAsset(const zvcore::UTF16String& name, const hbe::AudioFormat& format);
    /// A copy of the source sequence.
    WaveAsset(boost::intrusive_ptr<AssetSpecifier> specifier, const zvcore::UTF16String& name,
              const hbe::AudioFormat& format, boost::intrusive_ptr<Metadata> metadata, const SequencePtr& sourceSequence);
    /// A copy of the source sequence without a name, with new empty metadata.
    WaveAsset(boost::intrusive_ptr<AssetSpecifier> specifier, const hbe::AudioFormat& format,
              const SequencePtr& sourceSequence);
    /// Restored from the crash-recovery form.
    explicit WaveAsset(const zvcore::proplist::PropList& list);
    ~WaveAsset() override;

    /// Connects the sequence's format and audio signals and the asset's preview-finished signal.
    void SetConnectionsWithSequence();
    /// Renames the rack, then fires the name-changed signal.
    void NotifyNameChanged();

    void OnConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> job);
    void OnPreviewJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> job);
    void OnSequenceAudioChanged(boost::intrusive_ptr<hbe::AudioSequence> sequence, int64_t start, int64_t removed,
                                int64_t inserted);
    void OnSequenceFormatChanged(boost::intrusive_ptr<hbe::AudioSequence> sequence, const hbe::AudioFormat& previous,
                                 const hbe::AudioFormat& now);

private:
    struct Impl;

    void NameRack();
    /// The file (or, without a path, the sequence) is marked as not read to its end; no signal.
    void MarkNotReadToTheEnd(const zvcore::UTF16String& suffix);
    void StartConform(const boost::intrusive_ptr<hbe::MediaReader>& reader);

    std::unique_ptr<Impl> impl_;
};

} // namespace app
