#pragma once
// A favorite: a named, stored way of changing a waveform document in one step.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class WaveDocument;

class Favorite : public zvcore::utility::RefCountedObject {
public:
    /// The kind of favorite, e.g. "BatchActionFavorite".
    virtual zvcore::UTF16String GetTypeID() const = 0;
    virtual void SetDisplayName(const zvcore::UTF16String& name) { displayName_ = name; }
    const zvcore::UTF16String& GetDisplayName() const { return displayName_; }
    /// Applies the favorite to `document`; true on success.
    virtual bool Run(boost::intrusive_ptr<WaveDocument> document) = 0;
    /// A copy that the favorites manager stores in place of the caller's object.
    virtual boost::intrusive_ptr<Favorite> Clone() const = 0;

protected:
    Favorite() = default;
    ~Favorite() override = default;

private:
    zvcore::UTF16String displayName_;
};

} // namespace app
