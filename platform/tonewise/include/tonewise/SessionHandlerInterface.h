#pragma once
// The editing session as the panel sees it: its clips as clip models, the clip selection, the
// configuration presets kept with the session, and two change signals. Implemented by the
// application.

#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/Preset.h"
#include "zvcore/utility/RefCountedObject.h"

namespace tonewise {

class SessionHandlerInterface : public zvcore::utility::RefCountedObject {
public:
    /// (has session, deactivating). Fires on the main thread.
    using SessionChangedSignal = boost::signals2::signal<void(bool, bool)>;
    /// The selected clips' models. Fires on the main thread.
    using SelectionChangedSignal = boost::signals2::signal<void(const ClipModelList&)>;

    SessionHandlerInterface() = default;
    SessionHandlerInterface(const SessionHandlerInterface&) = delete;
    SessionHandlerInterface& operator=(const SessionHandlerInterface&) = delete;
    ~SessionHandlerInterface() override = default;

    virtual boost::signals2::connection RegisterForSelectionChanges(const SelectionChangedSignal::slot_type& slot) = 0;
    virtual boost::signals2::connection RegisterForSessionChanges(const SessionChangedSignal::slot_type& slot) = 0;
    virtual ClipModelList GetAllClipModels() = 0;
    virtual ClipModelList GetSelectedClipModels() = 0;
    virtual bool SelectClipModels(const ClipModelList& models) = 0;
    virtual bool HasSession() const = 0;
    virtual bool GetConfigurations(std::vector<Preset<ConfigPresetData>>& out) = 0;
    virtual bool SetConfigurations(const std::vector<Preset<ConfigPresetData>>& presets, bool markDirty) = 0;
    /// Mutes the session signal; here it does nothing.
    virtual void SetSessionSignalingSuspended(bool) {}
    virtual bool IsEnabled() const = 0;
    virtual void NotifySessionChanged(bool hasSession, bool deactivating) = 0;
    virtual void NotifySelectionChanged(const ClipModelList& models) = 0;
};

} // namespace tonewise
