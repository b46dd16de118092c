/*
 * Applies one property value and takes it back as a step of the undo history. The constructor
 * records what the key and path held, RedoSelf writes the new value, and UndoSelf picks from that
 * record whether to rewrite the old value, remove the nested property or remove the whole key. The
 * record is taken when the action is made, so undo knows nothing of a change made between
 * construction and the first redo.
 */
#include "Document/ChangePropertyAction.h"

#include "hbe/PropertyList.h"
#include "zvcore/debug/Trace.h"

namespace app {

namespace {
// Nothing checks that a list was given: without one the action stays a no-op, and says so.
bool HasList(const boost::intrusive_ptr<hbe::PropertyList>& list, const char* step)
{
    if (list)
        return true;
    static const zvcore::debug::TraceChannel trace("app::ChangePropertyAction", 1);
    trace(std::string(step) + " without a property list: nothing changed");
    return false;
}
} // namespace

template <typename T>
ChangePropertyAction<T>::ChangePropertyAction(const zvcore::UTF16String& name,
                                              const boost::intrusive_ptr<hbe::PropertyList>& list,
                                              const zvcore::utility::ImmutableString& key, const std::string& path,
                                              const T& newValue, bool notify, const std::string& qualifier)
    : PlaybackSafeAction(true, false, name), list_(list), key_(key), path_(path), qualifier_(qualifier),
      notify_(notify), newValue_(newValue)
{
    if (!list_)
        return;
    // Two flags, because the key can exist while no value of type T can be read at the path below
    // it.
    hadProperty_ = list_->HasProperty(key_);
    if (hadProperty_)
        hadOldValue_ = list_->GetNestedProperty<T>(key_, path_, oldValue_, qualifier_);
}

template <typename T>
ChangePropertyAction<T>::~ChangePropertyAction() = default;

template <typename T>
void ChangePropertyAction<T>::RedoSelf()
{
    if (!HasList(list_, "redo"))
        return;
    // Silent without notify; with it, heard as one change of the key.
    hbe::PropertyListSignalSuspender suspender(list_, !notify_, key_, path_);
    list_->SetNestedProperty<T>(key_, path_, newValue_, qualifier_);
}

template <typename T>
void ChangePropertyAction<T>::UndoSelf()
{
    if (!HasList(list_, "undo"))
        return;
    if (notify_)
        list_->AnnouncePropertyChange(key_);
    // For a key that existed with nothing readable at the path, hadProperty_ is true and
    // hadOldValue_ false: the nested entry goes and the rest of the key stays.
    if (hadOldValue_)
        list_->SetNestedProperty<T>(key_, path_, oldValue_, qualifier_);
    else if (hadProperty_)
        list_->RemoveNestedProperty(key_, path_, qualifier_);
    else if (list_->HasProperty(key_))
        list_->RemoveProperty(key_); // the key came with the change, with whatever joined it since
    if (notify_)
        list_->NotifyPropertyChanged(false, key_, {});
}

// The template bodies live in this source file, so a further value type links only once it is
// listed here.
template class ChangePropertyAction<float>;
template class ChangePropertyAction<double>;
template class ChangePropertyAction<bool>;
template class ChangePropertyAction<zvcore::UTF16String>;
template class ChangePropertyAction<std::string>;
template class ChangePropertyAction<unsigned short>;
template class ChangePropertyAction<int>;
template class ChangePropertyAction<unsigned int>;
template class ChangePropertyAction<long long>;
template class ChangePropertyAction<unsigned long long>;

} // namespace app
