#pragma once
// One handler told of the changes of many objects through each object's holder notice (a clip's
// SetChangeNotice), in place of a signal connection to each: a connection costs more than a
// small clip, and a session holds tens of thousands.

#include <cstddef>
#include <set>
#include <utility>

namespace app::utility {

/// `Key` is an intrusive_ptr to the object, kept until it is disconnected; the object has
/// SetChangeNotice(holder, notice) and ReleaseChangeNotice(holder). The map is the holder. Main
/// thread, like the model whose objects it hears.
template <typename Key, typename Handler>
class HolderNoticeMap {
public:
    explicit HolderNoticeMap(Handler handler) : mHandler(std::move(handler)) {}
    HolderNoticeMap(const HolderNoticeMap&) = delete;
    HolderNoticeMap& operator=(const HolderNoticeMap&) = delete;
    ~HolderNoticeMap() { Clear(); }

    /// Gives the object the handler as its notice; nothing for an empty key or one connected.
    void Connect(const Key& key)
    {
        if (!key || !mKeys.insert(key).second)
            return;
        key->SetChangeNotice(this, mHandler);
    }
    /// Takes the notice back and forgets the key; nothing for a key not connected.
    void Disconnect(const Key& key)
    {
        const auto it = mKeys.find(key);
        if (it == mKeys.end())
            return;
        const Key kept = *it;
        mKeys.erase(it);
        kept->ReleaseChangeNotice(this);
    }
    void Clear()
    {
        std::set<Key> keys;
        keys.swap(mKeys);
        for (const Key& key : keys)
            key->ReleaseChangeNotice(this);
    }

    bool IsConnected(const Key& key) const { return mKeys.count(key) != 0; }
    size_t Size() const { return mKeys.size(); }

private:
    Handler mHandler;
    std::set<Key> mKeys;
};

} // namespace app::utility
