#pragma once
// The media-import (PLIOX) host: the plug-in layer through which media files are opened.
//
// This back end ships no import plug-in modules. The host is started with the list of plug-ins the
// application's information cache knows and reports that list as installed; opening files through
// plug-ins arrives with the media-import layer.

#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {

/// One installed import plug-in.
struct PlioxInfo {
    zvcore::utility::Guid handlerID;
    zvcore::UTF16String name;
};

class PlioxHost {
public:
    /// Receives the localised name of the step under way while plug-ins load.
    using ProgressCallback = boost::function<void(const zvcore::UTF16String&)>;
    /// Handed to plug-ins that ask the application something (an 8-bit request); true when handled.
    using HostCallback = boost::function<bool(const std::string&)>;

    static PlioxHost& Instance();

    /// Starts the host with the known plug-ins (null: none) and keeps copies of both callbacks until
    /// Terminate. Returns true when the host is up.
    bool Initialize(const std::vector<PlioxInfo>* plugins, ProgressCallback progress, HostCallback hostCallback);
    /// Unloads the plug-ins and drops the callbacks. Harmless when the host is not up.
    void Terminate();
    bool IsInitialized() const;

    /// Fills `plugins` (cleared first) with the installed plug-ins; empty while the host is down.
    void GetPlugInInfo(std::vector<PlioxInfo>& plugins) const;

    PlioxHost(const PlioxHost&) = delete;
    PlioxHost& operator=(const PlioxHost&) = delete;

private:
    PlioxHost();
    ~PlioxHost();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
