#pragma once
// The folder that holds the application's crash-recovery files.

#include <boost/noncopyable.hpp>

#include "zvcore/filesupport/Dir.h"

namespace zvcore::filesupport {
class File;
}

namespace app {

/// Process-wide; the folder is set on the main thread before any document exists and only read
/// afterwards (documents take it when they are constructed).
class CrashRecoveryManager : private boost::noncopyable {
public:
    /// Made on first use.
    static CrashRecoveryManager& GetInstance();

    /// Replaces the recovery folder. The folder is neither tested nor created here: whoever sets it
    /// makes sure it exists. An empty folder switches recovery files off. Refused (reported) off
    /// the main thread.
    void Initialize(const zvcore::filesupport::Dir& folder);
    /// The recovery folder; empty until Initialize.
    const zvcore::filesupport::Dir& GetRecoveryFolder() const { return folder_; }
    /// Whether the file lies in the recovery folder or a folder below it, judged by where it
    /// really is: symbolic links on the way are followed, the file's own name is not (removing a
    /// link there removes the link only). False while no folder is set. Files named by a recovery
    /// record are deleted only when this holds, since a damaged record could name any file.
    bool IsInRecoveryFolder(const zvcore::filesupport::File& file) const;

private:
    CrashRecoveryManager();
    ~CrashRecoveryManager();

    zvcore::filesupport::Dir folder_;
};

} // namespace app
