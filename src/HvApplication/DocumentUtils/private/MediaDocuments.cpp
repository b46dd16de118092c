/*
 * Turns an asset specifier into video and waveform documents. CreateMediaDocuments has the asset
 * factory make the assets, wraps them in documents, and links the two documents of a video file
 * with separate audio by their IDs. OpenWaveDocument builds on it: it accepts a single waveform
 * document, optionally registers it with the document manager, and marks whatever it does not
 * return as ready to close.
 */
#include "DocumentUtils/DocumentUtils.h"

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Document/VideoDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"

namespace app::DocumentUtils {

namespace {

boost::intrusive_ptr<VideoAsset> AsVideo(const boost::intrusive_ptr<Asset>& asset)
{
    return boost::intrusive_ptr<VideoAsset>(dynamic_cast<VideoAsset*>(asset.get()));
}

boost::intrusive_ptr<WaveAsset> AsWave(const boost::intrusive_ptr<Asset>& asset)
{
    return boost::intrusive_ptr<WaveAsset>(dynamic_cast<WaveAsset*>(asset.get()));
}

} // namespace

void CreateMediaDocuments(boost::intrusive_ptr<AssetSpecifier> specifier, DocumentList& documents,
                          hbe::ExtendedErrorInfo& error, FileErrors*, const AssetCreationParams& params)
{
    documents.clear();
    std::vector<boost::intrusive_ptr<Asset>> assets;
    AssetFactory::Get().CreateAsset(std::move(specifier), params, assets, error);
    // Two assets must be a video followed by its audio; in any other order or pairing the document
    // list stays empty.
    if (assets.size() == 2) {
        boost::intrusive_ptr<VideoAsset> video = AsVideo(assets[0]);
        boost::intrusive_ptr<WaveAsset> audio = AsWave(assets[1]);
        if (!video || !audio)
            return;
        DocumentPtr videoDocument = VideoDocument::Create(video);
        if (!videoDocument)
            return;
        // The video goes in before the audio is tried, so if the waveform document cannot be
        // created the caller still gets the video alone, without a link.
        documents.push_back(videoDocument);
        DocumentPtr waveDocument = WaveDocument::Create(audio);
        if (!waveDocument)
            return;
        // The audio taken from a video file is not saved anywhere yet.
        waveDocument->SetDocumentExplicitlyDirty();
        documents.push_back(waveDocument);
        // Each document stores the other's ID, so the links can be set only once both exist.
        static_cast<VideoDocument&>(*videoDocument).SetLinkedWaveDocID(waveDocument->GetUniqueDocID());
        waveDocument->SetOriginationDocID(videoDocument->GetUniqueDocID());
    } else if (assets.size() == 1) {
        DocumentPtr document;
        // The video test comes first: a video asset is a wave asset too.
        if (boost::intrusive_ptr<VideoAsset> video = AsVideo(assets[0]))
            document = VideoDocument::Create(video);
        else if (boost::intrusive_ptr<WaveAsset> audio = AsWave(assets[0]))
            document = WaveDocument::Create(audio);
        if (document)
            documents.push_back(document);
    }
}

WaveDocumentPtr OpenWaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, bool addToManager)
{
    DocumentList documents;
    hbe::ExtendedErrorInfo error;
    CreateMediaDocuments(std::move(specifier), documents, error, nullptr, AssetCreationParams());
    WaveDocumentPtr result;
    // A video with separate audio yields two documents, so it fails this test: both are closed
    // below and the result is null.
    if (documents.size() == 1) {
        // The cast gives null for a document that is not a waveform document; without the manager,
        // the loop below then closes it.
        result = WaveDocumentPtr(dynamic_cast<WaveDocument*>(documents.front().get()));
        if (addToManager) {
            DocumentManager& manager = DocumentManager::Get();
            manager.AddDocuments(documents);
            // The manager keeps a file's first document; one it turned away is dropped here.
            if (manager.HasDocument(documents.front()))
                return result;
            result = nullptr;
        }
    }
    // Whatever is not handed on goes now; a conform of its asset must not run on without it.
    for (const DocumentPtr& document : documents)
        if (document != result)
            document->SetDocumentReadyForClose();
    return result;
}

} // namespace app::DocumentUtils
