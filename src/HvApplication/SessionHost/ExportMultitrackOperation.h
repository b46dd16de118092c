#pragma once
// Writing a multitrack session to a file through a session plug-in, as one asynchronous operation:
// the plug-in writes a temporary file beside the destination (commands 3 and 5), which takes the
// destination's place only when the plug-in succeeded and the operation was not cancelled. In
// every other case the destination stays as it was.

#include <cstdint>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include "SessionHost/SessionPlugin.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExportConstants.h"
#include "zvcore/UTF16String.h"

namespace app {

namespace session {
struct SessionInfo;
}

class ExportMultitrackOperation : public hbe::AsyncOperation {
public:
    ExportMultitrackOperation(const zvcore::UTF16String& progressDescription,
                              const zvcore::UTF16String& generalDescription, SessionPlugin::Ptr plugin,
                              const zvcore::UTF16String& destinationPath,
                              boost::intrusive_ptr<session::SessionInfo> session,
                              hbe::ExportConstants::ExportType exportType);
    ~ExportMultitrackOperation() override;

    const zvcore::UTF16String& GetDestinationPath() const { return mDestinationPath; }
    /// Kept for the caller; not interpreted here.
    hbe::ExportConstants::ExportType GetExportType() const { return mExportType; }
    const boost::intrusive_ptr<session::SessionInfo>& GetSessionInfo() const { return mSession; }
    /// Replaces the session to write (the interchange conforming hands over its own). Not while
    /// the operation runs.
    void SetSessionInfo(boost::intrusive_ptr<session::SessionInfo> session);
    /// The file records whose audio the session plays though it lies in no file, each path (empty
    /// for audio without a path) with the name the user knows it by. The write fails, writing
    /// nothing, when a record still names one of them and it is no file on disk by then (the
    /// caller may give the records other files first): no session file is ever written that names
    /// audio which is nowhere on disk. Not while the operation runs.
    void SetAudioWithoutFile(std::map<zvcore::UTF16String, zvcore::UTF16String> pathsAndNames);

    /// The progress callback handed to the plug-in: sets the progress to done / total and, with a
    /// text, the progress description. False, leaving the progress, for a total of 0 or less, a
    /// negative done or a null operation; false too once a cancel was asked (the plug-in stops).
    static bool EmptyProgressCallback(int32_t done, int32_t total, const char16_t* text,
                                      boost::intrusive_ptr<ExportMultitrackOperation> operation);

    /// Runs the export on the calling thread (Process).
    void DoProcess();

protected:
    /// Fails by throwing hbe::AsyncOperationException. A success with warnings is in place and
    /// completes, with the warnings in the operation's error.
    void Process() override;

private:
    SessionPlugin::Ptr mPlugin;
    zvcore::UTF16String mDestinationPath;
    boost::intrusive_ptr<session::SessionInfo> mSession;
    hbe::ExportConstants::ExportType mExportType;
    std::map<zvcore::UTF16String, zvcore::UTF16String> mAudioWithoutFile;
};

} // namespace app
