#pragma once
// The asset factory of every media file: opens it through the media-import plug-in layer and
// builds a wave asset of it, or for a video file a video asset and a wave asset of its audio.
//
// The handlers are tried in a fixed order until one opens the file: the specifier's own, then
// those that declare the file's extension (plug-ins before the natives, the highest identifier
// first), then, unless the parameters stop there, every installed one (plug-ins before the
// natives, the last-listed plug-in first); none twice. When none opens it, the most telling of
// their errors is reported.
//
// No state survives a call, and nothing is shared between calls but constants, so the readers may
// be made on any thread (the media browser's workers do). Create and the CreateReader that reads
// metadata build model objects: main thread.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/AssetCreationParams.h"

namespace hbe {
class ExtendedErrorInfo;
class MediaReader;
} // namespace hbe

namespace app {

class Asset;
class AssetSpecifier;
class Metadata;

namespace PlioxAssetFactory {

/// Empties `assets`, then fills them with the file's assets: none, one wave asset, or for a video
/// file the video asset (with `createVideoAsset`) followed by the wave asset of its audio (with
/// `createAudioAssetForVideo`, when the file has audio). Failures, warnings and a cancel by the
/// user land in `error`; an unsupported file throws nothing.
void Create(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params,
            std::vector<boost::intrusive_ptr<Asset>>& assets, hbe::ExtendedErrorInfo& error);

/// The reader of the file, searched for as Create does; null when no handler opened it. Reads
/// no settings or metadata. Any thread.
boost::intrusive_ptr<hbe::MediaReader> CreateReader(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                    const AssetCreationParams& params, hbe::ExtendedErrorInfo& error);

/// The same, and with a reader the file's metadata into `metadata` (null when it could not be
/// read, with the reason in `error`). Without a reader `metadata` is left as it was.
boost::intrusive_ptr<hbe::MediaReader> CreateReader(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                    const AssetCreationParams& params, hbe::ExtendedErrorInfo& error,
                                                    boost::intrusive_ptr<Metadata>& metadata);

} // namespace PlioxAssetFactory

} // namespace app
