#pragma once
// Sets and deletes single properties of an XMP packet: how the metadata panel's edits reach the
// asset's packet.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "zvmetadata/Path.h"

namespace hbe {
class XmpMetadata;
}

namespace app {

class XmpUpdateAction : public PlaybackSafeAction {
public:
    /// `newValues` go with `setPaths`, one each. `oldValues` holds the former values of the set
    /// paths in order, then those of the deleted paths; an empty former value means the path had
    /// none, and undo deletes it instead of setting it to an empty text.
    XmpUpdateAction(boost::intrusive_ptr<hbe::XmpMetadata> xmp, std::vector<zvmetadata::Path> setPaths,
                    std::vector<std::string> newValues, std::vector<std::string> oldValues,
                    std::vector<zvmetadata::Path> deletedPaths);
    ~XmpUpdateAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::XmpMetadata> xmp_;
    std::vector<zvmetadata::Path> setPaths_;
    std::vector<std::string> newValues_;
    std::vector<std::string> oldValues_;
    std::vector<zvmetadata::Path> deletedPaths_;
};

} // namespace app
