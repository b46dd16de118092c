/*
 * Writes a multitrack session to disk through a session plug-in, as one asynchronous operation.
 * Process checks the target folder, the plug-in and the audio files, then lets the plug-in write
 * to the path the safe-save helper gives. The result is put in place after return code 0 and when
 * no cancel is pending. Failures leave Process as an AsyncOperationException, while the warnings
 * of a successful export are added to the operation itself. Progress comes back through
 * EmptyProgressCallback, whose return value also carries a cancel request to the plug-in.
 */
#include "SessionHost/ExportMultitrackOperation.h"

#include <filesystem>
#include <system_error>

#include <boost/bind/bind.hpp>

#include "Asset/AssetSpecifier.h"
#include "Localization/LocString.h"
#include "SessionRecords/SessionInfo.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PathUtils.h"
#include "hbe/utility/SafeSaveHelper.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

// Leaves Process by exception, so the code after a call may rely on the condition that was tested.
[[noreturn]] void Fail(int32_t code, const zvcore::UTF16String& text)
{
    throw hbe::AsyncOperationException(hbe::AsyncOperationError(code, text));
}

bool IsRegularFile(const zvcore::UTF16String& path)
{
    // The overload with an error code reports a missing or unreachable path as false instead of
    // throwing a filesystem exception out of Process.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(zvcore::UTF16to8(path), error);
}

} // namespace

// A null `plugin` is accepted here and turned into an error when Process runs.
ExportMultitrackOperation::ExportMultitrackOperation(const zvcore::UTF16String& progressDescription,
                                                     const zvcore::UTF16String& generalDescription,
                                                     SessionPlugin::Ptr plugin,
                                                     const zvcore::UTF16String& destinationPath,
                                                     boost::intrusive_ptr<session::SessionInfo> session,
                                                     hbe::ExportConstants::ExportType exportType)
    : hbe::AsyncOperation(progressDescription, generalDescription),
      mPlugin(std::move(plugin)),
      mDestinationPath(destinationPath),
      mSession(std::move(session)),
      mExportType(exportType)
{
}

ExportMultitrackOperation::~ExportMultitrackOperation() = default;

// Process reads the session without a lock, so a replacement has to be set before the operation
// starts.
void ExportMultitrackOperation::SetSessionInfo(boost::intrusive_ptr<session::SessionInfo> session)
{
    mSession = std::move(session);
}

// Keys are paths as they stand in the session's file list; values are the names shown to the user
// when Process refuses the export.
void ExportMultitrackOperation::SetAudioWithoutFile(std::map<zvcore::UTF16String, zvcore::UTF16String> pathsAndNames)
{
    mAudioWithoutFile = std::move(pathsAndNames);
}

bool ExportMultitrackOperation::EmptyProgressCallback(int32_t done, int32_t total, const char16_t* text,
                                                      boost::intrusive_ptr<ExportMultitrackOperation> operation)
{
    // A total of 0 would divide by zero below, so such a report is answered with false, which asks
    // the plug-in to stop.
    if (total <= 0 || done < 0 || !operation)
        return false;
    // Step 3 of 8 becomes 37.5 percent; the conversion to float comes first, as an integer
    // division would give 0.
    operation->SetProgress(static_cast<float>(done) * 100.0f / static_cast<float>(total));
    if (text)
        operation->SetProgressDescription(text);
    // False after a cancel request is how the running plug-in learns of it.
    return !operation->IsCancelRequested();
}

void ExportMultitrackOperation::DoProcess() { Process(); }

void ExportMultitrackOperation::Process()
{
    // The cheap checks come before the plug-in is called, so a refused export has not touched the
    // destination.
    const zvcore::filesupport::File destination(mDestinationPath);
    if (destination.IsEmpty() || !hbe::pathutils::IsDirectoryWritable(destination.Parent()))
        Fail(-1, GetLocString("$$$/HvApp/ExportMultitrackOperation/DirectoryWritableError=The target directory is "
                              "not writable."));
    const zvcore::UTF16String cannotWrite =
        GetLocString("$$$/HvApp/ExportMultitrackOperation/ErrorOpeningFile=Unable to start writing to the file.");
    if (!mPlugin)
        Fail(-1, cannotWrite);
    // A session file that names audio which is nowhere on disk would open with its clips offline.
    if (mSession && !mAudioWithoutFile.empty())
        for (const boost::intrusive_ptr<session::WaveFileInfo>& file : mSession->files) {
            // A null entry is mapped to end() and so skipped. A path in the map still passes when
            // a regular file exists there by now; a path that is not in the map is not checked at
            // all.
            const auto unfiled = file ? mAudioWithoutFile.find(file->path) : mAudioWithoutFile.end();
            if (unfiled == mAudioWithoutFile.end() || IsRegularFile(file->path))
                continue;
            Fail(-1, zvcore::utility::ReplaceInString(
                         GetLocString("$$$/HvApp/ExportMultitrackOperation/AudioInNoFile=The audio of \"@0\" lies in "
                                      "no file on disk, so the session file would not play it: it was not written."),
                         unfiled->second));
        }

    // The plug-in is given the helper's write file, not the destination. An exit before
    // AllDone(true) therefore means that this method has not asked for the new file to replace the
    // old one.
    hbe::utility::SafeSaveHelper save(destination);
    zvcore::UTF16String writePath;
    try {
        writePath = save.GetWriteFile().FullPath();
    } catch (const zvcore::filesupport::file_exception&) {
        Fail(-1, cannotWrite);
    }

    hbe::ExtendedErrorInfo errors;
    // The callback holds a counted reference, so the operation lives as long as a copy of the
    // callback does. The operation must already be owned by an intrusive pointer, or releasing
    // this one would destroy it while it runs.
    const boost::intrusive_ptr<ExportMultitrackOperation> self(this);
    const SessionPlugin::ProgressCallback progress = boost::bind(&ExportMultitrackOperation::EmptyProgressCallback,
                                                         boost::placeholders::_1, boost::placeholders::_2,
                                                         boost::placeholders::_3, self);
    // ExportFile names the file and runs the export as one turn, so another thread using the same
    // plug-in cannot name a different file in between.
    const int32_t result = mPlugin->ExportFile(new AssetSpecifier(writePath), mSession, errors, progress);

    const auto commit = [&] {
        // A plug-in may finish with 0 although a cancel came late. The result is then not put in
        // place, and Process returns without an exception.
        if (IsCancelRequested())
            return;
        try {
            save.AllDone(true);
        } catch (const zvcore::filesupport::file_exception& e) {
            Fail(-1, zvcore::UTF8to16(e.what()));
        }
        // Set after the file is in place, so 100 percent is not shown for a save that failed at
        // the last step.
        SetProgress(100.0f);
    };
    if (result == 0 && errors.GetWarningCount() == 0) {
        commit();
        return;
    }
    if (result == 0) {
        // A success with warnings: the file is in place, and the warnings reach the caller in the
        // operation's error while the operation still ends as completed.
        for (size_t i = 0; i < errors.GetWarningCount(); ++i)
            AddWarning(errors.GetWarningText(i));
        commit();
        return;
    }
    // A plug-in that words its failure but gives no code still fails with its return code.
    hbe::AsyncOperationError error(errors.GetErrorCode() != 0 ? errors.GetErrorCode() : result,
                                   errors.GetErrorText());
    // The warnings travel inside the exception here, as the failed operation reports through its
    // error. With return code -7 and no code in `errors`, that error carries -7; a code set in
    // `errors` takes precedence.
    for (size_t i = 0; i < errors.GetWarningCount(); ++i)
        error.AddWarning(errors.GetWarningText(i));
    throw hbe::AsyncOperationException(error);
}

} // namespace app
