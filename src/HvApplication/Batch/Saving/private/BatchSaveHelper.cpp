/*
 * Turns open wave documents into export operations that follow one set of batch save settings, and
 * reports format, name and destination before anything is written. SaveDocument and
 * CreateExportOperation both go through CreateExportOperationForSelection; the first queues the
 * operation itself, the second hands it to the caller to run. All saves of one helper share
 * uniqueFileCreator until Restart resets it. The query methods configure a temporary
 * ExportController from the same settings. UseGroupCommit has to come before the saves it should
 * cover, since the group is attached as each operation is made.
 */
#include "Batch/Saving/BatchSaveHelper.h"

#include "Asset/Asset.h"
#include "Batch/Saving/BatchExport.h"
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"
#include "Diagnostics/StringTokenizer.h"
#include "Export/ExportController.h"
#include "Export/WaveExportOperationSettings.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ExportAudioOperation.h"
#include "zvcore/filesupport/GroupCommit.h"

#include <algorithm>

namespace app {

BatchSaveHelper::BatchSaveHelper() = default;

// Takes over the names and the settings but not groupCommit, so a helper that needs grouped writes
// has to call UseGroupCommit itself.
BatchSaveHelper::BatchSaveHelper(const BatchSaveHelper& other)
    : uniqueFileCreator(other.uniqueFileCreator), batchSaveSettings(other.batchSaveSettings)
{
}

BatchSaveHelper::BatchSaveHelper(BatchSaveHelper&& other)
    : uniqueFileCreator(other.uniqueFileCreator), batchSaveSettings(other.batchSaveSettings)
{
}

// Leaves this helper's own groupCommit as it was; operations made after the assignment still join
// that group.
BatchSaveHelper& BatchSaveHelper::operator=(const BatchSaveHelper& other)
{
    uniqueFileCreator = other.uniqueFileCreator;
    batchSaveSettings = other.batchSaveSettings;
    return *this;
}

void BatchSaveHelper::Restart() { uniqueFileCreator.Reset(); }

// A second call keeps the existing group, because operations already made hold a reference to it.
// With 8 threads the limit is 16; a reported count of 0 is raised to 1 and gives 2.
void BatchSaveHelper::UseGroupCommit()
{
    // Twice the writers that can run at once: a group is committed earlier whenever every running
    // writer waits on it.
    if (!groupCommit)
        groupCommit = std::make_shared<zvcore::filesupport::GroupCommit>(
            2 * size_t(std::max(1u, hbe::AsyncQueueManager::GetCurrentThreadCount())));
}

bool BatchSaveHelper::SaveDocument(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                                   zvcore::filesupport::File* target, zvcore::UTF16String* renamed)
{
    zvcore::filesupport::File file;
    const boost::intrusive_ptr<hbe::AsyncOperation> operation =
        CreateExportOperationForSelection(document, error, file, 0, 0, {}, nullptr, renamed);
    if (!operation)
        return false;
    // Handed over before queueing, so the caller knows the chosen file even while the write is
    // still pending.
    if (target)
        *target = file;
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    if (!asset)
        return false;
    // The asset is told about the job before the queue can start running it.
    asset->StartNewJob(operation);
    hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal);
    return true;
}

boost::intrusive_ptr<hbe::AsyncOperation>
BatchSaveHelper::CreateExportOperation(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error,
                                       zvcore::filesupport::File& target, zvcore::UTF16String title,
                                       boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion)
{
    return CreateExportOperationForSelection(std::move(document), error, target, 0, 0, std::move(title),
                                             std::move(conversion));
}

boost::intrusive_ptr<hbe::AsyncOperation> BatchSaveHelper::CreateExportOperationForSelection(
    boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& error, zvcore::filesupport::File& target,
    int64_t start, int64_t length, zvcore::UTF16String title, boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion,
    zvcore::UTF16String* renamed)
{
    exporter::WaveExportOperationSettings record;
    const bool made = CreateDocumentExportOperation(record, document, batchSaveSettings, uniqueFileCreator, title,
                                                    conversion, start, length, nullptr, renamed);
    // Both outputs are overwritten on failure too, so a caller can show the message when the
    // returned operation is null.
    error = record.message;
    target = record.file;
    // The export may be wrapped in other operations, so the actual writer is looked up inside it.
    // If none is found, the operation runs without the group.
    if (made && groupCommit)
        if (hbe::ExportAudioOperation* write = hbe::FindExportAudioOperation(record.operation.get()))
            write->SetGroupCommit(groupCommit);
    return made ? record.operation : nullptr;
}

// Fills `format` and a one-line `text` from the controller the settings configure. On failure
// `text` is empty and `format` keeps its old value.
bool BatchSaveHelper::GetDocumentSampleTypeAndFormat(boost::intrusive_ptr<WaveDocument> document,
                                                     hbe::AudioFormat& format, zvcore::UTF16String& text)
{
    text.clear();
    if (!document)
        return false;
    ExportController controller(document, document->GetAsset(), true);
    zvcore::UTF16String error, extension;
    if (!ConfigureExportFromBatchSettings(document, batchSaveSettings, controller, error, extension, nullptr, 0, 0))
        return false;
    format = controller.GetDestinationAudioFormat();
    const zvcore::UTF16String summary = controller.GetFormatSummary();
    // The summary has one item per line; joining turns the lines "A" and "B" into "A, B".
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
    zvcore::UTF16String error, extension;
    if (document) {
        ExportController controller(document, document->GetAsset(), true);
        // The result is ignored on purpose of the lookup below, which runs in any case, also for a
        // null document, with whatever extension was filled in.
        ConfigureExportFromBatchSettings(document, batchSaveSettings, controller, error, extension, nullptr, 0, 0);
    }
    const zvcore::filesupport::Dir folder = GetBatchTitleAndLocation(document, batchSaveSettings, title, extension, {});
    location = folder.FullPath();
}

// True when the settings can be applied to the document and lead to a usable folder. `why`
// receives the reason from whichever of the two steps fails, but stays empty for a null document.
bool BatchSaveHelper::CheckDestination(boost::intrusive_ptr<WaveDocument> document, zvcore::UTF16String& why)
{
    why.clear();
    if (!document)
        return false;
    ExportController controller(document, document->GetAsset(), true);
    zvcore::UTF16String extension;
    if (!ConfigureExportFromBatchSettings(document, batchSaveSettings, controller, why, extension, nullptr, 0, 0))
        return false;
    zvcore::UTF16String name;
    return !GetExistingBatchFolder(document, batchSaveSettings, name, extension, {}, &why).IsEmpty();
}

bool BatchSaveHelper::GetFileForUse(const zvcore::filesupport::File& file, zvcore::filesupport::File& result)
{
    // Works on a copy so that `result` is untouched on failure, and so that `file` and `result`
    // may be the same object.
    zvcore::filesupport::File copy = file;
    if (!uniqueFileCreator.GetUnique(copy, !batchSaveSettings.GetOverwriteExistingFiles()))
        return false;
    result = copy;
    return true;
}

// Takes the first extension the handler allows and adds the dot, so "wav" becomes ".wav". A
// handler that allows none leaves `extension` empty.
void BatchSaveHelper::GetPluginExtension(const hbe::PlioxHandlerID& handler, zvcore::UTF16String& extension)
{
    extension.clear();
    const std::vector<zvcore::UTF16String> allowed =
        hbe::PlioxHost::Instance().GetAllowedExportExtensions(handler, {});
    if (!allowed.empty())
        extension = u"." + allowed.front();
}

} // namespace app
