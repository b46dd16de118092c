#pragma once
// The options of every asset and document creation. Passed by constant reference from the document
// manager and the asset manager through the registries down to the media-import asset factory,
// which is the only one to read most of them.

#include <cstdint>

namespace app {

class AssetCreationParams {
public:
    /// The defaults of an open by the user.
    AssetCreationParams() = default;
    AssetCreationParams(const AssetCreationParams&) = default;
    AssetCreationParams(AssetCreationParams&&) = default;
    AssetCreationParams& operator=(const AssetCreationParams&) = default;
    AssetCreationParams& operator=(AssetCreationParams&&) = default;

    /// The options of the media browser, which only looks at files: every field is overwritten.
    void SetParametersForBrowsing()
    {
        searchHandlers = true;
        createAudioAssetForVideo = true;
        createVideoAsset = false;
        extractEmbeddedProject = false;
        interactiveOpen = false;
        appendToActiveDocument = false;
        handlerSearchLevel = 1;
    }

    bool operator==(const AssetCreationParams&) const = default;

    /// After the specifier's own handler, try the media-import handler lists too.
    bool searchHandlers = true;
    /// For a file with video, also make a wave asset of its audio.
    bool createAudioAssetForVideo = true;
    /// For a file with video, make the video asset.
    bool createVideoAsset = true;
    /// Open the project embedded in the file instead (read by the document manager).
    bool extractEmbeddedProject = false;
    /// The user is waiting and may be asked (handed to the media-import layer's open options).
    bool interactiveOpen = true;
    /// Append the file's audio to the active waveform document (read by the document manager).
    bool appendToActiveDocument = false;
    /// 0 or 1: stop after the handlers that declare the file's extension; any other value: go on
    /// to every installed handler.
    int32_t handlerSearchLevel = 2;
};

} // namespace app
