#pragma once
// The session plug-in host: loads the session-format plug-ins and reports what they read.

#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>

#include "SessionHost/SessionPlugInInfo.h"
#include "zvcore/UTF16String.h"

namespace app {

class SessionHost : private boost::noncopyable {
public:
    using ProgressCallback = boost::function<void(const zvcore::UTF16String&)>;

    static SessionHost& Instance();

    /// Loads the listed session plug-ins (null: none), handing `progress` to them. Returns true.
    bool Initialize(const std::vector<SessionPlugInInfo>* plugins, ProgressCallback progress);
    /// Unloads the session plug-ins.
    void Terminate();

    /// Clears `formats` and fills it with the input formats of the loaded plug-ins.
    void GetInputExtensions(std::vector<SessionExtensions>& formats) const;

private:
    SessionHost();
    ~SessionHost();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
