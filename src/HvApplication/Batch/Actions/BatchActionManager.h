#pragma once
// The program-wide registry of batch actions: the function that makes each kind of action by its
// id, and two optional hooks per id that the host's user interface registers (the editing of an
// action's settings, and the host command an action stands for).
//
// Every action class registers itself while the module loads, from a static registration object
// in its own source file; nothing is ever unregistered. Ids are compared exactly, code unit by code
// unit. Calling a registered function that is empty raises boost::bad_function_call.

#include <map>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::proplist {
class PropList;
}

namespace app {

class BatchAction;

class BatchActionManager : private boost::noncopyable {
public:
    using CreateFunction = boost::function<boost::intrusive_ptr<BatchAction>()>;
    /// Lets the user edit the action in place; false when the edit was not accepted.
    using GetSettingsFunction = boost::function<bool(boost::intrusive_ptr<BatchAction>)>;
    /// Fills in the host's command number of the action; false when it has none.
    using GetCommandIDFunction = boost::function<bool(const BatchAction&, int&)>;

    /// The process-wide registry, made on first use (the first registration while the module loads).
    static BatchActionManager& Get();

    /// Registers `function` as the maker of `id`, replacing an earlier one.
    void RegisterBatchAction(const zvcore::UTF16String& id, CreateFunction function);
    /// Registers (or replaces) the settings function of `id`.
    void RegisterGetSettingsFunction(const zvcore::UTF16String& id, GetSettingsFunction function);
    /// Registers (or replaces) the command-id function of `id`.
    void RegisterGetCommandIDFunction(const zvcore::UTF16String& id, GetCommandIDFunction function);

    /// A new action of `id`, in its default state; null when the id is not registered.
    boost::intrusive_ptr<BatchAction> CreateAction(const zvcore::UTF16String& id) const;
    /// A new action of `id` loaded with `settings`; null when the id is not registered or the action
    /// refused the list (that action is released).
    boost::intrusive_ptr<BatchAction> CreateAction(const zvcore::UTF16String& id,
                                                   const zvcore::proplist::PropList& settings) const;
    /// A new action of the same id loaded with what `action` writes into a property list.
    boost::intrusive_ptr<BatchAction> CloneAction(const BatchAction& action) const;

    /// Runs the settings function of the action's id; false, calling nothing, for a null action or
    /// an id without one.
    bool GetSettings(boost::intrusive_ptr<BatchAction> action) const;
    /// True when a settings function is registered for `id`.
    bool CanGetSettings(const zvcore::UTF16String& id) const;
    /// Runs the command-id function of the action's id; false, leaving `command`, without one.
    bool GetCommandID(const BatchAction& action, int& command) const;
    /// True when a command-id function is registered for `id`.
    bool CanGetCommandID(const zvcore::UTF16String& id) const;

    /// Replaces `ids` with every registered id, in ascending code-unit order.
    void GetRegisteredBatchActions(std::vector<zvcore::UTF16String>& ids) const;

    /// A registration while the module loads: one static object per action class.
    struct Registration {
        Registration(const zvcore::UTF16String& id, CreateFunction function);
    };

private:
    BatchActionManager();
    ~BatchActionManager();

    std::map<zvcore::UTF16String, CreateFunction> creators_;
    std::map<zvcore::UTF16String, GetSettingsFunction> settingsFunctions_;
    std::map<zvcore::UTF16String, GetCommandIDFunction> commandIDFunctions_;
};

} // namespace app
