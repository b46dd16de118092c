#pragma once
// A favorite: a named, stored way of changing a waveform document in one step.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"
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
    /// Reads the kind's settings (the display name is kept beside them); the base reads nothing.
    /// False when the list cannot be used; the favorites manager then drops the favorite.
    virtual bool LoadSettingsFromPropList(const zvcore::proplist::PropList&) { return true; }
    /// Writes the kind's settings into `list`, emptied first; the base writes nothing. The
    /// favorites manager copies a favorite through these two.
    virtual void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const { list.Clear(); }

protected:
    Favorite() = default;
    ~Favorite() override = default;

private:
    zvcore::UTF16String displayName_;
};

} // namespace app
