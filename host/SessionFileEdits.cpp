#include "SessionFileEdits.h"

#include <filesystem>
#include <sstream>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/MultitrackDocument.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hvhost {
namespace {

using InfoPtr = boost::intrusive_ptr<app::session::SessionInfo>;

std::u16string ExtensionOf(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return zvcore::UTF8to16(extension.empty() ? extension : extension.substr(1));
}

bool Absolute(SessionEdit& edit, const std::string& word, std::filesystem::path& path)
{
    std::error_code error;
    path = std::filesystem::absolute(word, error);
    return !error || edit.Fail("the path " + word + " cannot be used: " + error.message());
}

/// Reads `path` into `info`; fails with the plug-in's message and its first warning.
bool ReadInto(SessionEdit& edit, const std::filesystem::path& path, const InfoPtr& info)
{
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler;
    if (!host.GetHandlerID(true, ExtensionOf(path), handler))
        return edit.Fail("no session plug-in reads \"" + path.extension().string() + "\" files");
    hbe::ExtendedErrorInfo errors;
    const int32_t code = host.ImportFile(new app::AssetSpecifier(zvcore::UTF8to16(path.string())), handler, info, errors,
                                         {}, {});
    if (code != 0) {
        zvcore::UTF16String message = app::SessionHost::GetReturnCodeMessage(code);
        if (errors.GetWarningCount() > 0)
            message += u": " + errors.GetWarningText(0);
        else if (!errors.GetErrorText().empty())
            message += u": " + errors.GetErrorText();
        return edit.Fail(path.string() + ": " + zvcore::UTF16to8(message));
    }
    for (size_t i = 0; i < errors.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << errors.GetWarningText(i) << zvcore::endl;
    return true;
}

} // namespace

bool ReadSessionFile(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    if (words.size() != 2)
        return edit.Usage();
    const InfoPtr info(new app::session::SessionInfo);
    if (!Absolute(edit, words[1], path) || !ReadInto(edit, path, info))
        return false;
    std::istringstream lines(app::session::WriteSessionInfoTree(*info));
    for (std::string line; std::getline(lines, line);)
        edit.Out() << u"  " << zvcore::UTF8to16(line) << zvcore::endl;
    return true;
}

bool ConvertSessionFile(SessionEdit& edit, const Words& words)
{
    std::filesystem::path in, out;
    if (words.size() != 3)
        return edit.Usage();
    const InfoPtr info(new app::session::SessionInfo);
    if (!Absolute(edit, words[1], in) || !Absolute(edit, words[2], out) || !ReadInto(edit, in, info))
        return false;
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler;
    if (!host.GetHandlerID(false, ExtensionOf(out), handler))
        return edit.Fail("no session plug-in writes \"" + out.extension().string() + "\" files");
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = host.CreateExportOperation(
        zvcore::UTF8to16(out.string()), handler, info, hbe::ExportConstants::kExportType_SaveAs, false);
    if (!operation)
        return edit.Fail("the session plug-in for \"" + out.extension().string() + "\" files cannot be reached");
    operation->ProcessStart(true);
    const hbe::AsyncOperationError error = operation->GetOperationError();
    if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = !error.GetErrorText().empty() ? error.GetErrorText()
                                                                       : app::SessionHost::GetReturnCodeMessage(error.GetErrorCode());
        return edit.Fail(out.string() + " was not written: " + zvcore::UTF16to8(why));
    }
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << error.GetWarningText(i) << zvcore::endl;
    edit.Out() << u"  wrote " << zvcore::UTF8to16(out.string()) << zvcore::endl;
    return true;
}

} // namespace hvhost
