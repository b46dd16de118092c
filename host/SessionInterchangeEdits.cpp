/*
 * Builds a record of the open session and either prints it as the OMF conform leaves it or exports
 * it to an OMF file with its media. Both verbs create an empty SessionInfo, make an edit session
 * over it and let the document fill it, so that the helper works on this record. The export also
 * needs a plug-in operation, which is given to the helper before the conform starts, and its
 * result is judged after the pending work has settled.
 */
#include "SessionInterchangeEdits.h"

#include <filesystem>
#include <limits>
#include <map>
#include <sstream>

#include "Asset/Asset.h"
#include "CommandRunner.h"
#include "Interchange/ExportToOMFHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/CSTPrefHelper.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"

namespace hvhost {

bool OmfPreview(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (!edit.Options(words, 1, {"rate"}, options))
        return false;
    // Stays 0 when no rate is given; a typed 0 is refused, so the helper sees 0 just for the
    // absent option. The upper bound keeps the cast to uint32_t exact.
    int64_t rate = 0;
    if (const auto found = options.find("rate"); found != options.end())
        if (!ParseInteger(found->second, rate) || rate <= 0 || rate > std::numeric_limits<int32_t>::max())
            return edit.Usage();
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    const hsdk::InterfacePtr<hses::IEditSession> session = app::CreateEditSession(info, {});
    if (!session)
        return edit.Fail("no session record can be made");
    // The record the export starts from: no document identifiers, markers and XMP in, no
    // pre-rendered track files.
    edit.Session()->GetSessionInfo(info, session, false, true, false);
    const boost::intrusive_ptr<app::ExportToOMFHelper> helper(new app::ExportToOMFHelper);
    // Must come before the tree is written, since the printed lines are to show the record after
    // this step.
    helper->PreviewRecordConform(info, static_cast<uint32_t>(rate));
    std::istringstream lines(app::session::WriteSessionInfoTree(*info));
    for (std::string line; std::getline(lines, line);)
        edit.Out() << u"  " << zvcore::UTF8to16(line) << zvcore::endl;
    return true;
}

namespace {

/// A 0|1 option; false (a usage failure) for another value.
bool Switch(const std::map<std::string, std::string>& options, const std::string& key, bool& value)
{
    // An absent key leaves the value at the caller's default and counts as success. Nothing is
    // printed for a bad value; the caller turns false into the usage failure.
    const auto found = options.find(key);
    if (found == options.end())
        return true;
    if (found->second != "0" && found->second != "1")
        return false;
    value = found->second == "1";
    return true;
}

} // namespace

bool ExportOmf(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (words.size() < 2 || !edit.Options(words, 2, {"format", "handle", "rate", "separate", "whole-files"}, options))
        return edit.Usage();
    const boost::intrusive_ptr<app::Asset> asset = edit.Session()->GetAsset();
    // Keeps its default contents when the session has no asset; the starting rate below then comes
    // from that default.
    hbe::AudioFormat sessionFormat;
    if (asset)
        asset->GetAudioFormat(sessionFormat);
    int64_t rate = sessionFormat.GetSampleRate();
    int64_t handle = 0;
    // What holds when the options are absent: AIFF media, with neither "separate" nor
    // "whole-files" switched on.
    bool aiff = true, separate = false, wholeFiles = false;
    if (const auto found = options.find("format"); found != options.end()) {
        if (found->second != "aiff" && found->second != "wav")
            return edit.Usage();
        aiff = found->second == "aiff";
    }
    if (const auto found = options.find("rate"); found != options.end())
        if (!ParseInteger(found->second, rate) || rate < 1 || rate > 768000)
            return edit.Usage();
    // The upper bound is what lets the later cast to uint32_t keep the value.
    if (const auto found = options.find("handle"); found != options.end())
        if (!ParseInteger(found->second, handle) || handle < 0 || handle > std::numeric_limits<uint32_t>::max())
            return edit.Usage();
    if (!Switch(options, "separate", separate) || !Switch(options, "whole-files", wholeFiles))
        return edit.Usage();

    // Refused before any file is made when nothing writes the session.
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler;
    if (!host.GetHandlerID(false, u"omf", handler))
        return edit.Fail("no session plug-in writes \"omf\" files");
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(words[1], error);
    if (error)
        return edit.Fail("the path " + words[1] + " cannot be used: " + error.message());
    // A folder that is already there is no error; missing parents are made too.
    std::filesystem::create_directories(folder, error);
    if (error)
        return edit.Fail("the folder " + folder.string() + " cannot be made: " + error.message());
    // The file takes the session's display name: a session shown as "Mix" goes to "Mix.omf" in the
    // folder, and one without an asset or a name to "Session.omf".
    zvcore::UTF16String title = asset ? asset->GetDisplayName(false) : zvcore::UTF16String();
    if (title.empty())
        title = u"Session";
    const std::filesystem::path target = folder / (zvcore::UTF16to8(title) + ".omf");

    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    const hsdk::InterfacePtr<hses::IEditSession> session = app::CreateEditSession(info, {});
    if (!session)
        return edit.Fail("no session record can be made");
    // Passes the same switches as the preview, so both verbs start from the same kind of record.
    edit.Session()->GetSessionInfo(info, session, false, true, false);
    // Made before the conform, so a plug-in that cannot be reached ends the verb before the helper
    // does any work.
    const boost::intrusive_ptr<hbe::AsyncOperation> exporter = host.CreateExportOperation(
        zvcore::UTF8to16(target.string()), handler, info, hbe::ExportConstants::kExportType_OMFExport, false);
    if (!exporter)
        return edit.Fail("the session plug-in for \"omf\" files cannot be reached");

    // Describes the target for the conversion defaults: two channels, 16-bit, at the chosen rate.
    // The rate was limited to 768000 above, so it fits an int.
    hbe::AudioFormat targetFormat = hbe::AudioFormat::CreateDefaultAudioFormat(2, int(rate));
    targetFormat.SetSampleType(pliox::kAudioSampleType_16Bit);
    const boost::intrusive_ptr<app::ExportToOMFHelper> helper(new app::ExportToOMFHelper);
    // The operation, conversion parameters and OMF settings are all set before the call that
    // starts the export, which takes just the record and the folder.
    helper->SetMultitrackExportOperation(exporter, edit.Session());
    helper->SetConvertSampleTypeParameters(app::CSTPrefHelper::GetDefaultParams(sessionFormat, targetFormat));
    helper->SetOMFSettings(separate, aiff, wholeFiles, uint32_t(handle));
    helper->OMFExportCheckAndConform(info, zvcore::UTF8to16(folder.string()));
    // The outcome is read after this wait; an export still marked as running by then is reported
    // as a failure.
    Settle();
    switch (helper->GetOutcome()) {
    case app::ExportToOMFHelper::Outcome::kExported: break;
    case app::ExportToOMFHelper::Outcome::kCancelled: return edit.Fail("the OMF export was cancelled");
    case app::ExportToOMFHelper::Outcome::kRunning: return edit.Fail("the OMF export did not end");
    default:
        return edit.Fail("the OMF export failed: " + (helper->GetErrorText().empty()
                                                           ? std::string("no session was written")
                                                           : zvcore::UTF16to8(helper->GetErrorText())));
    }
    // Warnings do not fail the verb. They go to the error stream, which keeps the list of written
    // files apart from them.
    for (size_t i = 0; i < exporter->GetOperationError().GetWarningCount(); ++i)
        edit.Err() << u"warning: " << exporter->GetOperationError().GetWarningText(i) << zvcore::endl;
    edit.Out() << u"  wrote " << zvcore::UTF8to16(target.string()) << zvcore::endl;
    // Read from the record after the export has ended; empty entries are skipped.
    for (const boost::intrusive_ptr<app::session::WaveFileInfo>& file : info->files)
        if (file)
            edit.Out() << u"  file " << file->fileId << u" " << file->path << zvcore::endl;
    return true;
}

} // namespace hvhost
