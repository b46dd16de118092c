#include "SessionFileEdits.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "CommandRunner.h"
#include "Export/SessionExport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionUIState.h"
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

/// Writes the open session to `path` through the handler given by `options` (else the native
/// format's), which must write files of that extension, waits for the write and prints the path
/// and the operation's status; fails with the operation's error when the status is not 2.
bool WriteSession(SessionEdit& edit, const std::filesystem::path& path, const std::map<std::string, std::string>& options,
                  hbe::ExportConstants::ExportType type, unsigned flags)
{
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler = app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native);
    if (const auto given = options.find("handler"); given != options.end() &&
                                                    !zvcore::utility::Guid::StringToGUID(given->second, handler))
        return edit.Fail("not a handler identifier: " + given->second);
    app::SessionPlugInInfo plugin;
    host.GetPlugInInfoForID(handler, plugin);
    if (!host.IsInstalled(handler))
        return edit.Fail("no session plug-in has the identifier " + zvcore::UTF16to8(handler.AsString()));
    std::u16string extension = ExtensionOf(path);
    for (char16_t& c : extension)
        c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    bool writes = false;
    for (const app::SessionExtensions& format : plugin.outputs)
        for (zvcore::UTF16String known : format.extensions) {
            for (char16_t& c : known)
                c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
            writes = writes || known == extension;
        }
    if (!writes)
        return edit.Fail("the session plug-in " + zvcore::UTF16to8(handler.AsString()) + " writes no \"" + path.extension().string() +
                         "\" files");
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = app::session::CreateMTExportOperation(
        zvcore::UTF8to16(path.string()), edit.Session(), handler, type, app::session::SessionExportFlags(flags),
        edit.Session()->GetSessionUIState());
    if (!operation)
        return edit.Fail("the session plug-in " + zvcore::UTF16to8(handler.AsString()) + " cannot be reached");
    edit.Session()->StartAsyncOperation(operation, {}, 50);
    Settle();
    const int status = operation->GetOperationStatus();
    const hbe::AsyncOperationError error = operation->GetOperationError();
    if (status != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = !error.GetErrorText().empty() ? error.GetErrorText()
                                                                       : app::SessionHost::GetReturnCodeMessage(error.GetErrorCode());
        return edit.Fail(path.string() + " was not written (status " + std::to_string(status) +
                         "): " + zvcore::UTF16to8(why));
    }
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << error.GetWarningText(i) << zvcore::endl;
    edit.Out() << u"  wrote " << zvcore::UTF8to16(path.string()) << u" status=" << status << zvcore::endl;
    return true;
}

} // namespace

bool SaveSession(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const boost::intrusive_ptr<app::Asset> asset = edit.Session()->GetAsset();
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier || specifier->GetPath().empty())
        return edit.Fail("the session has no file yet: use save-as");
    return WriteSession(edit, std::filesystem::path(zvcore::UTF16to8(specifier->GetPath())), {},
                        hbe::ExportConstants::kExportType_Save, 0x24);
}

bool SaveSessionAs(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    std::map<std::string, std::string> options;
    if (words.size() < 2 || !edit.Options(words, 2, {"handler", "metadata"}, options))
        return edit.Usage();
    unsigned flags = 0x34;
    if (const auto metadata = options.find("metadata"); metadata != options.end()) {
        if (metadata->second != "0" && metadata->second != "1")
            return edit.Usage();
        if (metadata->second == "0")
            flags &= ~0x04u;
    }
    if (!Absolute(edit, words[1], path))
        return false;
    return WriteSession(edit, path, options, hbe::ExportConstants::kExportType_SaveAs, flags);
}

bool ExportSessionCopy(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    std::map<std::string, std::string> options;
    if (words.size() < 2 || !edit.Options(words, 2, {"handler"}, options))
        return edit.Usage();
    if (!Absolute(edit, words[1], path))
        return false;
    return WriteSession(edit, path, options, hbe::ExportConstants::kExportType_Export, 0x40);
}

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
