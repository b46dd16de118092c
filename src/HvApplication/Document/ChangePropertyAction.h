#pragma once
// One undoable change of a value in a back-end property list: redo sets the value at a path below
// a key, undo puts back the value that was there before, or removes what the change added. Safe
// to run while playback goes on. Built for ten value types (the extern declarations below); the
// string kinds hold both values as strings.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/ImmutableString.h"

namespace hbe {
class PropertyList;
}

namespace app {

template <typename T>
class ChangePropertyAction : public PlaybackSafeAction {
public:
    /// Reads what is under `key` and at `path` now, to put it back on undo. With `notify`, redo
    /// and undo are each announced to the list's listeners as one change of the key; without it
    /// they stay silent. `qualifier` goes with every value call. A null list makes an action that
    /// does nothing.
    ChangePropertyAction(const zvcore::UTF16String& name, const boost::intrusive_ptr<hbe::PropertyList>& list,
                         const zvcore::utility::ImmutableString& key, const std::string& path, const T& newValue,
                         bool notify, const std::string& qualifier);
    ~ChangePropertyAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::PropertyList> list_;
    zvcore::utility::ImmutableString key_;
    std::string path_;
    std::string qualifier_;
    bool notify_;
    /// What was there when the action was made.
    bool hadProperty_ = false;
    bool hadOldValue_ = false;
    T oldValue_{};
    T newValue_;
};

extern template class ChangePropertyAction<float>;
extern template class ChangePropertyAction<double>;
extern template class ChangePropertyAction<bool>;
extern template class ChangePropertyAction<zvcore::UTF16String>;
extern template class ChangePropertyAction<std::string>;
extern template class ChangePropertyAction<unsigned short>;
extern template class ChangePropertyAction<int>;
extern template class ChangePropertyAction<unsigned int>;
extern template class ChangePropertyAction<long long>;
extern template class ChangePropertyAction<unsigned long long>;

} // namespace app
