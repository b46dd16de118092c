#pragma once
// Caches that keep one script object per model object, keyed by the object's identifier (a
// document's unique Guid, a track ID, a clip Guid), so that a script reaching the same document
// twice gets the identical proxy. The registry of caches and their purging is
// ScriptObjectCacheManager.h.
//
// The pattern every user follows (the document cache, say):
//     if (cache->IsCached(id)) return cache->GetObject(id);
//     ScriptObjectPtr made = ...;          // make and connect the proxy outside the cache
//     cache->AddObject(id, made);          // a proxy stored meanwhile stays; ask again
//     return cache->GetObject(id);
// An entry can disappear between two calls (the main thread purges closed documents), so callers
// take what GetObject answers and never assume an earlier IsCached still holds.
//
// Every member is safe on any thread: the map is guarded by the cache's own lock, which is never
// held while a proxy is made or a caller runs.

#include <map>
#include <mutex>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

/// What the registry holds: a cache of any key type.
class ScriptObjectCacheBase : public zvcore::utility::RefCountedObject {
protected:
    ScriptObjectCacheBase() = default;
    ~ScriptObjectCacheBase() override = default;
};

/// One script object (or a null one) per key, ordered by the key's `<` (a Guid: its bytes in order).
template <class K>
class GenericScriptObjectCache : public ScriptObjectCacheBase {
public:
    using ObjectPtr = zvscripting::ScriptObjectPtr;

    GenericScriptObjectCache() = default;
    /// Every entry of `other`: both caches then hold the same objects, and removing an entry from
    /// one leaves the other as it is.
    GenericScriptObjectCache(const GenericScriptObjectCache& other) : ScriptObjectCacheBase()
    {
        std::lock_guard<std::mutex> lock(other.mutex_);
        objects_ = other.objects_;
    }
    GenericScriptObjectCache& operator=(const GenericScriptObjectCache&) = delete;

    /// Stores `object` under `key` unless the key is present: a cached object is never replaced.
    /// A null object is stored like any other.
    void AddObject(const K& key, const ObjectPtr& object) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.emplace(key, object);
    }

    /// The stored object (a new reference), or null when the key is absent or holds null.
    ObjectPtr GetObject(const K& key) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = objects_.find(key);
        return found == objects_.end() ? ObjectPtr() : found->second;
    }

    bool IsCached(const K& key) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.count(key) != 0;
    }

    /// Removes the key's entry; with `invalidate` its object first becomes invalid for scripts.
    /// Nothing for an absent key.
    void RemoveObject(const K& key, bool invalidate)
    {
        ObjectPtr removed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = objects_.find(key);
            if (found == objects_.end())
                return;
            removed = std::move(found->second);
            objects_.erase(found);
        }
        if (invalidate && removed)
            removed->Invalidate();
    }

    /// Empties the cache; with `invalidate` every object first becomes invalid, in key order.
    virtual void RemoveAll(bool invalidate)
    {
        std::map<K, ObjectPtr> removed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            removed.swap(objects_);
        }
        if (invalidate)
            for (const auto& [key, object] : removed)
                if (object)
                    object->Invalidate();
        // The references go here, outside the lock: a proxy's destructor may reach a cache.
    }

protected:
    /// Releases the objects without invalidating them.
    ~GenericScriptObjectCache() override = default;

private:
    mutable std::mutex mutex_;
    mutable std::map<K, ObjectPtr> objects_;
};

} // namespace hsc::dom
