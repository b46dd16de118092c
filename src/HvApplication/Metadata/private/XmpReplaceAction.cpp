#include "Metadata/XmpReplaceAction.h"

#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/XmpMetadata.h"

namespace app {

XmpReplaceAction::XmpReplaceAction(boost::intrusive_ptr<Metadata> metadata, std::string newPacket,
                                   const zvcore::UTF16String& name)
    : PlaybackSafeAction(true, false, name), metadata_(std::move(metadata)), newPacket_(std::move(newPacket))
{
    if (metadata_)
        if (const auto xmp = metadata_->GetXmpMetadata())
            xmp->GetPayload(oldPacket_);
    SetActionType(kHistoryActionType_Metadata);
}

XmpReplaceAction::~XmpReplaceAction() = default;

// InitializeXmp makes the XMP metadata when there is none. A packet the back end refuses leaves
// the metadata as it is; there is nobody to tell.
void XmpReplaceAction::RedoSelf()
{
    if (metadata_)
        metadata_->InitializeXmp(newPacket_);
}

void XmpReplaceAction::UndoSelf()
{
    if (metadata_)
        metadata_->InitializeXmp(oldPacket_);
}

} // namespace app
