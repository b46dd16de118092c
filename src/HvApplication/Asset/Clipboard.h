#pragma once
// The common face of the application's own clipboards, kept apart from the system's: five audio
// clipboards and the multitrack one, all owned by the ClipboardManager. Callers cast to the
// ClipboardTemplate instance they expect (a dynamic cast, null for the other kind). Main thread.

#include "zvcore/utility/RefCountedObject.h"

namespace app {

class Clipboard : public zvcore::utility::RefCountedObject {
public:
    ~Clipboard() override;

    /// Destroys every item.
    virtual void Clear() = 0;
    /// True when there are no items.
    virtual bool Empty() const = 0;

protected:
    Clipboard();
    Clipboard(const Clipboard&);
    Clipboard& operator=(const Clipboard&) = delete;
};

} // namespace app
