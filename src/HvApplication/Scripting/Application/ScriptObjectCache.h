#pragma once
// Caches that keep one script object per model object, keyed by the object's identifier (a
// document's unique Guid, a track ID, a clip Guid, an effect Guid, a rack slot), so that a script
// reaching the same track twice gets the identical proxy. The registry of caches and their purging
// is ScriptObjectCacheManager.h.
//
// A typed cache makes its proxies itself:
//     const ScriptObjectPtr& track = cache->GetCreateObject(trackID, [&](const int& id, ScriptObjectPtr& made) {
//         if (auto* proxy = dynamic_cast<AudioTrackProxy*>(made.get())) proxy->Initialize(documentID, id);
//     });
// The generic cache takes what its caller made:
//     if (cache->IsCached(id)) return cache->GetObject(id);
//     cache->AddObject(id, made);          // a proxy stored meanwhile stays
//     return cache->GetObject(id);
//
// No lock: the scripting thread fills the caches while the main thread is parked for it, and the
// main thread purges them between script calls, so the two never touch one at the same time.
#include <map>
#include <utility>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace hsc::dom {

/// What the registry holds: a cache of any key type.
class ScriptObjectCacheBase : public zvcore::utility::RefCountedObject {
protected:
    ScriptObjectCacheBase() = default;
    ~ScriptObjectCacheBase() override = default;
};

/// One script object (or a null one) per key, ordered by the key's `<` (a Guid: its bytes in
/// order). K is int or zvcore::utility::Guid.
template <class K>
class GenericScriptObjectCache : public ScriptObjectCacheBase {
public:
    using ObjectPtr = zvscripting::ScriptObjectPtr;

    GenericScriptObjectCache() = default;
    /// Every entry of `other`: both caches then hold the same objects, and removing an entry from
    /// one leaves the other as it is.
    GenericScriptObjectCache(const GenericScriptObjectCache& other) : ScriptObjectCacheBase(), objects_(other.objects_)
    {
    }
    GenericScriptObjectCache& operator=(const GenericScriptObjectCache&) = delete;

    /// Stores `object` under `key` unless the key is present: a cached object is never replaced.
    /// A null object is stored like any other.
    void AddObject(const K& key, const ObjectPtr& object) const
    {
        objects_.emplace(key, object);
    }

    /// The stored object (a new reference), or null when the key is absent or holds null.
    ObjectPtr GetObject(const K& key) const
    {
        const auto found = objects_.find(key);
        return found == objects_.end() ? ObjectPtr() : found->second;
    }

    bool IsCached(const K& key) const
    {
        return objects_.count(key) != 0;
    }

    /// Removes the key's entry; with `invalidate` its object first becomes invalid for scripts.
    /// Nothing for an absent key.
    void RemoveObject(const K& key, bool invalidate)
    {
        const auto found = objects_.find(key);
        if (found == objects_.end())
            return;
        // Taken out first: a proxy's destructor may reach this cache.
        const ObjectPtr removed = std::move(found->second);
        objects_.erase(found);
        if (invalidate && removed)
            removed->Invalidate();
    }

    /// Empties the cache; with `invalidate` every object first becomes invalid, in key order.
    virtual void RemoveAll(bool invalidate)
    {
        std::map<K, ObjectPtr> removed;
        removed.swap(objects_);
        if (invalidate)
            for (const auto& [key, object] : removed)
                if (object)
                    object->Invalidate();
        // The references go here, with the cache already empty: a proxy's destructor may reach it.
    }

protected:
    /// Releases the objects without invalidating them.
    ~GenericScriptObjectCache() override = default;

    /// The entry's object, stored; for the typed cache's insertion.
    const ObjectPtr& Emplace(const K& key, const ObjectPtr& object) const
    {
        return objects_.emplace(key, object).first->second;
    }
    const ObjectPtr* Find(const K& key) const
    {
        const auto found = objects_.find(key);
        return found == objects_.end() ? nullptr : &found->second;
    }

private:
    mutable std::map<K, ObjectPtr> objects_;
};

/// A cache whose proxies are of class T (its static GetClassname names the script class), made by
/// the cache on a miss.
template <class K, class T>
class ScriptObjectCache : public GenericScriptObjectCache<K> {
public:
    using ObjectPtr = zvscripting::ScriptObjectPtr;
    using Creator = boost::function<void(const K&, ObjectPtr&)>;

    /// The stored object under `key`; on a miss a new T from the factory (empty when the factory
    /// makes none or something else) is handed to `creator` with the key, then stored. The
    /// creator is not called on a hit. When the creator throws, nothing is stored. The reference
    /// is into the cache and lasts until the entry goes: copy it at once.
    const ObjectPtr& GetCreateObject(const K& key, const Creator& creator) const
    {
        if (const ObjectPtr* cached = this->Find(key))
            return *cached;
        const ObjectPtr made = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject(T::GetClassname());
        ObjectPtr object(dynamic_cast<T*>(made.get()));
        if (!creator)
            throw boost::bad_function_call();
        creator(key, object);
        // The creator may itself have reached this cache; the first entry stays.
        return this->Emplace(key, object);
    }

protected:
    ~ScriptObjectCache() override = default;
};

} // namespace hsc::dom
