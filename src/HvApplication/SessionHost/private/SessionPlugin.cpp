/*
 * Loads a session plug-in from a module and passes it numbered commands through a single entry
 * point. Load runs the handshake, checks the record it filled and then initializes the plug-in; a
 * failed step gives a null pointer and a reason. ImportFile and ExportFile send the open command
 * and then the import or export command under one lock. Commands go through the guarded calls in
 * Impl, which turn exceptions into a return code, and Unload sends Terminate before the module
 * goes.
 */
#include "SessionHost/SessionPlugin.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "Asset/AssetSpecifier.h"
#include "Localization/LocString.h"
#include "ModuleModifiedText.h"
#include "SessionHost/SessionPluginObjects.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/ModuleWrapper.h"
#include "hsdk/InterfacePtr.h"
#include "hses/ISessionError.h"
#include "hses/SessionInterface.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {

void TracePlugIn(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("SessionPlugin", 5);
    trace(message);
}


/// Appends the error object's warnings to `errors`; the count is read again before each one, as
/// the object may change while it is read.
void CopyWarnings(hses::ISessionError* error, hbe::ExtendedErrorInfo& errors)
{
    if (!error)
        return;
    hsdk::InterfacePtr<hses::ISessionError> held(error);
    for (uint32_t i = 0; i < held->GetWarningCount(); ++i) {
        // A null text is skipped without ending the loop: with three warnings and no text for
        // index 1, those at 0 and 2 are added.
        hsdk::InterfacePtr<hsdk::IString> text(held->GetWarningText(i));
        if (text)
            errors.AddWarning(text->GetString(), false);
    }
}

} // namespace

class SessionPlugin::Impl {
public:
    int32_t CallCommand(int32_t command, void* data)
    {
        if (!module)
            return hses::kSessionInterfaceReturnCode_GeneralError;
        const int32_t result = CallPlugInMachineExceptionGuarded(command, data);
        if (result == hses::kSessionInterfaceReturnCode_PlugInException)
            TracePlugIn("Caught Session Plug-In Exception when calling command: " + std::to_string(command));
        return result;
    }

    /// There are no machine exceptions to filter here: what is not of the standard family is
    /// caught whole (code 0), so that nothing a plug-in throws unwinds into the host.
    int32_t CallPlugInMachineExceptionGuarded(int32_t command, void* data)
    {
        if (!entry)
            return hses::kSessionInterfaceReturnCode_GeneralError;
        try {
            return CallPlugInExceptionGuarded(command, data);
        } catch (...) {
            TracePlugIn("An unknown exception was caught (Code 0).");
            return hses::kSessionInterfaceReturnCode_PlugInException;
        }
    }

    int32_t CallPlugInExceptionGuarded(int32_t command, void* data)
    {
        if (!entry)
            return hses::kSessionInterfaceReturnCode_GeneralError;
        // Only the standard family is handled here, because it has a what() to log. If building
        // that message throws in turn, the exception leaves this function and the outer guard
        // catches it.
        try {
            return entry(command, data);
        } catch (const std::exception& e) {
            // info is filled late in Load, so during the handshake the description in this message
            // is still empty.
            TracePlugIn("An unknown exception was caught from \"" + zvcore::UTF16to8(info.description) + "\"\n" +
                        e.what());
            return hses::kSessionInterfaceReturnCode_PlugInException;
        }
    }

    hbe::ModuleWrapper::Ptr module;
    // Points into module, so it is valid only while module is held; Unload drops the two together.
    hses::SessionInterfaceEntryPoint entry = nullptr;
    SessionPlugInInfo info;
    // Held from a command 3 to the end of the command it names the file for.
    std::mutex fileTurn;
};

SessionPlugin::SessionPlugin() : impl_(std::make_unique<Impl>()) {}

SessionPlugin::~SessionPlugin() { Unload(); }

SessionPlugin::Ptr SessionPlugin::Load(const zvcore::UTF16String& path, std::string* why)
{
    const auto refuse = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return Ptr();
    };
    hbe::ModuleWrapper::Ptr module;
    std::string loaderError;
    if (!hbe::ModuleWrapper::Load(path, module, &loaderError) || !module)
        return refuse(loaderError);
    void* entry = module->GetProcAddress(hses::kSessionInterfaceEntryPointName);
    if (!entry)
        return refuse(std::string("no \"") + hses::kSessionInterfaceEntryPointName + "\" entry point");

    Ptr plugin(new SessionPlugin());
    plugin->impl_->module = std::move(module);
    plugin->impl_->entry = reinterpret_cast<hses::SessionInterfaceEntryPoint>(entry);

    const zvcore::filesupport::File file(path);
    SessionPlugInInfo record;
    record.moduleName = file.GetTitle();
    record.lastModified = ModuleModifiedText(file);
    hsdk::InterfacePtr<SessionGetPlugInInfo> handshake(new SessionGetPlugInInfo(record));
    const int32_t result = plugin->CallCommand(hses::kSessionInterfaceCommand_GetPlugInInfo, handshake.Get());
    // The plug-in may keep the object, but no longer the record it fills.
    const uint32_t major = handshake->GetPlugInVersionMajor();
    const uint32_t minor = handshake->GetPlugInVersionMinor();
    handshake.Reset();

    // Returning the refusal drops the last reference, which sends command 2 and unloads.
    if (result != hses::kSessionInterfaceReturnCode_Success)
        return refuse("the handshake failed with code " + std::to_string(result));
    // SetPlugInIdentity leaves the identifier at its default when the text is null or shorter than
    // 36 characters, and such a plug-in ends here.
    if (record.id.IsNil())
        return refuse("the plug-in gave no valid identifier");
    // AddFormat drops formats without a title or a usable extension, so a plug-in that did offer
    // some can still end here.
    if (record.inputs.empty() && record.outputs.empty())
        return refuse("the plug-in reads and writes no format");
    // Stored before Initialize is sent, so that an exception from then on is traced with the
    // plug-in's description.
    plugin->impl_->info = record;
    // Only the major number decides: 1.7 passes, while 2.0 is refused with both numbers in the
    // reason.
    if (major != 1)
        return refuse("interface version " + std::to_string(major) + "." + std::to_string(minor) +
                      " is not supported");
    // A plug-in that fails here still gets Terminate, since module and entry are both set when the
    // destructor runs.
    const int32_t initialized = plugin->CallCommand(hses::kSessionInterfaceCommand_Initialize, nullptr);
    if (initialized != hses::kSessionInterfaceReturnCode_Success)
        return refuse("initialization failed with code " + std::to_string(initialized));
    return plugin;
}

const SessionPlugInInfo& SessionPlugin::GetPlugInInfo() const { return impl_->info; }

bool SessionPlugin::IsLoaded() const { return impl_->module && impl_->entry; }

void SessionPlugin::Unload()
{
    if (!IsLoaded())
        return;
    // Must come before the module is released, since the entry point lies in its code. The result
    // is ignored, and unloading goes on even if the plug-in throws.
    impl_->CallCommand(hses::kSessionInterfaceCommand_Terminate, nullptr);
    impl_->module.reset();
    impl_->entry = nullptr;
}

int32_t SessionPlugin::CallCommand(int32_t command, void* data) { return impl_->CallCommand(command, data); }

// Takes no lock itself: ImportFile and ExportFile hold fileTurn around it and the command that
// follows. Any code but Success counts as a failure, and the code itself is not passed on.
bool SessionPlugin::OpenFile(const boost::intrusive_ptr<AssetSpecifier>& file)
{
    if (!file)
        return false;
    hsdk::InterfacePtr<SessionOpen> open(new SessionOpen(*file));
    return CallCommand(hses::kSessionInterfaceCommand_OpenFile, open.Get()) == hses::kSessionInterfaceReturnCode_Success;
}

int32_t SessionPlugin::ImportSession(const boost::intrusive_ptr<session::SessionInfo>& info,
                                     hbe::ExtendedErrorInfo& errors, ProgressCallback progress,
                                     AssetFolderCallback assetFolder)
{
    hsdk::InterfacePtr<hses::IEditSession> session = CreateEditSession(info, std::move(progress), std::move(assetFolder));
    if (!session)
        return hses::kSessionInterfaceReturnCode_GeneralError;
    const int32_t result = CallCommand(hses::kSessionInterfaceCommand_Import, session.Get());
    // Copied whatever the result, so a failed import can also report its warnings.
    CopyWarnings(session->GetSessionError(), errors);
    return result;
}

int32_t SessionPlugin::ExportSession(const boost::intrusive_ptr<session::SessionInfo>& info,
                                     hbe::ExtendedErrorInfo& errors, ProgressCallback progress)
{
    hsdk::InterfacePtr<hses::IQuerySession> session = CreateQuerySession(info, std::move(progress));
    if (!session)
        return hses::kSessionInterfaceReturnCode_GeneralError;
    const int32_t result = CallCommand(hses::kSessionInterfaceCommand_Export, session.Get());
    // Unlike an import, an export also hands on the error text, again whatever the result. Without
    // an error object, errors stays untouched.
    if (hses::ISessionError* error = session->GetSessionError()) {
        hsdk::InterfacePtr<hses::ISessionError> held(error);
        hsdk::InterfacePtr<hsdk::IString> text(held->GetErrorText());
        if (text)
            errors.SetErrorText(text->GetString());
        CopyWarnings(error, errors);
    }
    return result;
}

} // namespace app

namespace app {

int32_t SessionPlugin::ImportFile(const boost::intrusive_ptr<AssetSpecifier>& file,
                                  const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                                  ProgressCallback progress, AssetFolderCallback assetFolder)
{
    // Without the lock, one thread could open a, another open b, and the first import could then
    // read b. The mutex is not recursive, so the progress and folder callbacks must not call
    // ImportFile or ExportFile on the same plug-in.
    std::lock_guard turn(impl_->fileTurn);
    // A failed open is reported by the return code alone; errors stays as it was.
    if (!OpenFile(file))
        return hses::kSessionInterfaceReturnCode_GeneralError;
    return ImportSession(info, errors, std::move(progress), std::move(assetFolder));
}

int32_t SessionPlugin::ExportFile(const boost::intrusive_ptr<AssetSpecifier>& file,
                                  const boost::intrusive_ptr<session::SessionInfo>& info, hbe::ExtendedErrorInfo& errors,
                                  ProgressCallback progress)
{
    std::lock_guard turn(impl_->fileTurn);
    if (!OpenFile(file)) {
        // Set here because ExportSession, which would otherwise fill errors, is not reached.
        errors.SetErrorCode(hses::kSessionInterfaceReturnCode_GeneralError);
        errors.SetErrorText(GetLocString(
            "$$$/HvApp/ExportMultitrackOperation/ErrorOpeningFile=Unable to start writing to the file."));
        return hses::kSessionInterfaceReturnCode_GeneralError;
    }
    return ExportSession(info, errors, std::move(progress));
}

} // namespace app
