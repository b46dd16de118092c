/*
 * Turns wave documents into queued export operations that follow one set of batch save settings,
 * and previews the title, folder and format those settings give. The export calls all funnel into
 * CreateExportOperationForSelection, which hands the settings and the unique file creator to
 * CreateDocumentExportOperation. The creator's state carries over from one export to the next
 * until Restart resets it. The preview calls configure an ExportController in the same way but
 * queue nothing.
 */
#include "Batch/BatchSaveHelper.h"

#include "Asset/Asset.h"
#include "Batch/BatchExport.h"
#include "Batch/ConvertSampleTypeBatchAction.h"
#include "Diagnostics/StringTokenizer.h"
#include "Export/ExportController.h"
#include "Export/WaveExportOperationSettings.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"

namespace app {

BatchSaveHelper::BatchSaveHelper() = default;

BatchSaveHelper::BatchSaveHelper(const BatchSaveHelper& other)
    : uniqueFileCreator(other.uniqueFileCreator), batchSaveSettings(other.batchSaveSettings)
{
}

// Copies instead of moving, so the source helper keeps its settings and its file creator state.
BatchSaveHelper::BatchSaveHelper(BatchSaveHelper&& other)
    : uniqueFileCreator(other.uniqueFileCreator), batchSaveSettings(other.batchSaveSettings)
{
}

BatchSaveHelper& BatchSaveHelper::operator=(const BatchSaveHelper& other)
{
    uniqueFileCreator = other.uniqueFileCreator;
    batchSaveSettings = other.batchSaveSettings;
    return *this;
}

// Belongs at the start of a run of exports: the creator is shared by the export calls and
// GetFileForUse, and what it holds from an earlier run would otherwise still count.
void BatchSaveHelper::Restart() { uniqueFileCreator.Reset(); }

// True means the export was queued, not that the file is written. On failure, error holds whatever
// message the export set-up gave.
bool BatchSaveHelper::SaveDocument(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                                   zvcore::filesupport::File* target)
{
    zvcore::filesupport::File file;
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = CreateExportOperation(document, error, file, {}, nullptr);
    if (!operation)
        return false;
    // The file is reported as soon as an operation exists, so target can be filled even when the
    // missing asset below makes the call return false.
    if (target)
        *target = file;
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    if (!asset)
        return false;
    // The asset takes the operation as its job before it is queued, so it knows the job before a
    // worker can start it.
    asset->StartNewJob(operation);
    hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal);
    return true;
}

boost::intrusive_ptr<hbe::AsyncOperation>
BatchSaveHelper::CreateExportOperation(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                                       zvcore::filesupport::File& target, zvcore::UTF16String title,
                                       boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion)
{
    // A start and length of 0 stand for the whole document.
    return CreateExportOperationForSelection(std::move(document), error, target, 0, 0, std::move(title),
                                             std::move(conversion));
}

boost::intrusive_ptr<hbe::AsyncOperation> BatchSaveHelper::CreateExportOperationForSelection(
    boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error, zvcore::filesupport::File& target,
    int64_t start, int64_t length, zvcore::UTF16String title, boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion)
{
    exporter::WaveExportOperationSettings record;
    const bool made = CreateDocumentExportOperation(record, document, batchSaveSettings, uniqueFileCreator, title,
                                                    conversion, start, length);
    // Both outputs are written even when no operation was made, so the caller can show the
    // message.
    error = record.message;
    target = record.file;
    return made ? record.operation : nullptr;
}

bool BatchSaveHelper::GetDocumentSampleTypeAndFormat(boost::intrusive_ptr<WaveDocument> document,
                                                     hbe::AudioFormat& format, zvcore::UTF16String& text)
{
    // On failure the text is empty and format keeps the value the caller gave it.
    text.clear();
    if (!document)
        return false;
    ExportController controller(document, document->GetAsset(), true);
    zvcore::UTF16String error, extension;
    if (!ConfigureExportFromBatchSettings(document, batchSaveSettings, controller, error, extension, nullptr, 0, 0))
        return false;
    format = controller.GetDestinationAudioFormat();
    const zvcore::UTF16String summary = controller.GetFormatSummary();
    // The summary has one item per line and is joined for display in a single row: "48000 Hz" and
    // "Stereo" on two lines become "48000 Hz, Stereo". The first flag keeps a separator from
    // leading the text.
    StringTokenizer lines(summary, u"\n");
    bool first = true;
    while (!lines.IsExhausted()) {
        const zvcore::UTF16String line = lines.NextToken();
        if (!first)
            text += u", ";
        text += line;
        first = false;
    }
    return true;
}

void BatchSaveHelper::GetDocumentTitleAndLocation(boost::intrusive_ptr<WaveDocument> document,
                                                  zvcore::UTF16String& title, zvcore::UTF16String& location)
{
    // The controller is configured only to learn the extension, which the title below needs, so
    // this step comes first. Its result is ignored: if it fails, or the document is null, a title
    // and folder are still asked for with whatever extension there is.
    zvcore::UTF16String error, extension;
    if (document) {
        ExportController controller(document, document->GetAsset(), true);
        ConfigureExportFromBatchSettings(document, batchSaveSettings, controller, error, extension, nullptr, 0, 0);
    }
    const zvcore::filesupport::Dir folder = GetBatchTitleAndLocation(document, batchSaveSettings, title, extension, {});
    location = folder.FullPath();
}

bool BatchSaveHelper::GetFileForUse(const zvcore::filesupport::File& file, zvcore::filesupport::File& result)
{
    // Works on a copy so that result stays untouched on failure, and so that file and result may
    // be the same object.
    zvcore::filesupport::File copy = file;
    if (!uniqueFileCreator.GetUnique(copy, !batchSaveSettings.GetOverwriteExistingFiles()))
        return false;
    result = copy;
    return true;
}

void BatchSaveHelper::GetPluginExtension(const hbe::PlioxHandlerID& handler, zvcore::UTF16String& extension)
{
    extension.clear();
    const std::vector<zvcore::UTF16String> allowed =
        hbe::PlioxHost::Instance().GetAllowedExportExtensions(handler, {});
    // The first allowed extension is used, with a dot put in front: "wav" gives ".wav". A handler
    // that offers none leaves the extension empty.
    if (!allowed.empty())
        extension = u"." + allowed.front();
}

} // namespace app
