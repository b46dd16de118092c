#pragma once
// One clip as the panel sees it: its mix type, adjustments mode and user preset, whether it can be
// edited, and a change signal. Implemented by the application.

#include <list>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "tonewise/ClipType.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace tonewise {

class MixTypeClipModelInterface : public zvcore::utility::RefCountedObject {
public:
    /// Fires with the model when its busy state, mix type or user preset changed (main thread).
    using ModelChangedSignal = boost::signals2::signal<void(const MixTypeClipModelInterface*)>;

    MixTypeClipModelInterface() = default;
    MixTypeClipModelInterface(const MixTypeClipModelInterface&) = delete;
    MixTypeClipModelInterface& operator=(const MixTypeClipModelInterface&) = delete;
    ~MixTypeClipModelInterface() override = default;

    /// Result codes of ResultCodes.h.
    virtual int GetClipType(ClipType& type) const = 0;
    virtual int SetAdjustmentsMode(const std::string& mode) = 0;
    virtual int GetAdjustmentsMode(std::string& mode) const = 0;
    virtual int SetUserPresetGuid(const zvcore::utility::Guid& guid) = 0;
    virtual int GetUserPresetGuid(zvcore::utility::Guid& guid) const = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsEditable() const = 0;
    virtual std::string GetName() const = 0;
    virtual boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
};

using MixTypeClipModelPtr = boost::intrusive_ptr<MixTypeClipModelInterface>;
/// The list of clip models the library passes around.
using ClipModelList = std::list<MixTypeClipModelPtr>;

} // namespace tonewise
