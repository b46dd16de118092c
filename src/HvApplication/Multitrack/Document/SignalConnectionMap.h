#pragma once
// One handler connected to the same signal of many objects (each track's mute signal, each clip's
// changed signal), one scoped connection per object, so that an object's connection can be cut
// when it leaves the session and all of them go with their owner.

#include <cstddef>
#include <map>
#include <utility>

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>

namespace app::utility {

/// `Key` is what identifies the object (an intrusive_ptr to a track, clip or document); the entry
/// keeps it until it is disconnected. `Signature` is the handler's, which every connected signal
/// must be able to call. Main thread, like the model whose signals it connects.
template <typename Key, typename Signature>
class SignalConnectionMap {
public:
    using Handler = boost::function<Signature>;

    /// Usually a member function of the owner bound to it; the owner outlives the map.
    explicit SignalConnectionMap(Handler handler) : mHandler(std::move(handler)) {}
    SignalConnectionMap(const SignalConnectionMap&) = delete;
    SignalConnectionMap& operator=(const SignalConnectionMap&) = delete;

    /// Connects a copy of the handler to `signal` under `key`; nothing when the key has a
    /// connection already (the first one stays), or for an empty key.
    template <typename Signal>
    void Connect(const Key& key, Signal& signal)
    {
        if (!key || mConnections.count(key))
            return;
        mConnections.emplace(key, signal.connect(mHandler));
    }

    /// Cuts and forgets the key's connection; nothing for a key without one.
    void Disconnect(const Key& key) { mConnections.erase(key); }
    /// Cuts them all.
    void Clear() { mConnections.clear(); }

    bool IsConnected(const Key& key) const { return mConnections.count(key) != 0; }
    size_t Size() const { return mConnections.size(); }

private:
    Handler mHandler;
    std::map<Key, boost::signals2::scoped_connection> mConnections;
};

} // namespace app::utility
