#pragma once
// The metadata a document's script objects read and write: its asset's.

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Metadata/Metadata.h"

namespace hsc::dom {

/// The metadata of `document`'s asset; null when it has no asset.
inline boost::intrusive_ptr<app::Metadata> MetadataOf(app::Document& document)
{
    const boost::intrusive_ptr<app::Asset> asset = document.GetAsset();
    return asset ? asset->GetMetadata() : nullptr;
}

} // namespace hsc::dom
