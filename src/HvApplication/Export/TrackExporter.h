#pragma once
// Exporting chosen tracks of a session one by one (stems): each audio track rendered on its own and
// written to one or more WAVE files, each video track described by its clips' media files, and the
// whole described again as a session record (one audio track per exported track, its clips the
// written files end to end) that an optional session export writes. Follow-up operations run last;
// all of it is one weighted chain started on the document. Track and file numbers count across
// every add, so the record's identifiers are unique within one exporter. Main thread.

#include <cstdint>
#include <set>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "Export/TrackExport.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/FileUtils.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {
class AudioClipTrack;
class AudioTrack;
class BusTrack;
class MasterTrack;
class Track;
class VideoClipTrack;
class VideoFormat;
} // namespace hbe

namespace app {

class AssetSpecifier;
class MultitrackDocument;

namespace session {
struct AudioTrackInfo;
struct ClipInfo;
struct SessionInfo;
class SessionUIState;
struct VideoTrackInfo;
struct WaveFileInfo;
} // namespace session

/// One exported track: its operations (null for empty and video tracks) and its session records.
struct TrackExportInfo {
    boost::intrusive_ptr<hbe::AsyncOperation> renderOperation;
    boost::intrusive_ptr<hbe::AsyncOperation> writeOperation;
    boost::intrusive_ptr<session::AudioTrackInfo> audioTrack;
    boost::intrusive_ptr<session::VideoTrackInfo> videoTrack;
    std::vector<boost::intrusive_ptr<session::WaveFileInfo>> files;
};

class TrackExporter {
public:
    using Slot = hbe::AsyncOperation::Slot;
    using OperationList = std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>;

    TrackExporter(const boost::intrusive_ptr<MultitrackDocument>& document, bool includeMetadata,
                  const zvcore::UTF16String& progress, const zvcore::UTF16String& description);
    virtual ~TrackExporter();
    TrackExporter(const TrackExporter&) = delete;
    TrackExporter& operator=(const TrackExporter&) = delete;

    /// Numbers back to 0, no session export, follow-ups and tracks dropped, names forgotten; the
    /// session record is kept.
    void Reset();
    /// The session export (type 3, flags 0x24) of the document to `file` through `handler`; with a
    /// name, its record is a clone named so and laid out in `layout`.
    void SetSessionExport(const zvcore::UTF16String& name,
                          const std::vector<zvmediatypes::AudioChannelDescription>& layout,
                          const zvcore::filesupport::File& file, const zvcore::utility::Guid& handler,
                          const boost::intrusive_ptr<session::SessionUIState>& viewState);
    /// Stores the operation (null clears it) and, when not null, the record to fill.
    void SetSessionExportOperation(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                   session::SessionInfo* record);
    const boost::intrusive_ptr<hbe::AsyncOperation>& GetSessionExportOperation() const;
    /// Appended to the follow-ups; null is ignored.
    void AddFollowUpOperation(const boost::intrusive_ptr<hbe::AsyncOperation>& operation);

    // Adding tracks. Null texts mean the exporter's own. The rate forms use the track's own format
    // at that rate.
    void AddTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                  const zvcore::filesupport::File& file, uint64_t firstChannel,
                  const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track, int sampleRate,
                  const zvcore::filesupport::File& file, uint64_t firstChannel,
                  const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddClipTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track, const hbe::AudioFormat& format,
                      const zvcore::filesupport::File& file, uint64_t firstChannel,
                      const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddClipTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track, int sampleRate,
                      const zvcore::filesupport::File& file, uint64_t firstChannel,
                      const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddBusTrack(const boost::intrusive_ptr<hbe::BusTrack>& track, const hbe::AudioFormat& format,
                     const zvcore::filesupport::File& file, uint64_t firstChannel,
                     const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddBusTrack(const boost::intrusive_ptr<hbe::BusTrack>& track, int sampleRate,
                     const zvcore::filesupport::File& file, uint64_t firstChannel,
                     const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddMasterTrack(const boost::intrusive_ptr<hbe::MasterTrack>& track, const hbe::AudioFormat& format,
                        const zvcore::filesupport::File& file, uint64_t firstChannel,
                        const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    void AddMasterTrack(const boost::intrusive_ptr<hbe::MasterTrack>& track, int sampleRate,
                        const zvcore::filesupport::File& file, uint64_t firstChannel,
                        const zvcore::UTF16String* progress = nullptr, const zvcore::UTF16String* description = nullptr);
    /// Kind 1 every clip track, 2 every bus (in the group's order), 3 the master; others nothing.
    /// Each gets `format` or, when null, its own format at `sampleRate`, and a file in `folder`
    /// named after it (MakeTrackFile).
    void AddTracksOfKind(int kind, const hbe::AudioFormat* format, int sampleRate, const zvcore::filesupport::Dir& folder,
                         const zvcore::UTF16String* progress, const zvcore::UTF16String* description,
                         const zvcore::UTF16String* suffix);
    /// A track record without clips: takes a track number, no file number.
    void AddEmptyTrack(uint32_t channelCount, const zvcore::UTF16String& name, uint64_t firstChannel);
    /// A video track record whose clips are the media files of the track's video clips.
    void AddVideoTrack(const boost::intrusive_ptr<hbe::VideoClipTrack>& track);

    /// folder/<name><suffix>.wav, the master named after the document, made unique within this
    /// exporter; empty for a null track or a name that cannot be made unique.
    zvcore::filesupport::File MakeTrackFile(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                            const zvcore::filesupport::Dir& folder, const zvcore::UTF16String* suffix);
    /// The first export extension of the native WAVE writer ("wav"); empty without one.
    static zvcore::UTF16String GetTrackFileExtension();
    /// The files the tracks are written to from now on: WAVE files until set. A track's file takes
    /// the extension of its format.
    void SetFileSettings(const TrackFileSettings& settings);

    // Session records.
    static boost::intrusive_ptr<session::AudioTrackInfo> MakeAudioTrackRecord(uint32_t trackNumber, uint32_t channelCount,
                                                                               const zvcore::UTF16String& name,
                                                                               uint64_t firstChannel);
    static boost::intrusive_ptr<session::VideoTrackInfo> MakeVideoTrackRecord(uint32_t trackNumber,
                                                                               const zvcore::UTF16String& name);
    static boost::intrusive_ptr<session::ClipInfo> MakeClipRecord(uint32_t fileNumber, int64_t start, int64_t length,
                                                                  uint32_t channelCount, const zvcore::UTF16String& name);
    static boost::intrusive_ptr<session::ClipInfo> MakeVideoClipRecord(uint32_t fileNumber, int64_t start, int64_t length,
                                                                       const hbe::VideoFormat& format,
                                                                       const zvcore::UTF16String& name);
    static boost::intrusive_ptr<session::WaveFileInfo> MakeFileRecord(uint32_t fileNumber, int64_t length,
                                                                      const zvcore::filesupport::File& file);
    static boost::intrusive_ptr<session::WaveFileInfo> MakeMediaFileRecord(uint32_t fileNumber, int64_t length,
                                                                           const AssetSpecifier& specifier);

    /// Registers a built export of `track`: its operations and its track, file and clip records.
    void RegisterTrackExport(const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                             const TrackExportResult& result, uint64_t firstChannel);
    /// The records of every track export in order: audio tracks, video tracks, files.
    void CollectSessionRecords(std::vector<boost::intrusive_ptr<session::AudioTrackInfo>>& audioTracks,
                               std::vector<boost::intrusive_ptr<session::VideoTrackInfo>>& videoTracks,
                               std::vector<boost::intrusive_ptr<session::WaveFileInfo>>& files) const;
    /// The chain, not started: the tracks' operations (weight 0.9), the session export and each
    /// follow-up (each 0.1 / (follow-ups + 1)). The session export's record is filled first.
    boost::intrusive_ptr<hbe::AsyncOperation> CreateOperation();

    /// False, starting nothing, without tracks; else the chain is started on the document once the
    /// slots are connected in `group`, and the result says whether they were.
    bool Start(const Slot& finished, int group);
    bool Start(const Slot& started, const Slot& finished, int group);
    bool Start();

    /// Every track's render and write operation in order, then the session export when asked.
    void GetOperations(OperationList& operations, bool withSessionExport) const;

    /// The weight of the tracks' stage and of each later operation, as the chain gives them.
    static constexpr float kTrackStageWeight = 0.9f;
    static float FollowUpShare(size_t followUps);

private:
    /// The next number of a written track: none of the reserved ones.
    /// The format as the tracks are written in it (the sample type of the file settings, when set).
    hbe::AudioFormat Written(hbe::AudioFormat format) const;
    /// The extension of the files the tracks are written to.
    zvcore::UTF16String FileExtension() const;
    uint32_t TakeTrackNumber();
    void AddExport(const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                   const TrackExportResult& result, uint64_t firstChannel);
    static hbe::AudioFormat FormatAtRate(const boost::intrusive_ptr<hbe::AudioTrack>& track, int sampleRate);
    const zvcore::UTF16String& Progress(const zvcore::UTF16String* text) const { return text ? *text : progress_; }
    const zvcore::UTF16String& Description(const zvcore::UTF16String* text) const
    {
        return text ? *text : description_;
    }

    boost::intrusive_ptr<MultitrackDocument> document_;
    bool includeMetadata_;
    zvcore::UTF16String progress_;
    zvcore::UTF16String description_;
    boost::intrusive_ptr<hbe::AsyncOperation> sessionExport_;
    boost::intrusive_ptr<session::SessionInfo> sessionRecord_;
    OperationList followUps_;
    std::vector<boost::shared_ptr<TrackExportInfo>> trackExports_;
    TrackFileSettings fileSettings_;
    uint32_t nextTrackNumber_ = 0;
    /// The place of the next written track in the written session.
    uint32_t nextTrackIndex_ = 0;
    /// Numbers the written tracks never take: those of the session's own master and metronome,
    /// and of the ones a session opened from the description starts with (a track of such a
    /// number would be taken for a duplicate of them and skipped).
    std::set<uint32_t> reservedTrackNumbers_;
    uint32_t nextFileNumber_ = 0;
    hbe::fileutils::UniqueFileCreator uniqueFiles_;
};

} // namespace app
