#pragma once
// The one clipboard implementation, holding at most one item of its content kind. Built for two
// kinds only, each in the header of its item: AudioAndMetadataClipboardInfo (the audio
// clipboards) and ClipSelectionClipboardInfo (the multitrack clipboard).

#include <vector>

#include "Asset/Clipboard.h"

namespace app {

template <typename T>
class ClipboardTemplate : public Clipboard {
public:
    /// No items.
    ClipboardTemplate();
    ClipboardTemplate(const ClipboardTemplate& other);
    /// Takes the items over; `other` is left without any.
    ClipboardTemplate(ClipboardTemplate&& other) noexcept;
    ~ClipboardTemplate() override;

    void Clear() override;
    bool Empty() const override;
    /// Replaces the content by a copy of `item` (clearing through Clear first).
    virtual void SetItem(T item);
    /// A copy of the item; a default item when there is none.
    T GetItem() const;

private:
    std::vector<T> items_;
};

} // namespace app
