/*
 * Keeps a process-wide registry that maps action IDs to factories and, separately, to functions
 * that obtain an action's settings.
 */
#include "Batch/BatchActionManager.h"

#include "Batch/BatchAction.h"

namespace app {

BatchActionManager& BatchActionManager::Get()
{
    static BatchActionManager instance;
    return instance;
}

// The first registration of an ID wins: a second one returns false and leaves the first factory in
// place.
bool BatchActionManager::RegisterBatchAction(const zvcore::UTF16String& id, ActionFactory factory)
{
    if (!factory)
        return false;
    return factories_.emplace(id, std::move(factory)).second;
}

// Here the last registration wins, and an empty function removes the entry.
void BatchActionManager::RegisterSettingsFunction(const zvcore::UTF16String& id, SettingsFunction function)
{
    if (function)
        settingsFunctions_[id] = std::move(function);
    else
        settingsFunctions_.erase(id);
}

void BatchActionManager::UnregisterBatchAction(const zvcore::UTF16String& id)
{
    factories_.erase(id);
    settingsFunctions_.erase(id);
}

boost::intrusive_ptr<BatchAction> BatchActionManager::CreateAction(const zvcore::UTF16String& id) const
{
    auto it = factories_.find(id);
    if (it == factories_.end())
        return nullptr;
    // Runs the factory on every call; an unknown ID gives null.
    return it->second();
}

void BatchActionManager::GetRegisteredBatchActions(std::vector<zvcore::UTF16String>& ids) const
{
    ids.clear();
    for (const auto& entry : factories_)
        ids.push_back(entry.first);
}

bool BatchActionManager::CanGetSettings(const zvcore::UTF16String& id) const
{
    return settingsFunctions_.count(id) != 0;
}

// False can mean a null action, no function for its ID, or a false result from the function
// itself.
bool BatchActionManager::GetSettings(boost::intrusive_ptr<BatchAction> action) const
{
    if (!action)
        return false;
    auto it = settingsFunctions_.find(action->GetID());
    if (it == settingsFunctions_.end())
        return false;
    return it->second(action);
}

} // namespace app
