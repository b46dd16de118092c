#pragma once
// The native session module loaded through the session host from a temporary application folder,
// with helpers that write a record to a file and read one back, and the generator of a record
// that sets every field an edit slot writes.

#include <filesystem>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "SessionRecords/SessionInfo.h"
#include "TempFolders.h"
#include "hbe/ExtendedErrorInfo.h"

namespace hvtest {

class NativeSessionTest : public IsolatedFolders {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes `info` to `path` through the host's export operation; true when it completed.
    static bool Write(const boost::intrusive_ptr<app::session::SessionInfo>& info, const std::filesystem::path& path);
    /// Reads `path` into `info`; the plug-in's return code.
    static int32_t Read(const std::filesystem::path& path, const boost::intrusive_ptr<app::session::SessionInfo>& info,
                        hbe::ExtendedErrorInfo& errors);
};

/// A record with every field an edit slot writes set to a value other than its default.
boost::intrusive_ptr<app::session::SessionInfo> MakeFullSession();
/// A record of `tracks` tracks of `clips` clips each; `seed` varies the values. `mixed` gives each
/// track its mixer stages, a rack of two effects and two sends, and each clip fades, stretch and
/// three components of 4 parameters of 8 keyframes.
boost::intrusive_ptr<app::session::SessionInfo> MakeGridSession(int tracks, int clips, int seed, bool mixed);
/// The record printed as the `snapshot` verb prints it.
std::string Tree(const app::session::SessionInfo& info);

} // namespace hvtest
