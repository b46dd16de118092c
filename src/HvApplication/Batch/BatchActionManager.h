#pragma once
// The registry of batch actions: a factory per action id, and for some ids the settings function
// (the host's settings dialog for that kind of action).

#include <map>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace app {

class BatchAction;

class BatchActionManager : private boost::noncopyable {
public:
    using ActionFactory = boost::function<boost::intrusive_ptr<BatchAction>()>;
    /// May change the action's settings; false when the user (or host) refused.
    using SettingsFunction = boost::function<bool(boost::intrusive_ptr<BatchAction>)>;

    /// The process-wide registry, made on first use.
    static BatchActionManager& Get();

    /// Registers the factory of `id`; the first registration of an id stays. Returns whether this
    /// one was kept.
    bool RegisterBatchAction(const zvcore::UTF16String& id, ActionFactory factory);
    /// Registers (or replaces) the settings function of `id`.
    void RegisterSettingsFunction(const zvcore::UTF16String& id, SettingsFunction function);
    /// Removes the factory and the settings function of `id`.
    void UnregisterBatchAction(const zvcore::UTF16String& id);

    /// A new action of `id`; null when the id is not registered or its factory made none.
    boost::intrusive_ptr<BatchAction> CreateAction(const zvcore::UTF16String& id) const;
    /// Fills `ids` (cleared first) with the registered ids, in ascending order.
    void GetRegisteredBatchActions(std::vector<zvcore::UTF16String>& ids) const;
    /// True when a settings function is registered for `id`.
    bool CanGetSettings(const zvcore::UTF16String& id) const;
    /// Runs the settings function of the action's id with the action; its result, or false when
    /// there is no action or no function.
    bool GetSettings(boost::intrusive_ptr<BatchAction> action) const;

private:
    BatchActionManager() = default;

    std::map<zvcore::UTF16String, ActionFactory> factories_;
    std::map<zvcore::UTF16String, SettingsFunction> settingsFunctions_;
};

} // namespace app
