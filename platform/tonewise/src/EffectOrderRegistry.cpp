/*
 * Keeps one process-wide map from component ID to order number, guarded by a mutex, which
 * RegisterEffect fills and GetEffectOrderNumber reads.
 */
#include "tonewise/EffectOrderRegistry.h"

#include <map>
#include <mutex>

namespace tonewise {

namespace {

struct OrderRegistry {
    std::mutex mutex;
    std::map<zvcore::UTF16String, int> orders;
};

OrderRegistry& Orders()
{
    static OrderRegistry registry;
    return registry;
}

} // namespace

void EffectOrderRegistry::RegisterEffect(const zvcore::UTF16String& componentID, int order)
{
    OrderRegistry& registry = Orders();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Registering the same ID again replaces its order.
    registry.orders[componentID] = order;
}

int EffectOrderRegistry::GetEffectOrderNumber(const zvcore::UTF16String& componentID)
{
    OrderRegistry& registry = Orders();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Unlike operator[], find adds no entry for an unknown ID, which is answered with -1.
    const auto it = registry.orders.find(componentID);
    return it == registry.orders.end() ? -1 : it->second;
}

} // namespace tonewise
