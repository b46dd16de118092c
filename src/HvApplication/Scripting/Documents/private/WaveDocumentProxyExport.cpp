#include "Scripting/Documents/WaveDocumentProxy.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Export/ExportController.h"
#include "Localization/LocString.h"
#include "Preferences/CSTPrefHelper.h"
#include "Scripting/Application/SampleTypeObject.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Documents/private/WaveDocumentJobs.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PathUtils.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxPrivateSettings.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/scripting/IOFormatObject.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/FileUtils.h"
#include "zvscripting/ScriptException.h"

namespace hsc::dom {

namespace {

std::atomic<int> operationWaitLimitMs{360000};

/// An existing file nobody may write: its owner's write permission is off (as the file manager
/// shows it; a privileged process would still get through, which a save must not rely on).
bool IsReadOnly(const zvcore::filesupport::File& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file.NativePath(), error);
    return !error && (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

/// Waits for the gate: on the main thread by pumping its queue (the finished signal comes
/// through it), elsewhere at the gate, which hands the model to the main thread meanwhile.
void AwaitGate(zvcore::threads::Gate& gate, int milliseconds)
{
    if (zvcore::threads::CurrentThreadIsMainThread())
        zvcore::threads::MainThreadQueue::Get().RunUntil([&gate] { return gate.IsOpen(); },
                                                         std::chrono::milliseconds(milliseconds));
    else
        gate.PassThrough(milliseconds);
}

void Raise(zvscripting::ScriptExceptionType type) { throw zvscripting::ScriptException(type); }

} // namespace

void WaveDocumentProxy::SetOperationWaitLimit(int milliseconds) { operationWaitLimitMs = std::max(milliseconds, 0); }

int WaveDocumentProxy::GetOperationWaitLimit() { return operationWaitLimitMs; }

bool WaveDocumentProxy::Export(const zvcore::UTF16String& path, zvscripting::ScriptObjectPtr format,
                               const zvcore::UTF16String& settings, bool convertIfRequired,
                               zvscripting::ScriptObjectPtr sampleType)
{
    exportSucceeded_ = false;
    const zvcore::filesupport::File destination(path);

    const auto* ioFormat = dynamic_cast<const IOFormatObject*>(format.get());
    const auto* type = dynamic_cast<const SampleTypeObject*>(sampleType.get());
    if (!ioFormat || !ioFormat->HasHandler())
        Raise(zvscripting::kScriptException_Unusable);

    // A name without extension names no format.
    const zvcore::UTF16String dotted = destination.GetExtension(true);
    const zvcore::UTF16String extension = dotted.empty() ? dotted : dotted.substr(1);
    const std::vector<zvcore::UTF16String>& extensions = ioFormat->GetExtensions();
    if (extension.empty() || std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        Raise(zvscripting::kScriptException_WrongExtension);

    const hbe::PlioxHandlerID& handler = ioFormat->GetHandlerID();
    hbe::PlioxFileWrapper wrapper;
    if (!hbe::PlioxHost::Instance().NewFile(handler, wrapper))
        return false;
    const boost::intrusive_ptr<hbe::PlioxAudioWriter> writer = wrapper.GetAudioWriter();
    if (!writer)
        return false;

    // The model is parked while a scripting-thread member runs: it reads it directly.
    const boost::intrusive_ptr<app::WaveDocument> document = GetWaveDocumentSharedPtr(true);
    const boost::intrusive_ptr<app::WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return false;

    hbe::PlioxPrivateSettings privateSettings(handler);
    if (!settings.empty())
        privateSettings.SetSerialized(settings);
    hbe::AudioFormat source;
    asset->GetAudioFormat(source);
    hbe::AudioFormat target = source;
    if (type && convertIfRequired) {
        // A SampleType nothing initialised would convert to a format of rate 0.
        if (!type->IsInitialized())
            Raise(zvscripting::kScriptException_Unusable);
        type->GetAudioFormat(target);
    }

    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fileSettings(
        new hbe::PlioxAudioFileSettings(target, sequence->GetDuration(), handler));
    fileSettings->SetHandlerID(handler);
    fileSettings->SetPrivateSettings(privateSettings);
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> written;
    const bool supported =
        writer->IsSupportedFormat(*fileSettings, hbe::PlioxAudioWriter::kFixMode_AfterDialog, written);
    if (!written)
        Raise(zvscripting::kScriptException_Unsupported);
    const bool needsConversion = source != written->GetAudioFormat();
    if (needsConversion && (!supported || !convertIfRequired))
        Raise(zvscripting::kScriptException_Unsupported);
    hbe::PlioxPlugin::ExtendedExportSettingsInfo info;
    if (!writer->GetExtendedExportSettingsInfo(*written, info) || !info.valid)
        Raise(zvscripting::kScriptException_Unsupported);

    const uint64_t serial = ++exportSerial_;
    const boost::intrusive_ptr<WaveDocumentProxy> self(this);
    // The operations take their snapshot of the audio where it changes: on the main thread.
    const bool queued = CallBoolFunctionOnUIThread(
        [&]() -> bool {
            const zvcore::UTF16String progress = app::GetLocString("$$$/app/export/ExportFileProgress=Exporting File...");
            const zvcore::UTF16String description = app::GetLocString("$$$/app/export/ExportFileDescription=File Export");
            // A failed or cancelled write must not cost the file there: it is written beside it
            // and renamed over it only once complete.
            zvcore::filesupport::File fileToWrite = destination;
            if (destination.Exists()) {
                fileToWrite = zvcore::filesupport::File(zvcore::utility::FileUtils::UniqueFileName(
                    destination.Parent().FullPath(), u"~$" + destination.GetTitle(), destination.GetExtension(true)));
                if (fileToWrite.IsEmpty())
                    return false;
            }
            const boost::intrusive_ptr<hbe::ExportAudioOperation> exporting(new hbe::ExportAudioOperation(
                progress, description, needsConversion ? nullptr : sequence, zvcore::UTF16String(),
                zvcore::filesupport::File(), destination, fileToWrite, writer, written, nullptr, info.flags1,
                info.flags2, false, hbe::ExportConstants::kExportType_Export, false, 0, -1, false));
            exporting->ConnectToProcessingFinishedSignal(
                boost::bind(&WaveDocumentProxy::OnExportFinished, self, serial, boost::placeholders::_1), 50);
            hbe::AsyncOperationPtr queue = exporting;
            if (needsConversion) {
                const hbe::ConvertSampleTypeParameters parameters =
                    app::CSTPrefHelper::GetDefaultParams(fileSettings->GetAudioFormat(), written->GetAudioFormat());
                const boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> conversion(
                    new hbe::ConvertSampleTypeRenderOperation(
                        app::GetLocString("$$$/app/WaveDocument/ConvertSampleTypeOnSaveAs=Convert Sample Type on Save As"),
                        app::GetLocString("$$$/app/WaveDocument/ConvertSampleTypeProgress=Converting Sample Type..."),
                        app::GetLocString("$$$/app/WaveDocument/ConvertSampleTypeDescription=Convert Sample Type"),
                        sequence, parameters, false, nullptr));
                // The export takes the converted audio on its own worker, with no main-thread turn between.
                exporting->SetAudioSourceConversion(conversion);
                queue = new hbe::MultiAsyncOperation(progress, description,
                                                     std::vector<hbe::AsyncOperationPtr>{conversion, exporting});
            }
            operationGate_.Close();
            if (!hbe::AsyncQueueManager::Queue(queue, hbe::AsyncQueueManager::kQueue_Normal)) {
                operationGate_.Open();
                return false;
            }
            return true;
        },
        kUIThreadTimeout);
    if (!queued)
        return false;
    AwaitGate(operationGate_, operationWaitLimitMs);
    return exportSucceeded_;
}

void WaveDocumentProxy::OnExportFinished(uint64_t serial, boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    // A late end of an export given up on is not the one awaited now.
    if (serial != exportSerial_)
        return;
    exportSucceeded_ = operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    operationGate_.Open();
}

bool WaveDocumentProxy::SaveAs(const zvcore::UTF16String& path, bool exportCopy)
{
    const boost::intrusive_ptr<app::WaveDocument> document = GetWaveDocumentSharedPtr(true);
    const zvcore::filesupport::File file(path);
    const zvcore::filesupport::Dir parent = file.Parent();
    if (file.Exists() && IsReadOnly(file))
        return false;
    if (!parent.Exists() || !hbe::pathutils::IsDirectoryWritable(parent))
        return false;

    const boost::intrusive_ptr<app::ExportController> controller(
        new app::ExportController(document, document->GetAsset(), true));
    controller->SetIsSavingACopy(exportCopy);

    // A script that saves and then closes the source trusts the file: the member answers once the
    // controller's job for this document has ended.
    struct Outcome {
        bool ended = false;
        zvcore::UTF16String error;
    };
    const auto outcome = std::make_shared<Outcome>();
    const app::Document* const own = document.get();
    const boost::signals2::scoped_connection finished = app::ExportController::GetExportFinishedSignal().connect(
        [outcome, own](boost::intrusive_ptr<app::Document> ended, hbe::ExportConstants::ExportType,
                       const zvcore::UTF16String& error, const zvcore::UTF16String&, double) {
            if (ended.get() != own || outcome->ended)
                return;
            outcome->ended = true;
            outcome->error = error;
        });
    zvcore::UTF16String message;
    bool started = false, posted = false;
    const boost::intrusive_ptr<hbe::AsyncOperation> job =
        wavejobs::StartJob(*document, [&] { started = controller->PerformExport(file, message); }, posted);
    if (!started)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter, zvcore::UTF16to8(message));
    // The job's own end too: a cancelled write reports no error text, and a job made elsewhere
    // (a test's) may report nothing at all.
    const auto jobEnded = std::make_shared<bool>(!job);
    if (job && !job->ConnectToProcessingFinishedSignal(
                   [jobEnded](boost::intrusive_ptr<hbe::AsyncOperation>) { *jobEnded = true; }, 100))
        *jobEnded = true;
    if (!zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return job ? *jobEnded : outcome->ended; }, wavejobs::WaitBound()))
        return false;
    if (job && job->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return false;
    return outcome->error.empty();
}

} // namespace hsc::dom
