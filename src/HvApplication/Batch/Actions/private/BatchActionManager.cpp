/*
 * Keeps the registry that turns an action's type ID into a new action, along with optional
 * per-type functions for editing its settings and finding its command ID. Action types add
 * themselves through static Registration objects, and later lookups by ID go to the same single
 * instance. Cloning is built on this: save to a list, create by ID, load the list.
 */
#include "Batch/Actions/BatchActionManager.h"

#include "Batch/Actions/BatchAction.h"
#include "zvcore/proplist/PropList.h"

namespace app {

BatchActionManager::BatchActionManager() = default;
BatchActionManager::~BatchActionManager() = default;

BatchActionManager& BatchActionManager::Get()
{
    // Built on first use, so registrations that run during static initialization find it ready,
    // whichever source file is initialized first.
    static BatchActionManager instance;
    return instance;
}

BatchActionManager::Registration::Registration(const zvcore::UTF16String& id, CreateFunction function)
{
    BatchActionManager::Get().RegisterBatchAction(id, std::move(function));
}

void BatchActionManager::RegisterBatchAction(const zvcore::UTF16String& id, CreateFunction function)
{
    // Registering an ID again replaces the earlier function.
    creators_[id] = std::move(function);
}

void BatchActionManager::RegisterGetSettingsFunction(const zvcore::UTF16String& id, GetSettingsFunction function)
{
    settingsFunctions_[id] = std::move(function);
}

void BatchActionManager::RegisterGetCommandIDFunction(const zvcore::UTF16String& id, GetCommandIDFunction function)
{
    commandIDFunctions_[id] = std::move(function);
}

boost::intrusive_ptr<BatchAction> BatchActionManager::CreateAction(const zvcore::UTF16String& id) const
{
    const auto it = creators_.find(id);
    if (it == creators_.end())
        return nullptr;
    return it->second();
}

boost::intrusive_ptr<BatchAction> BatchActionManager::CreateAction(const zvcore::UTF16String& id,
                                                                   const zvcore::proplist::PropList& settings) const
{
    boost::intrusive_ptr<BatchAction> action = CreateAction(id);
    // An action that refuses its settings is dropped, so a caller gets a fully loaded action or
    // null.
    if (!action || !action->LoadSettingsFromPropList(settings))
        return nullptr;
    return action;
}

// Null when the action's ID has no creator or when the new action refuses the list its original
// wrote, so each type must be able to load what it saves.
boost::intrusive_ptr<BatchAction> BatchActionManager::CloneAction(const BatchAction& action) const
{
    zvcore::proplist::PropList list;
    action.SaveSettingsAsPropList(list);
    return CreateAction(action.GetID(), list);
}

bool BatchActionManager::GetSettings(boost::intrusive_ptr<BatchAction> action) const
{
    if (!action)
        return false;
    // A type without a settings function gives false, as CanGetSettings tells beforehand.
    const auto it = settingsFunctions_.find(action->GetID());
    if (it == settingsFunctions_.end())
        return false;
    return it->second(action);
}

bool BatchActionManager::CanGetSettings(const zvcore::UTF16String& id) const { return settingsFunctions_.count(id) != 0; }

bool BatchActionManager::GetCommandID(const BatchAction& action, int& command) const
{
    const auto it = commandIDFunctions_.find(action.GetID());
    if (it == commandIDFunctions_.end())
        return false;
    return it->second(action, command);
}

bool BatchActionManager::CanGetCommandID(const zvcore::UTF16String& id) const
{
    return commandIDFunctions_.count(id) != 0;
}

void BatchActionManager::GetRegisteredBatchActions(std::vector<zvcore::UTF16String>& ids) const
{
    ids.clear();
    for (const auto& entry : creators_)
        ids.push_back(entry.first);
}

} // namespace app
