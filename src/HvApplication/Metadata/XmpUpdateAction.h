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
    /// paths in order, then those of the deleted paths, and `hadOldValues` whether each path had
    /// one: undo deletes a path that had none and gives one that had a value, empty or not, that
    /// value back. A path without a presence flag counts as having had none.
    XmpUpdateAction(boost::intrusive_ptr<hbe::XmpMetadata> xmp, std::vector<zvmetadata::Path> setPaths,
                    std::vector<std::string> newValues, std::vector<std::string> oldValues,
                    std::vector<zvmetadata::Path> deletedPaths, std::vector<bool> hadOldValues);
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
    std::vector<bool> hadOldValues_;
};

} // namespace app
