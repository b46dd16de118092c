#include "Asset/AssetMetadataProvider.h"

#include <string>

#include <boost/signals2/connection.hpp>

#include "Asset/Asset.h"
#include "Metadata/Metadata.h"
#include "Metadata/XmpUpdateAction.h"
#include "Undo/MultiUndoer.h"
#include "hbe/XmpMetadata.h"
#include "xmp/TXMPMeta.h"
#include "zvmetadata/PathValues.h"

namespace app {

struct AssetMetadataProvider::Impl {
    // Declared in reverse order of destruction: the connection goes first, the working copy last.
    SXMPMeta workingCopy;
    boost::intrusive_ptr<hbe::XmpMetadata> assetXmp;
    boost::intrusive_ptr<MultiUndoer> undoer;
    bool readOnly = false;
    /// Set while the provider writes its own changes, so their changed signal reloads nothing.
    bool posting = false;
    boost::signals2::scoped_connection changeConnection;

    /// The working copy becomes a clone of the asset's packet. A failed clone leaves it as it was.
    void LoadWorkingCopy()
    {
        const SXMPMeta assetPacket(assetXmp->GetXMPMetaRef());
        workingCopy = assetPacket.Clone(0);
    }

    void Reset()
    {
        undoer.reset();
        assetXmp.reset();
        workingCopy = SXMPMeta();
        changeConnection = boost::signals2::scoped_connection();
    }
};

AssetMetadataProvider::AssetMetadataProvider() : TypicalProviderImpl(nullptr), impl_(std::make_unique<Impl>()) {}

AssetMetadataProvider::~AssetMetadataProvider() = default;

void AssetMetadataProvider::SetAsset(boost::intrusive_ptr<Asset> asset, boost::intrusive_ptr<MultiUndoer> undoer,
                                     bool readOnly)
{
    impl_->undoer = std::move(undoer);
    impl_->readOnly = readOnly;

    const boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    if (xmp) {
        impl_->assetXmp = std::move(xmp);
        impl_->LoadWorkingCopy();
    } else {
        impl_->Reset();
    }

    if (!impl_->assetXmp) {
        ResetToEmptyMetaData(false);
        return;
    }
    ResetMetaData(impl_->workingCopy.GetInternalRef(), false);
    impl_->changeConnection = impl_->assetXmp->GetXmpMetadataChangedSignal().connect([this] { OnXmpChanged(); });
}

void AssetMetadataProvider::ClearAsset()
{
    ResetToEmptyMetaData(false);
    impl_->Reset();
}

void AssetMetadataProvider::OnXmpChanged()
{
    if (!impl_->assetXmp || impl_->posting)
        return;
    impl_->LoadWorkingCopy();
    ResetMetaData(impl_->workingCopy.GetInternalRef(), true);
}

bool AssetMetadataProvider::QueryPathStatus(const zvmetadata::Path& path, zvmetadata::PathStatus status) const
{
    if (status != zvmetadata::kPathStatus_Editable)
        return MetaDataProvider::QueryPathStatus(path, status);
    if (impl_->readOnly)
        return false;
    return !impl_->assetXmp || !impl_->assetXmp->IsReadOnly();
}

void AssetMetadataProvider::WriteChanges(const std::vector<zvmetadata::Path>& paths)
{
    // A read-only packet refuses every edit: no history entry that would change nothing.
    if (!impl_->assetXmp || impl_->assetXmp->IsReadOnly())
        return;
    const __XMPMeta__* working = impl_->workingCopy.GetInternalRef();
    const __XMPMeta__* current = impl_->assetXmp->GetXMPMetaRef();

    std::vector<zvmetadata::Path> setPaths, deletedPaths;
    std::vector<std::string> newValues, oldSetValues, oldDeletedValues;
    std::vector<bool> hadSetValues, hadDeletedValues;
    for (const zvmetadata::Path& path : paths) {
        std::string newValue, oldValue;
        const bool inWorkingCopy = zvmetadata::GetValue(working, path, newValue);
        const bool inAsset = zvmetadata::GetValue(current, path, oldValue);
        if (!inWorkingCopy) {
            // Listed even when the asset has none either: undo then deletes it again.
            deletedPaths.push_back(path);
            oldDeletedValues.push_back(std::move(oldValue));
            hadDeletedValues.push_back(inAsset);
        } else if (!inAsset || newValue != oldValue) {
            setPaths.push_back(path);
            newValues.push_back(std::move(newValue));
            oldSetValues.push_back(std::move(oldValue));
            hadSetValues.push_back(inAsset);
        }
    }
    if (setPaths.empty() && deletedPaths.empty())
        return;

    // The former values and whether each was there: the set paths' first, then the deleted paths'.
    std::vector<std::string> oldValues = std::move(oldSetValues);
    oldValues.insert(oldValues.end(), std::make_move_iterator(oldDeletedValues.begin()),
                     std::make_move_iterator(oldDeletedValues.end()));
    std::vector<bool> hadOldValues = std::move(hadSetValues);
    hadOldValues.insert(hadOldValues.end(), hadDeletedValues.begin(), hadDeletedValues.end());

    struct Posting {
        explicit Posting(bool& flag) : flag(flag) { flag = true; }
        ~Posting() { flag = false; }
        bool& flag;
    } posting(impl_->posting);
    if (impl_->undoer) {
        impl_->undoer->PostAction(new XmpUpdateAction(impl_->assetXmp, std::move(setPaths), std::move(newValues),
                                                      std::move(oldValues), std::move(deletedPaths),
                                                      std::move(hadOldValues)));
        return;
    }
    // Without a history the edit is still made whole, only not undoable.
    if (!setPaths.empty())
        impl_->assetXmp->SetItems(setPaths, newValues);
    if (!deletedPaths.empty())
        impl_->assetXmp->DeleteItems(deletedPaths);
}

} // namespace app
