#pragma once
// Swaps a metadata's whole XMP packet: the clearing of metadata on Save As, and the packet a file
// appended to a document brings along.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"

namespace app {

class Metadata;

class XmpReplaceAction : public PlaybackSafeAction {
public:
    /// Keeps the packet the metadata has now for undo; a metadata without XMP metadata counts as
    /// having an empty packet.
    XmpReplaceAction(boost::intrusive_ptr<Metadata> metadata, std::string newPacket, const zvcore::UTF16String& name);
    ~XmpReplaceAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    std::string oldPacket_;
    std::string newPacket_;
};

} // namespace app
