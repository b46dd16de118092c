#pragma once
// Exporting a session's mixdown to audio files as one session job: the master in mono, stereo or
// 5.1 and any number of single tracks, each to its own file named after a base file
// ("Mix_Mono.wav", "Mix_Vox.wav", or the base file alone for one export). One file at a time: its
// mixdown makes a waveform document, which is saved by the batch-save settings, and only then is
// the next file planned. Masters come first in type order, then the tracks. Main thread.

#include <cstdint>
#include <set>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Batch/Saving/BatchSaveSettings.h"
#include "Multitrack/Rendering/ExportMixdownStyle.h"
#include "hbe/AudioFormat.h"
#include "hbe/FileUtils.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
class AudioTrack;
class MultiAsyncOperation;
} // namespace hbe

namespace app {

class MultitrackDocument;
class WaveDocument;

class MultitrackMixdownHelper : public zvcore::utility::RefCountedObject {
public:
    enum MasterExportType : int32_t {
        kMasterExportType_Mono = 0,
        kMasterExportType_Stereo = 1,
        kMasterExportType_51 = 2,
    };
    using Ptr = boost::intrusive_ptr<MultitrackMixdownHelper>;
    using TrackSet = std::set<boost::intrusive_ptr<hbe::AudioTrack>>;
    using MasterSet = std::set<MasterExportType>;
    /// Hears each finished step (mixdown and save, whatever its outcome): the step, the planned
    /// file's full path, the settings' format handler and the waveform document type.
    using FileWrittenCallback = boost::function<void(boost::intrusive_ptr<hbe::AsyncOperation>, const zvcore::UTF16String&,
                                                     const zvcore::utility::Guid&, const zvcore::utility::Guid&)>;

    explicit MultitrackMixdownHelper(const boost::intrusive_ptr<MultitrackDocument>& document);
    MultitrackMixdownHelper(const MultitrackMixdownHelper& other);
    ~MultitrackMixdownHelper() override;

    void AddExportMaster(MasterExportType type);
    void AddExportTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track);
    void ResetExportList();
    const MasterSet& GetMasterExportSet() const { return masters_; }
    const TrackSet& GetTrackExportSet() const { return tracks_; }

    void SetMixdownExportStyle(ExportMixdownStyle style) { style_ = style; }
    ExportMixdownStyle GetMixdownExportStyle() const { return style_; }
    void SetIncludeEditOriginal(bool include) { includeEditOriginal_ = include; }
    bool GetIncludeEditOriginal() const { return includeEditOriginal_; }
    /// Exactly one file planned, as last computed.
    bool IsSingleFileExport() const { return singleFileExport_; }
    BatchSaveSettings& GetBatchSaveSettings() { return settings_; }

    /// The files an export to `base` writes: masters in type order, then the tracks.
    std::vector<zvcore::filesupport::File> GetExportFiles(const zvcore::filesupport::File& base);
    /// The range's text, then the masters and tracks, then the edit-original line when set.
    zvcore::UTF16String GetExportDescription() const;
    /// The distinct formats of the planned files.
    std::vector<hbe::AudioFormat> GetExportAudioFormats() const;

    /// Starts the export as a session job; the sets are consumed as the files are planned.
    void BeginExport(const zvcore::filesupport::File& base, const FileWrittenCallback& callback);
    /// True while an export's job has not ended.
    bool IsExporting() const { return exportOperation_ != nullptr; }
    /// Why the last export stopped early (no mixdown for the range, a save that could not be
    /// made); empty when it did not.
    const zvcore::UTF16String& GetExportMessage() const { return message_; }

private:
    struct ExportMixdownHelper;
    using StepPtr = boost::intrusive_ptr<ExportMixdownHelper>;

    void UpdateSingleFileExportStatus();
    zvcore::filesupport::File GetExportFileForMaster(const zvcore::filesupport::File& base, MasterExportType type);
    zvcore::filesupport::File GetExportFileForTrack(const zvcore::filesupport::File& base,
                                                    const boost::intrusive_ptr<hbe::AudioTrack>& track);
    zvcore::filesupport::File MakeExportFile(const zvcore::filesupport::File& base, zvcore::UTF16String part);

    static void StartNextOperation(const Ptr& helper, const zvcore::filesupport::File& base,
                                   const FileWrittenCallback& callback);
    static void OnDocumentCreated(const Ptr& helper, const StepPtr& step, const boost::intrusive_ptr<WaveDocument>& document,
                                  const boost::function<void()>& next);
    static void OnDocumentSaved(const Ptr& helper, const boost::intrusive_ptr<hbe::AsyncOperation>& save,
                                const boost::intrusive_ptr<WaveDocument>& document, const boost::function<void()>& next,
                                bool closeWhenDone);

    boost::intrusive_ptr<MultitrackDocument> document_;
    BatchSaveSettings settings_;
    /// The running export's job; not owned: cleared when it finishes and whenever the chain ends.
    hbe::MultiAsyncOperation* exportOperation_ = nullptr;
    TrackSet tracks_;
    MasterSet masters_;
    bool includeEditOriginal_ = true;
    ExportMixdownStyle style_ = kExportMixdownStyle_EntireSession;
    bool singleFileExport_ = false;
    hbe::fileutils::UniqueFileCreator uniqueFiles_;
    zvcore::UTF16String message_;
};

} // namespace app
