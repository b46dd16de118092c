#include "Metadata/XmpUpdateAction.h"

#include "Localization/LocString.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/XmpMetadata.h"

namespace app {

XmpUpdateAction::XmpUpdateAction(boost::intrusive_ptr<hbe::XmpMetadata> xmp, std::vector<zvmetadata::Path> setPaths,
                                 std::vector<std::string> newValues, std::vector<std::string> oldValues,
                                 std::vector<zvmetadata::Path> deletedPaths, std::vector<bool> hadOldValues)
    : PlaybackSafeAction(true, false, GetLocString("$$$/app/XmpUpdateAction/MetadataAction=Metadata Change")),
      xmp_(std::move(xmp)), setPaths_(std::move(setPaths)), newValues_(std::move(newValues)),
      oldValues_(std::move(oldValues)), deletedPaths_(std::move(deletedPaths)), hadOldValues_(std::move(hadOldValues))
{
    SetActionType(kHistoryActionType_Metadata);
}

XmpUpdateAction::~XmpUpdateAction() = default;

void XmpUpdateAction::RedoSelf()
{
    if (!xmp_)
        return;
    if (!setPaths_.empty())
        xmp_->SetItems(setPaths_, newValues_);
    if (!deletedPaths_.empty())
        xmp_->DeleteItems(deletedPaths_);
}

// The former values are one list for both kinds of path: the set paths' part first, then the
// deleted paths'. Each path is restored on its own, so one value the packet refuses costs only
// that path. Presence is told apart from the value: a property that was there with an empty
// value comes back empty, not deleted.
void XmpUpdateAction::UndoSelf()
{
    if (!xmp_)
        return;
    size_t next = 0;
    const auto restore = [&](const std::vector<zvmetadata::Path>& paths) {
        for (const auto& path : paths) {
            const bool had = next < hadOldValues_.size() && hadOldValues_[next] && next < oldValues_.size();
            if (had)
                xmp_->SetItems({path}, {oldValues_[next]});
            else
                xmp_->DeleteItems({path});
            ++next;
        }
    };
    restore(setPaths_);
    restore(deletedPaths_);
}

} // namespace app
