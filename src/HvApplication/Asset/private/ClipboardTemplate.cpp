/*
 * Implements a reference-counted clipboard that holds at most one item through SetItem, stored in
 * a vector so that empty needs no special value.
 */
#include "Asset/ClipboardTemplate.h"

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipSelectionClipboardInfo.h"

namespace app {

Clipboard::Clipboard() = default;
Clipboard::Clipboard(const Clipboard& other) : RefCountedInterface(), RefCountedObject(other) {}
Clipboard::~Clipboard() = default;

template <typename T>
ClipboardTemplate<T>::ClipboardTemplate() = default;

template <typename T>
ClipboardTemplate<T>::ClipboardTemplate(const ClipboardTemplate& other) : Clipboard(other), items_(other.items_)
{
}

template <typename T>
ClipboardTemplate<T>::ClipboardTemplate(ClipboardTemplate&& other) noexcept
    : Clipboard(other), items_(std::move(other.items_))
{
    // A moved-from vector has unspecified contents, so clearing it makes Empty() true for the
    // source.
    other.items_.clear();
}

template <typename T>
ClipboardTemplate<T>::~ClipboardTemplate() = default;

template <typename T>
void ClipboardTemplate<T>::Clear()
{
    items_.clear();
}

template <typename T>
bool ClipboardTemplate<T>::Empty() const
{
    return items_.empty();
}

// The item is taken by value, so Clear cannot destroy the argument.
template <typename T>
void ClipboardTemplate<T>::SetItem(T item)
{
    Clear();
    items_.push_back(item);
}

template <typename T>
T ClipboardTemplate<T>::GetItem() const
{
    // An empty clipboard yields a default-constructed item.
    return items_.empty() ? T() : items_.front();
}

// The member definitions are visible only here, so a clipboard of another item type needs its own
// instantiation line.
template class ClipboardTemplate<AudioAndMetadataClipboardInfo>;
template class ClipboardTemplate<ClipSelectionClipboardInfo>;

} // namespace app
