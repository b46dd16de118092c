#pragma once
// The session plug-in host: loads the session-format plug-ins and reports what they read.
//
// Session plug-in modules are not loaded by this build yet, so the host knows only the plug-ins a
// test installs. All operations are safe from any thread (the media browser asks from its
// workers).

#include <cstdint>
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
    /// Unloads the session plug-ins. What the host knows of them stays.
    void Terminate();

    /// Replaces `plugins` with a copy of the host's records, one per plug-in, in discovery order.
    void GetPlugInInfo(std::vector<SessionPlugInInfo>& plugins) const;
    /// Clears `formats` and fills it with the input formats of every plug-in, plug-ins in order.
    void GetInputExtensions(std::vector<SessionExtensions>& formats) const;

    /// The localised message of a plug-in's return code.
    static zvcore::UTF16String GetReturnCodeMessage(int32_t code);

    // --- test hooks
    /// Lists `info` as a plug-in of the host (replacing one of the same identifier) until removed.
    void SetTestPlugIn(const SessionPlugInInfo& info);
    void RemoveTestPlugIn(const zvcore::utility::Guid& id);

private:
    SessionHost();
    ~SessionHost();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
