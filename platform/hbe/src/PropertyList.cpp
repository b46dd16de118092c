/*
 * Stores property lists under keys, reads and writes single values in them by path, and signals
 * changes to listeners. Names turns a path and qualifier into a chain of names, which Find,
 * CanStore and Make follow through nested lists. One mutex guards the values, their order and the
 * suspension scopes, and signals are fired after it is released, so a listener may call back into
 * the list. While a PropertyListSignalSuspender lives, its key's scope holds back single signals
 * and may gather the changed paths for one signal at the end.
 */
#include "hbe/PropertyList.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "zvcore/proplist/PropList.h"

namespace hbe {

using zvcore::proplist::PropList;

namespace {

// Qualified values live in a list of their own under the key, under a name no path can reach
// (a path's names never begin with this control character).
constexpr char kQualifierMark = '\x1f';

// The names leading to a value: the qualifier's list when there is one, then the names of the path
// ("/" between them). False for an empty name inside the path; an empty path is the one name "".
bool Names(const std::string& path, const std::string& qualifier, std::vector<std::string>& names)
{
    // On success names holds at least one entry, which the callers' names.back() and names.size()
    // - 1 rely on. Path "a/b" with qualifier "q" gives the marked "q", then "a", then "b".
    names.clear();
    if (!qualifier.empty())
        names.push_back(std::string(1, kQualifierMark) + qualifier);
    if (path.empty()) {
        names.emplace_back();
        return true;
    }
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        // Refuses "/a", "a//b" and "a/", and also a name starting with the mark, which would
        // otherwise reach into a qualifier's list.
        if (name.empty() || name[0] == kQualifierMark)
            return false;
        names.push_back(std::move(name));
        if (slash == std::string::npos)
            return true;
        from = slash + 1;
    }
}

// What each value type is stored as in the foundation's list.
template <typename T>
struct Stored {
    using type = T;
};
// long long and std::int64_t can be distinct types of equal width, for example where std::int64_t
// is long. The mapping hands both to the foundation's list as one type.
template <>
struct Stored<long long> {
    using type = std::int64_t;
};
template <>
struct Stored<unsigned long long> {
    using type = std::uint64_t;
};

// A signal made when first asked for, from any thread: most lists (one in every clip) are never
// listened to, and an unmade signal fires nothing.
template <typename Signal>
class LazySignal {
public:
    LazySignal() = default;
    LazySignal(const LazySignal&) = delete;
    LazySignal& operator=(const LazySignal&) = delete;
    ~LazySignal() { delete signal_.load(std::memory_order_acquire); }

    Signal& Get()
    {
        Signal* signal = signal_.load(std::memory_order_acquire);
        if (signal)
            return *signal;
        auto* made = new Signal;
        // If two threads get here together, one exchange succeeds. The other fails and loads the
        // winner's pointer into signal, so its own object can be deleted and both return the same
        // signal.
        if (signal_.compare_exchange_strong(signal, made, std::memory_order_acq_rel))
            return *made;
        delete made; // another thread made it first
        return *signal;
    }
    template <typename... Args>
    void operator()(Args&&... args) const
    {
        if (Signal* signal = signal_.load(std::memory_order_acquire))
            (*signal)(std::forward<Args>(args)...);
    }

private:
    std::atomic<Signal*> signal_{nullptr};
};

} // namespace

struct PropertyList::Impl {
    // State of one key while suspenders for it are alive: depth counts them, and gathering says
    // whether paths are collected for a closing signal or changes pass silently. The mere presence
    // of an entry holds back the ordinary signals.
    struct Scope {
        int depth = 0;
        bool gathering = false;
        PathSet paths;
    };

    mutable std::mutex mutex;
    // Keys in the order they were added. It must hold exactly the keys of values, each once, so
    // both are changed under the same lock.
    std::vector<Key> order;
    std::map<Key, PropList> values;
    std::map<Key, Scope> scopes; // main-thread state of the suspenders, also under the lock
    LazySignal<WillChangeSignal> willChange;
    LazySignal<ChangedSignal> changed;

    // The caller holds the lock. The list holding the last name; null when it is not there or a name
    // on the way holds a value.
    const PropList* Find(const Key& key, const std::vector<std::string>& names) const
    {
        auto it = values.find(key);
        if (it == values.end())
            return nullptr;
        const PropList* list = &it->second;
        // Stops one name short: for "a/b/c" it enters "a" and "b" and returns the list "b", where
        // the caller looks up "c".
        for (size_t i = 0; list && i + 1 < names.size(); ++i)
            list = list->GetSubList(names[i]);
        return list;
    }

    // The caller holds the lock. Whether a value can be stored there: no name on the way holds a
    // value and the last one is not a list.
    bool CanStore(const Key& key, const std::vector<std::string>& names) const
    {
        auto it = values.find(key);
        if (it == values.end())
            return true;
        const PropList* list = &it->second;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            const PropList* sub = list->GetSubList(names[i]);
            // A missing list can still be made, along with everything below it, unless a plain
            // value already occupies that name.
            if (!sub)
                return !list->HasProperty(names[i]);
            list = sub;
        }
        return list->GetPropertyType(names.back()) != zvcore::proplist::kPropertyType_PropList;
    }

    // The caller holds the lock and has checked CanStore. The list to store the last name in,
    // made with the key and the lists on the way.
    PropList& Make(const Key& key, const std::vector<std::string>& names)
    {
        auto it = values.find(key);
        if (it == values.end()) {
            it = values.emplace(key, PropList()).first;
            order.push_back(key);
        }
        PropList* list = &it->second;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            // Lists already there are reused, so their other values survive. NewSubList is reached
            // just for names CanStore found free.
            PropList* sub = list->GetSubList(names[i]);
            list = sub ? sub : list->NewSubList(names[i]);
        }
        return *list;
    }

    // The caller holds the lock. A key that is not there is no error, which ReplaceKeys relies on
    // for new keys.
    void Forget(const Key& key)
    {
        values.erase(key);
        for (auto it = order.begin(); it != order.end(); ++it)
            if (*it == key) {
                order.erase(it);
                break;
            }
    }
};

boost::intrusive_ptr<PropertyList> PropertyList::Create() { return new PropertyList; }
PropertyList::PropertyList() : impl_(std::make_unique<Impl>()) {}

boost::intrusive_ptr<PropertyList> PropertyList::Clone() const
{
    boost::intrusive_ptr<PropertyList> copy = Create();
    // Locking the source is enough, as no other thread can know the copy yet. Listeners and open
    // scopes are not carried over, so the copy starts without either.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    copy->impl_->order = impl_->order;
    copy->impl_->values = impl_->values;
    return copy;
}
PropertyList::~PropertyList() = default;

bool PropertyList::HasProperty(const Key& key) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->values.count(key) != 0;
}

std::vector<PropertyList::Key> PropertyList::GetKeys() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->order;
}

bool PropertyList::IsEmpty() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->order.empty();
}

bool PropertyList::GetProperty(const Key& key, PropList& out) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end())
        return false;
    out = it->second;
    return true;
}

void PropertyList::ReplaceKeys(std::vector<std::pair<Key, PropList>>& keys)
{
    // One lock covers the whole batch, so readers see all of it or none. Keys not named in it
    // stay.
    std::lock_guard lock(impl_->mutex);
    for (auto& [key, list] : keys) {
        // A replaced key moves to the end: with order A, B, replacing A gives B, A. For a key that
        // appears twice in the batch, the last list wins.
        impl_->Forget(key);
        impl_->values.emplace(key, std::move(list));
        impl_->order.push_back(key);
    }
}

void PropertyList::Changed(const Key& key, const std::string& path)
{
    // Fires no signal. It just notes the path for the closing signal of a gathering scope, and
    // without such a scope does nothing.
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->scopes.find(key);
    if (it != impl_->scopes.end() && it->second.gathering && !path.empty())
        it->second.paths.insert(path);
}

bool PropertyList::RemoveProperty(const Key& key)
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->values.count(key))
        return false;
    impl_->Forget(key);
    return true;
}

template <typename T>
bool PropertyList::GetNestedProperty(const Key& key, const std::string& path, T& value,
                                     const std::string& qualifier) const
{
    std::vector<std::string> names;
    if (!Names(path, qualifier, names))
        return false;
    std::lock_guard lock(impl_->mutex);
    const PropList* list = impl_->Find(key, names);
    // Read into a local first, so the caller's value is unchanged when the call returns false.
    typename Stored<T>::type stored{};
    if (!list || !list->GetValue(names.back(), stored))
        return false;
    value = T(stored);
    return true;
}

template <typename StoredType>
bool PropertyList::SetStored(const Key& key, const std::string& path, const StoredType& value,
                             const std::string& qualifier)
{
    std::vector<std::string> names;
    if (!Names(path, qualifier, names))
        return false;
    {
        std::lock_guard lock(impl_->mutex);
        // Checked before Make, so a refused path leaves no empty lists or new key behind. Both run
        // under one lock, so the answer still holds when the value is stored.
        if (!impl_->CanStore(key, names))
            return false;
        impl_->Make(key, names).SetValue(names.back(), value);
    }
    // Called after the block has released the lock, because Changed takes the same non-recursive
    // mutex. The qualifier is not part of what is noted.
    Changed(key, path);
    return true;
}

template <typename T>
bool PropertyList::SetNestedProperty(const Key& key, const std::string& path, const T& value,
                                     const std::string& qualifier)
{
    return SetStored(key, path, typename Stored<T>::type(value), qualifier);
}

bool PropertyList::RemoveNestedProperty(const Key& key, const std::string& path, const std::string& qualifier)
{
    std::vector<std::string> names;
    if (!Names(path, qualifier, names))
        return false;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->values.find(key);
        if (it == impl_->values.end())
            return false;
        // Walk down remembering the lists, remove the value, then every list it left empty.
        std::vector<PropList*> lists{&it->second};
        for (size_t i = 0; i + 1 < names.size() && lists.back(); ++i)
            lists.push_back(lists.back()->GetSubList(names[i]));
        PropList* list = lists.back();
        // A name that holds a list is refused here, so a whole branch cannot be removed by its
        // path.
        if (!list || !list->HasProperty(names.back()) ||
            list->GetPropertyType(names.back()) == zvcore::proplist::kPropertyType_PropList)
            return false;
        list->RemoveValue(names.back());
        // For "a/b/c", lists is {key's list, a, b}. If removing "c" empties b, it is dropped from
        // a, and then a from the key's list if that is empty too. Going from the bottom up means a
        // freed list is not touched again. The key itself stays, even with an empty list.
        for (size_t i = lists.size() - 1; i > 0 && lists[i]->IsEmpty(); --i)
            lists[i - 1]->RemoveValue(names[i - 1]);
    }
    Changed(key, path);
    return true;
}

void PropertyList::AnnouncePropertyChange(const Key& key)
{
    {
        std::lock_guard lock(impl_->mutex);
        // The scope's first suspender has already announced the change, or was asked to keep it
        // silent.
        if (impl_->scopes.count(key))
            return;
    }
    impl_->willChange(*this, key);
}

void PropertyList::NotifyPropertyChanged(bool interim, const Key& key, const PathSet& paths)
{
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->scopes.find(key);
        if (it != impl_->scopes.end()) {
            // A gathering scope merges the paths and a silent one drops them. In both cases
            // interim is lost, and the closing signal is sent as not interim.
            if (it->second.gathering)
                it->second.paths.insert(paths.begin(), paths.end());
            return;
        }
    }
    impl_->changed(*this, interim, key, paths);
}

PropertyList::WillChangeSignal& PropertyList::GetPropertyWillChangeSignal() { return impl_->willChange.Get(); }
PropertyList::ChangedSignal& PropertyList::GetPropertyChangedSignal() { return impl_->changed.Get(); }

// The templates are defined in this source file, so other files can link just the types
// instantiated here. A new value type needs a line below.
#define HV_PROPERTY_TYPE(T)                                                                                        \
    template bool PropertyList::GetNestedProperty<T>(const Key&, const std::string&, T&, const std::string&) const; \
    template bool PropertyList::SetNestedProperty<T>(const Key&, const std::string&, const T&, const std::string&);
HV_PROPERTY_TYPE(float)
HV_PROPERTY_TYPE(double)
HV_PROPERTY_TYPE(bool)
HV_PROPERTY_TYPE(zvcore::UTF16String)
HV_PROPERTY_TYPE(std::string)
HV_PROPERTY_TYPE(unsigned short)
HV_PROPERTY_TYPE(int)
HV_PROPERTY_TYPE(unsigned int)
HV_PROPERTY_TYPE(long)
HV_PROPERTY_TYPE(unsigned long)
HV_PROPERTY_TYPE(long long)
HV_PROPERTY_TYPE(unsigned long long)
#undef HV_PROPERTY_TYPE

// --- suspender

PropertyListSignalSuspender::PropertyListSignalSuspender(const boost::intrusive_ptr<PropertyList>& list,
                                                         bool suspend, const PropertyList::Key& key,
                                                         const std::string& path)
    : list_(list), key_(key)
{
    if (!list_)
        return;
    {
        std::lock_guard lock(list_->impl_->mutex);
        // The suspender that creates the scope decides its mode. Later ones for the same key just
        // raise depth, and their suspend argument has no effect.
        auto [it, added] = list_->impl_->scopes.try_emplace(key_);
        ++it->second.depth;
        if (added)
            it->second.gathering = gathering_ = !suspend;
        if (it->second.gathering && !path.empty())
            it->second.paths.insert(path);
    }
    // Sent after the lock is released and once the scope exists, so a listener that announces the
    // same key again does not cause a second signal.
    if (gathering_)
        list_->impl_->willChange(*list_, key_);
}

PropertyListSignalSuspender::~PropertyListSignalSuspender()
{
    if (!list_)
        return;
    PropertyList::PathSet paths;
    {
        std::lock_guard lock(list_->impl_->mutex);
        auto it = list_->impl_->scopes.find(key_);
        if (it == list_->impl_->scopes.end())
            return;
        // An inner suspender ends here, and its paths wait in the scope. Suspenders of a key must
        // nest, because the closing signal depends on gathering_ in the last one destroyed, and
        // that flag is set in the one that made the scope.
        if (--it->second.depth > 0)
            return;
        paths = std::move(it->second.paths);
        // NotifyPropertyChanged merges its paths unfiltered, so an empty one may have come in that
        // way.
        paths.erase(std::string());
        list_->impl_->scopes.erase(it);
    }
    // The scope is already gone, so a listener may open a new one or notify directly. The signal
    // is sent even when no paths were gathered.
    if (gathering_)
        list_->impl_->changed(*list_, false, key_, paths);
}

} // namespace hbe
