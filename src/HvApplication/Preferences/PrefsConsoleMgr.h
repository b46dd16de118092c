#pragma once
// Owner of the "prefs." debug console commands.

#include <memory>

#include <boost/noncopyable.hpp>

namespace app {

class PrefsConsoleMgr : private boost::noncopyable {
public:
    static PrefsConsoleMgr& Get();
    virtual ~PrefsConsoleMgr();

    /// Start-up, before the settings files are read: registers the "prefs." console commands. A
    /// second call without Terminate is a contract violation: reported, then raised through the
    /// error manager as a fatal zvcore::config::Error.
    void Initialize();
    /// Shut-down. Without Initialize it is a contract violation as above.
    void Terminate();
    bool IsInitialized() const;

private:
    PrefsConsoleMgr();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
