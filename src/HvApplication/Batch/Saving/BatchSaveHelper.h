#pragma once
// Turns one waveform document into a queued export by batch-save settings, and tells without
// exporting what a document would be saved as (its destination format in one line, its file name
// and folder). The names it hands out during one pass never collide, even while earlier exports
// of the pass have not written their files yet; Restart begins a new pass. Main thread only.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Batch/Saving/BatchSaveSettings.h"
#include "hbe/AudioFormat.h"
#include "hbe/FileUtils.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"

namespace hbe {
class AsyncOperation;
}

namespace zvcore::filesupport {
class GroupCommit;
}

namespace app {

class ConvertSampleTypeBatchAction;
class WaveDocument;

class BatchSaveHelper {
public:
    BatchSaveHelper();
    /// Both copy the settings and the names handed out so far.
    BatchSaveHelper(const BatchSaveHelper& other);
    BatchSaveHelper(BatchSaveHelper&& other);
    BatchSaveHelper& operator=(const BatchSaveHelper& other);

    void SetBatchSaveSettings(const BatchSaveSettings& settings) { batchSaveSettings = settings; }
    const BatchSaveSettings& GetBatchSaveSettings() const { return batchSaveSettings; }
    /// Forgets the names handed out: a new pass.
    void Restart();
    /// The exports made from now on make their files durable together with the others of `group`
    /// (null: each alone, as any save does).
    void SetGroupCommit(std::shared_ptr<zvcore::filesupport::GroupCommit> group) { groupCommit = std::move(group); }
    /// Gives the helper a group of its own unless it has one.
    void UseGroupCommit();

    /// Makes the export the document's asset's new processing job and queues it. False, with the
    /// reason in `error`, leaving the document, its asset and the queue alone, when nothing can be
    /// written.
    /// `target` (when given) gets the file the export writes; `renamed` (when given) why it is not
    /// the name asked for (empty when it is).
    bool SaveDocument(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                      zvcore::filesupport::File* target = nullptr, zvcore::UTF16String* renamed = nullptr);
    /// The export, not started; null with the reason in `error`. `target` gets the file it writes
    /// (also on failure, where one was found). `title` (when not empty) names the file instead of
    /// the document's title; `conversion` (when not null) replaces the settings' conversion.
    boost::intrusive_ptr<hbe::AsyncOperation>
    CreateExportOperation(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                          zvcore::filesupport::File& target, zvcore::UTF16String title,
                          boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion);
    /// The same for a selection, exported only when `start` and `length` are both above zero.
    boost::intrusive_ptr<hbe::AsyncOperation>
    CreateExportOperationForSelection(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                                      zvcore::filesupport::File& target, int64_t start, int64_t length,
                                      zvcore::UTF16String title,
                                      boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion,
                                      zvcore::UTF16String* renamed = nullptr);

    /// The format the document would be written in, and the export's format summary with its
    /// lines joined by ", ". False, `format` untouched and `text` empty, when the settings cannot
    /// be applied to it.
    bool GetDocumentSampleTypeAndFormat(boost::intrusive_ptr<WaveDocument> document, hbe::AudioFormat& format,
                                        zvcore::UTF16String& text);
    /// The file name (with its extension) and the folder the document would be written to, before
    /// the name is made unique; filled even when the settings cannot be applied.
    void GetDocumentTitleAndLocation(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& title,
                                     zvcore::UTF16String& location);
    /// Whether an export of the document could go where the settings send it: false, with the
    /// reason a save would give in `why`, when the settings cannot be applied to it or its folder
    /// (a sub-folder of the file-name template too) does not exist or lies outside the destination.
    bool CheckDestination(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& why);
    /// `file` made unique within the pass (unless the settings overwrite existing files).
    bool GetFileForUse(const zvcore::filesupport::File& file, zvcore::filesupport::File& result);
    /// "." and the first extension the handler writes; empty when it writes none.
    static void GetPluginExtension(const hbe::PlioxHandlerID& handler, zvcore::UTF16String& extension);

private:
    hbe::fileutils::UniqueFileCreator uniqueFileCreator;
    BatchSaveSettings batchSaveSettings;
    std::shared_ptr<zvcore::filesupport::GroupCommit> groupCommit;
};

} // namespace app
