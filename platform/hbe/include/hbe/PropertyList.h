#pragma once
// A back-end property list: values kept under keys, each key holding a nested list of named,
// typed values (the foundation's property list), reached by a path below the key.
//
// Paths: names separated by "/" ("Compressor/Threshold"); every name but the last is a nested
// list, made as needed by a set; an empty path names the key's own value. A qualifier names a
// variant of a value: the same path with another qualifier (or none) is another value.
//
// Listeners hear of changes through two signals, raised by whoever edits the list: the will-change
// signal before a change (AnnouncePropertyChange) and the changed signal after it
// (NotifyPropertyChanged); setting and removing values raise nothing by themselves. A
// PropertyListSignalSuspender over a key either silences the key's signals while it lives or
// makes the changes it spans heard as one announcement and one notification. The values are
// guarded by a lock, so readers on other threads see whole values; signals fire on the thread that
// raises them, never under the lock.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/ImmutableString.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvcore::proplist {
class PropList;
}

namespace hbe {

/// The separator of the names in a path.
inline const std::string kStdPropertyDelimiter = "/";

class PropertyListSignalSuspender;

class PropertyList : public zvcore::utility::RefCountedObject {
public:
    using Key = zvcore::utility::ImmutableString;
    using PathSet = std::set<std::string>;
    /// (list, key): the key is about to change.
    using WillChangeSignal = boost::signals2::signal<void(PropertyList&, const Key&)>;
    /// (list, interim, key, paths): the key changed; `interim` is true while the edit goes on
    /// (more changes of it follow); `paths` are the paths that changed, empty when not known.
    using ChangedSignal = boost::signals2::signal<void(PropertyList&, bool, const Key&, const PathSet&)>;

    static boost::intrusive_ptr<PropertyList> Create();
    /// A list of its own with the same keys and values (no connections).
    boost::intrusive_ptr<PropertyList> Clone() const;
    ~PropertyList() override;

    // --- keys
    bool HasProperty(const Key& key) const;
    /// Removes the key with everything under it. False when the key was not there.
    bool RemoveProperty(const Key& key);
    /// The keys in the order they were first set.
    std::vector<Key> GetKeys() const;
    /// Whether it holds no key (GetKeys would be empty), without copying the keys.
    bool IsEmpty() const;
    /// A copy of everything under the key; false when the key is not there.
    bool GetProperty(const Key& key, zvcore::proplist::PropList& out) const;

    // --- nested values. T is float, double, bool, zvcore::UTF16String, std::string (bytes),
    // unsigned short, int, unsigned int, long, unsigned long, long long or unsigned long long.
    /// False, leaving `value` alone, when nothing of type T is at the path.
    template <typename T>
    bool GetNestedProperty(const Key& key, const std::string& path, T& value, const std::string& qualifier = {}) const;
    /// Stores the value, making the key and the lists of the path as needed. False, changing
    /// nothing, for a path with an empty name in it or one that runs through a value.
    template <typename T>
    bool SetNestedProperty(const Key& key, const std::string& path, const T& value, const std::string& qualifier = {});
    /// Removes the value at the path, and the lists of the path that it leaves empty (the key
    /// stays). False when nothing was there.
    bool RemoveNestedProperty(const Key& key, const std::string& path, const std::string& qualifier = {});

    // --- the JSON form: one object, each member a key of the list with its values as an object;
    // nested lists are objects, text is a string, numbers are 64-bit integers or doubles, arrays
    // hold one kind of value each
    /// Sets the keys the text names, each replaced as a whole; the list's other keys stay. False,
    /// changing nothing, for text that does not parse, is nested deeper than 64 levels, or holds
    /// what no list can (a key that is no object, an array of mixed kinds or of objects). A null
    /// value is skipped. Raises no signal.
    bool SetPropertiesFromJson(const std::string& json);
    /// Every key in order as JSON ("{}" for none). Byte strings become arrays of numbers, values
    /// that are not finite null, and text that is not UTF-8 takes replacement characters.
    std::string GetPropertiesAsJson() const;

    // --- notification
    /// Fires the will-change signal for the key, unless a suspender over the key lives.
    void AnnouncePropertyChange(const Key& key);
    /// Fires the changed signal, unless a suspender over the key lives (a gathering one takes the
    /// paths into its own notification).
    void NotifyPropertyChanged(bool interim, const Key& key, const PathSet& paths);
    WillChangeSignal& GetPropertyWillChangeSignal();
    ChangedSignal& GetPropertyChangedSignal();

private:
    friend class PropertyListSignalSuspender;
    struct Impl;
    PropertyList();
    template <typename Stored>
    bool SetStored(const Key& key, const std::string& path, const Stored& value, const std::string& qualifier);
    /// A value at the path changed: a gathering suspender over the key takes the path.
    void Changed(const Key& key, const std::string& path);
    /// Each key takes its list whole, moved to the end of the key order.
    void ReplaceKeys(std::vector<std::pair<Key, zvcore::proplist::PropList>>& keys);
    std::unique_ptr<Impl> impl_;
};

/// A scope over one key of a list. With `suspend` true the key's change signals stay silent while
/// it lives. With false the changes it spans are heard as one: an announcement when it is made and
/// one notification (not interim, with its path and the paths changed meanwhile) when it ends;
/// the announcements and notifications raised for the key in between are taken into these. Scopes
/// over the same key nest and the outermost one decides: a gathering scope inside a silent one
/// stays silent, and any scope inside a gathering one adds its paths to it.
class PropertyListSignalSuspender {
public:
    PropertyListSignalSuspender(const boost::intrusive_ptr<PropertyList>& list, bool suspend,
                                const PropertyList::Key& key, const std::string& path);
    ~PropertyListSignalSuspender();
    PropertyListSignalSuspender(const PropertyListSignalSuspender&) = delete;
    PropertyListSignalSuspender& operator=(const PropertyListSignalSuspender&) = delete;

private:
    boost::intrusive_ptr<PropertyList> list_;
    PropertyList::Key key_;
    bool gathering_ = false;
};

} // namespace hbe
