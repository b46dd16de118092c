#pragma once
// The editable audio of one file or recording: a format and one AudioSourceChannel per channel of
// the layout, every channel of the same length (an edit that changes some channels' length pads
// the others with silence at the end, which costs no memory).
//
// Edits move block references and never copy samples; see AudioSourceBlock.h for block size,
// sharing and lazy reading. Positions and lengths are signed 64-bit sample counts. The model is
// edited on the main thread; blocks are immutable, so audio captured with CopyAllBlocksInTimeRange
// may be read on any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSequence.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/FadeParams.h"
#include "hbe/spectral/FFTWindowType.h"
#include "zvcore/utility/Guid.h"

namespace zvcore::proplist {
class PropList;
}

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class AudioComponent;
class AudioHvCompRack;
class AudioSource;
class MediaReader;

namespace pk {
class PeakChannel;
}

namespace spectral {
class BitMask;
}

namespace afs {
class VirtualAudioFile;
}

namespace detail {
struct ScanAccess;
}

class AudioSourceSequence : public AudioSequence {
public:
    /// (sequence): background work on the sequence started or ended. Fires on the main thread.
    using SequenceSignal = boost::signals2::signal<void(boost::intrusive_ptr<AudioSequence>)>;

    // --- creation and copies
    /// An empty sequence (duration 0) in the format.
    static boost::intrusive_ptr<AudioSourceSequence> CreateEmpty(const zvcore::UTF16String& name,
                                                                 const AudioFormat& format);
    /// A sequence of the selection's audio: one channel per entry in key order, each placed from 0;
    /// the rate of the first entry, the layout of GetSelectionChannelLayout. Null for an empty
    /// selection.
    static boost::intrusive_ptr<AudioSourceSequence> Create(const zvcore::UTF16String& name,
                                                            const AudioSelection& audio,
                                                            pliox::AudioSampleType sampleType);
    /// A sequence over an audio file: uncompressed files are read lazily, block by block, as the
    /// blocks are first read; compressed files are conformed now (decoded into a temporary file,
    /// as ConformOperation does, on the calling thread). Null, with the reason in errorText, when
    /// the file cannot be read; then nothing is kept.
    static boost::intrusive_ptr<AudioSourceSequence> Create(const zvcore::UTF16String& name,
                                                            const boost::intrusive_ptr<MediaReader>& reader,
                                                            const zvcore::UTF16String& formatName,
                                                            zvcore::UTF16String* errorText = nullptr);
    /// A sequence of the whole file, read lazily: a media file read in place or a temporary file.
    /// The format is the file's; the media name is the name of the file the audio came from. Null
    /// for a null file.
    static boost::intrusive_ptr<AudioSourceSequence> Create(const zvcore::UTF16String& name,
                                                            const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
                                                            const zvcore::UTF16String& mediaName);
    /// A copy of the whole sequence: its format and names, and its audio, sharing the source's
    /// blocks. With copyRack the copy gets a rack of its own, a copy of the source's (to load other
    /// settings into); without, it uses the source's rack itself. With copyPreviewComponent it
    /// also gets the source's real-time preview component. The rest of the state (master gain,
    /// fade, spectral range and mask, switches, mute flags) starts afresh.
    static boost::intrusive_ptr<AudioSourceSequence> CreateByCopy(
        const boost::intrusive_ptr<AudioSourceSequence>& source, const zvcore::UTF16String& name,
        bool copyRack, bool copyPreviewComponent);
    /// A copy of some channels, in the group's order; the layout keeps those channels' descriptions
    /// and each channel its channel index (GetChannelIndex).
    static boost::intrusive_ptr<AudioSourceSequence> CreateByCopy(
        const boost::intrusive_ptr<AudioSourceSequence>& source, const AudioSourceChannelGroup& channels,
        bool copyAudio);
    /// A copy of the range [from, to) of every channel (an end past the duration is clamped).
    static boost::intrusive_ptr<AudioSourceSequence> CreateByCopy(
        const boost::intrusive_ptr<AudioSourceSequence>& source, int64_t from, int64_t to);
    /// Makes this sequence a copy of source (format, audio, name unless empty, rack as
    /// CreateByCopy); with copyPreviewComponent it takes the source's preview component, otherwise
    /// it keeps its own. Its other state and its channels' mute flags stay.
    bool Copy(const boost::intrusive_ptr<AudioSourceSequence>& source, const zvcore::UTF16String& name,
              bool copyRack, bool copyPreviewComponent);

    // --- queries
    AudioFormat GetAudioFormat() const override { return format_; }
    int GetChannelCount() const override { return format_.GetChannelCount(); }
    int GetSampleRate() const override { return format_.GetSampleRate(); }
    int64_t GetDuration() const override { return duration_; }
    /// The name the reader gave the file's format; empty for a sequence not read from a file.
    const zvcore::UTF16String& GetFormatName() const { return formatName_; }
    /// The name of the media file the audio was read from; empty when it was given none.
    const zvcore::UTF16String& GetMediaName() const { return mediaName_; }

    /// Made with the sequence; every copy has an identifier of its own.
    const zvcore::utility::Guid& GetID() const { return id_; }

    using ChannelIterator = std::vector<boost::intrusive_ptr<AudioSourceChannel>>::const_iterator;
    /// The channels in ascending order of their index.
    ChannelIterator ChannelBegin() const { return channels_.begin(); }
    ChannelIterator ChannelEnd() const { return channels_.end(); }
    /// Null for an index outside the channels.
    boost::intrusive_ptr<AudioSourceChannel> GetAudioSourceChannel(int index) const;
    /// The channels whose flag is true (flags beyond the channels are ignored).
    AudioSourceChannelGroup GetAudioSourceChannelGroup(const std::vector<bool>& mask) const;
    /// The channels named (indices outside the channels are skipped).
    AudioSourceChannelGroup GetAudioSourceChannelGroup(const std::vector<int>& indices) const;

    /// Fills one buffer per channel (channels 0 .. channelCount-1) with count samples from position;
    /// outside the audio, silence. `processed` asks for audio through the sequence's processing,
    /// which this back end does not have: true fails. False for a bad argument.
    bool GetAudioData(int64_t position, int64_t count, int channelCount, float* const* buffers,
                      bool processed) const;

    /// Fills the selection with the present blocks of [from, to) of every channel, each entry
    /// starting at from. An end below 0 or past the duration means the duration. False (and an
    /// empty selection) for an empty or invalid range.
    bool CopyAllBlocksInTimeRange(AudioSelection& selection, int64_t from, int64_t to) const;
    /// The same for the channels of the group only.
    bool CopyBlocksInTimeRange(const AudioSourceChannelGroup& channels, AudioSelection& selection,
                               int64_t from, int64_t to) const;

    /// Moves the edges of a selection [left, right) to zero crossings of the group's channels
    /// (one or two) within 100 ms: each edge to the nearest place where one channel changes sign
    /// (or touches zero), or, with two channels, where the louder of the two is quietest; the start
    /// and the end of the audio count as crossings. `inward` searches only inside the selection.
    /// Mode 0 moves both edges, 1 the left, 2 the right. True when an edge moved; false, leaving
    /// both alone, for another number of channels or edges outside the audio.
    bool FindZeroCrossingAdjust(bool inward, int mode, int64_t& left, int64_t& right,
                                const AudioSourceChannelGroup& group) const;

    // --- edits (main thread; each reports itself through the audio-changed signal)
    /// Inserts (later audio moves back) or, with overwrite, writes over (nothing moves) each entry's
    /// audio at its start on the channel of its key. Audio reaching past the end lengthens the
    /// sequence; a start past the end is reached through silence. Entries naming no channel are
    /// ignored. False when nothing could be applied.
    bool AddAudio(const AudioSelection& audio, bool overwrite);
    /// Removes [from, to) from every channel; with ripple later audio moves up, otherwise the range
    /// becomes silence.
    bool RemoveAudio(int64_t from, int64_t to, bool ripple);
    /// The same for the channels of the group. A ripple on some channels only shortens those; the
    /// others are then padded at the end so every channel keeps the sequence's length.
    bool RemoveAudio(const AudioSourceChannelGroup& channels, int64_t from, int64_t to, bool ripple);
    /// Removes [from, to) from every channel (rippling), then inserts the selection.
    bool ReplaceAudio(int64_t from, int64_t to, const AudioSelection& audio);
    /// Writes the selection over the channels it names, at its positions (AddAudio with overwrite).
    bool ReplaceAudio(const AudioSelection& audio);
    /// Writes the source's audio over the sequence from `start`, channel by channel (channels the
    /// source lacks keep theirs); audio reaching past the end lengthens the sequence, a start past
    /// the end is reached through silence. False for a null source, one without audio, at another
    /// sample rate, or a negative start.
    bool ReplaceAudio(const boost::intrusive_ptr<AudioSource>& source, int64_t start);
    /// Takes the format and makes the selection the whole content (each entry at its start, keys
    /// naming channels of the new format; channels without an entry are silent).
    bool SetNewFormat(const AudioFormat& format, const AudioSelection& audio);
    /// The sample type kept when the sequence is written.
    void SetSampleType(pliox::AudioSampleType type);
    /// Shortens the sequence by n samples at its end (all of it when n is at least the duration).
    bool Trim(int64_t n);
    /// Appends silent channels with these descriptions.
    bool AddChannels(const zvmediatypes::AudioChannelLayout& descriptions);

    // --- state kept with the sequence beside its audio (main thread): what playback applies live
    // and what the next render of it is to use
    /// The gain in decibels applied live on top of the audio; 0 means none.
    void SetMasterGain(double decibels);
    double GetMasterGain() const;
    /// An amplify effect at the master gain, the same instance every time: rendering it makes the
    /// live gain part of the audio. Null when the effects host has no amplify effect.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetAmplifyRenderingComponent() const;
    /// The fade to render over the audio; an empty fade (begin equal to end) when none.
    FadeParams GetFadeParams() const;
    void SetFadeParams(const FadeParams& fade);
    void ClearFadeParams();
    /// The effect previewed live over the audio; null when none.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetHvPreviewComponent() const;
    void SetHvPreviewComponent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component);
    /// The offline process whose rendering the preview sequence holds; null when none. A copy made
    /// by CreateByCopy starts without one; Copy keeps the sequence's own.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetHvPreviewProcessComponent() const;
    void SetHvPreviewProcessComponent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component);
    /// The live effect applied over the sequence while it plays; null when none.
    boost::intrusive_ptr<AudioComponent> GetAudioComponent() const;
    void SetAudioComponent(const boost::intrusive_ptr<AudioComponent>& component);
    /// The effects rack; every sequence has one (possibly empty).
    boost::intrusive_ptr<AudioHvCompRack> GetAudioHvCompRack() const;
    /// The spectral selection spectral edits are limited to, shared by reference; null: none.
    void SetSpecEditBitMask(const boost::intrusive_ptr<spectral::BitMask>& mask);
    boost::intrusive_ptr<spectral::BitMask> GetSpecEditBitMask() const;
    /// The time range and frequencies (Hz) spectral edits are limited to.
    void SetSpecEditRange(int64_t start, int64_t length, double lowHz, double highHz);
    void ClearSpecEditRange();
    /// False, leaving the arguments alone, when no range is set.
    bool GetSpecEditRange(int64_t& start, int64_t& length, double& lowHz, double& highHz) const;
    /// Whether the sequence holds a spectral selection to honour: a spectral edit range of positive
    /// length whose band lies inside 0 Hz to Nyquist without being all of it.
    bool HasValidSpectralSelection() const;
    /// Fills one buffer per channel of `inside` with the share of [position, position + count)
    /// that lies inside the spectral selection (its time range sample for sample, however short,
    /// its band and its mask's weights, inverted as the sequence says), and of `outside` (null:
    /// not wanted) with the rest: the two add up to the audio. Without a valid selection nothing
    /// is inside. Positions before 0 and past the end
    /// read as silence. False for a bad argument.
    bool GetSpectralAudioData(int64_t position, int64_t count, float* const* inside, float* const* outside) const;
    /// The frame size, window and overlap the sequence's spectral views are described by; kept and
    /// returned (the spectral edits' frames are the STFT engine's own).
    void SetSpectralAttributes(unsigned int frameSize, spectral::FFTWindowType window, double overlap);
    void GetSpectralAttributes(unsigned int& frameSize, spectral::FFTWindowType& window, double& overlap) const;
    /// Whether the spectral selection is inverted (everything but the selected frequencies).
    void SetInverseFrequencies(bool inverse);
    bool GetInverseFrequencies() const;
    /// Whether playback lets through only the selected frequencies.
    void SetPlayOnlySelectedFrequencies(bool only);
    bool GetPlayOnlySelectedFrequencies() const;
    /// Whether the sequence is offline (its owner is going away; nothing is to be started for it).
    void SetOffline(bool offline = true);
    bool IsOffline() const;
    /// Whether work for the sequence goes first (its document is the active one).
    void SetHighPriority(bool high = true);
    bool IsHighPriority() const;

    // --- peaks: the minimum and maximum of every block of the audio, for its waveform display.
    // They belong to the files the blocks lie in, made once per block of a file (as audio is
    // written, by a scan, or from a peak file) and shared by every sequence over those blocks:
    // a rescan after an edit reads only blocks that have none. Scans run on workers over the
    // blocks the sequence held when asked (never the live sequence); their signals fire on the
    // main thread, each once per scan. Main thread.
    /// The block size of peaks for the sequence's rate.
    int64_t GetBestPeakBlockSize() const;
    /// A selection of the blocks (one list per channel, entries from 0 starting at 0) that takes
    /// the peak channels' peaks into the blocks' files where they have none: the blocks of a
    /// render that gathered its peaks while it wrote them need no scan.
    static AudioSelection CreateAudioSelectionFromBlocksAndPeaks(
        const std::vector<AudioBlockReferences>& blocks, const std::vector<boost::intrusive_ptr<pk::PeakChannel>>& peaks,
        int32_t sampleRate);
    /// Starts a scan of the blocks that have no peaks (with force, of every block) and of the
    /// source file's own, loading the source's peak file when one matches; true when one started.
    /// Asked while a scan runs, it scans again once that one has ended.
    bool TryRescanPeak(bool force);
    /// A rebuilt sequence's rescan: its files' peaks are not kept across a crash.
    bool RescanPeakForCrashRecovery();
    /// Ends the scan soon; its finished signal still fires.
    void StopGeneratePeakData();
    bool IsGeneratingPeaks() const;
    /// 0 to 100.
    unsigned int GetPeakGenerationProgress() const;
    zvcore::UTF16String GetPeakProgressText() const;
    double GetTimeLeftForPeakGenerationInSeconds() const;
    /// The minimum and maximum of [from, to) of the channel (clamped to the audio): from the
    /// peaks where the blocks have them, from the samples elsewhere. False for a channel outside
    /// the sequence or an empty range.
    bool GetPeakMinMax(int channel, int64_t from, int64_t to, float& min, float& max) const;
    /// Writes the peaks of the media file the sequence was read from (once it has all of them):
    /// to the path, or with an empty path to the file's default place (pk::PeakFile). False when
    /// the sequence was read from no media file, the peaks are not all made, or the write fails.
    bool SavePeakFile(const zvcore::UTF16String& path) const;
    /// Frames the last scan read from files (for tests and benchmarks).
    int64_t GetPeakFramesScanned() const;
    SequenceSignal& GetPeakGenerationStartedSignal();
    SequenceSignal& GetPeakGenerationFinishedSignal();

    // --- pitch profile. No scan is started by the product yet; the test hook starts one that walks
    // the audio as a scan of it would, on a worker over the blocks held when asked.
    bool StartPitchProfileScanForTesting();
    bool IsScanningPitchProfile() const;
    /// 0 to 100.
    unsigned int GetPitchProfileProgress() const;
    zvcore::UTF16String GetPitchProfileProgressText() const;
    double GetTimeLeftForScanningPitchProfileInSeconds() const;
    void StopScanPitchProfile();
    SequenceSignal& GetPitchProfileScanStartedSignal();
    SequenceSignal& GetPitchProfileScanFinishedSignal();

    // --- saving
    /// After the sequence was saved over its own source: its audio now comes from the saved file,
    /// read lazily as from any opened file, instead of from the file it was read from (which the
    /// save replaced; its blocks stay valid for whoever else holds them). The reader must be open
    /// on the saved file, uncompressed, with the sequence's channel count, rate and duration;
    /// otherwise false and nothing changes. The samples become those stored in the file (an
    /// integer file holds them rounded to its grid); positions and mute flags stay, and no change
    /// is reported. Main thread.
    bool RebaseOnSavedFile(const boost::intrusive_ptr<MediaReader>& reader);
    /// Whether every sample is read in place from the media file at `path` (silence aside): none
    /// was decoded, rendered, converted or derived, so the samples are what the file stores.
    bool ReadsInPlaceFrom(const zvcore::UTF16String& path) const;

    // --- crash recovery
    /// Writes the format, the channels and, per channel, references to the blocks that hold its
    /// audio: parts of the source files it was read from, and silence. Never samples.
    void SerializeOut(zvcore::proplist::PropList& list) const;
    /// Rebuilds a sequence from SerializeOut's list, reopening its source files lazily. Null, with
    /// the reason, when the list is damaged, a source file is gone or changed, or the sequence held
    /// audio that existed only in memory (such audio is not kept across a crash).
    static boost::intrusive_ptr<AudioSourceSequence> CreateFromSerialized(const zvcore::proplist::PropList& list,
                                                                          zvcore::UTF16String* errorText = nullptr);

    ~AudioSourceSequence() override;

private:
    friend struct detail::ScanAccess;
    AudioSourceSequence(const zvcore::UTF16String& name, const AudioFormat& format);
    void RebuildChannels();
    void PadChannelsToLongest();
    /// Places the entries as AddAudio does, without notifying; the longest entry placed.
    int64_t ApplyEntries(const AudioSelection& audio, bool overwrite, int64_t& first);
    AudioSourceChannel& Channel(int index) const;

    struct State;

    zvcore::utility::Guid id_ = zvcore::utility::Guid::Create();
    AudioFormat format_;
    std::unique_ptr<State> state_;
    zvcore::UTF16String formatName_;
    zvcore::UTF16String mediaName_;
    int64_t duration_ = 0;
    std::vector<boost::intrusive_ptr<AudioSourceChannel>> channels_;
};

} // namespace hbe
