#pragma once
// The bridge between one asset's XMP packet and the metadata panels (the metadata library's
// provider). The panel reads and edits a private working copy, a clone of the asset's packet;
// edits reach the asset only when the panel asks for its changes to be written, as one undoable
// action on the undoer the caller gives with the asset (the asset's document's history). Any
// other change of the asset's packet replaces the working copy by a fresh clone.
//
// Generic over the packet: every path is answered alike. Main thread; no locks.

#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvmetadata/TypicalProviderImpl.h"

namespace app {

class Asset;
class MultiUndoer;

class AssetMetadataProvider : public zvmetadata::TypicalProviderImpl {
public:
    /// Detached: shows nothing until SetAsset.
    AssetMetadataProvider();
    ~AssetMetadataProvider() override;
    AssetMetadataProvider(const AssetMetadataProvider&) = delete;
    AssetMetadataProvider& operator=(const AssetMetadataProvider&) = delete;

    /// Attaches to the asset's XMP packet; written changes are posted on `undoer`. An asset
    /// without metadata or XMP (or none) shows empty metadata and keeps no undoer. `readOnly` is
    /// kept either way and forbids editing. @throws XMP_Error when the packet cannot be cloned.
    void SetAsset(boost::intrusive_ptr<Asset> asset, boost::intrusive_ptr<MultiUndoer> undoer, bool readOnly);
    /// Detaches and shows empty metadata; the read-only flag stays.
    void ClearAsset();

protected:
    /// The asset's packet changed: shows a fresh clone, unless the change is the provider's own.
    void OnXmpChanged();
    /// Editable: false when read-only (by the flag or the asset's packet); other questions as the
    /// library answers them.
    bool QueryPathStatus(const zvmetadata::Path& path, zvmetadata::PathStatus status) const override;
    /// Writes the paths' values of the working copy to the asset's packet: one undoable action
    /// when an undoer is held, else written directly. Unchanged paths are left out; nothing is
    /// written to a read-only packet.
    void WriteChanges(const std::vector<zvmetadata::Path>& paths) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
