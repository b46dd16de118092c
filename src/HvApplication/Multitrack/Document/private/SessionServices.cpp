/*
 * Forwards a session's requests to open, create, find and export documents to functions installed
 * at run time. The setters each fill one slot of a single registry shared by the whole program,
 * and the request functions read their slot at the moment of the call. A request whose slot is
 * empty gives null or false instead of failing, so the functions have to be installed before the
 * first request that needs a real answer.
 */
#include "Multitrack/Document/SessionServices.h"

#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Document/VideoDocument.h"
#include "hbe/Clip.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"

namespace app::SessionServices {

namespace {

// The slots are independent: setting one leaves the others as they were, and setting it again
// replaces the earlier function.
struct Registry {
    OpenWaveDocumentFunction openWaveDocument;
    NewWaveDocumentFromWaveDocumentFunction newWaveDocumentFromWaveDocument;
    ExportMetadataOnlyFunction exportMetadataOnly;
    DocumentForVideoClipFunction documentForVideoClip;
    LinkedAudioForVideoFunction linkedAudioForVideo;
    WaveDocumentForSequenceIDFunction waveDocumentForSequenceID;
};

// The registry is built on the first call, so a setter run during another file's static
// initialisation still finds it constructed.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void SetDocumentForVideoClip(DocumentForVideoClipFunction function)
{
    GetRegistry().documentForVideoClip = std::move(function);
}

void SetLinkedAudioForVideo(LinkedAudioForVideoFunction function) { GetRegistry().linkedAudioForVideo = std::move(function); }

void SetWaveDocumentForSequenceID(WaveDocumentForSequenceIDFunction function)
{
    GetRegistry().waveDocumentForSequenceID = std::move(function);
}

boost::intrusive_ptr<Document> GetDocumentForVideoClip(boost::intrusive_ptr<hbe::VideoClip> clip)
{
    const DocumentForVideoClipFunction& find = GetRegistry().documentForVideoClip;
    // The clip is tested before it is moved, so the installed function never receives a null clip.
    // Null can mean no function, no clip or nothing found.
    return find && clip ? find(std::move(clip)) : nullptr;
}

boost::intrusive_ptr<WaveDocument> GetLinkedAudioForVideoDoc(boost::intrusive_ptr<VideoDocument> video, bool openIfMissing)
{
    const LinkedAudioForVideoFunction& find = GetRegistry().linkedAudioForVideo;
    return find && video ? find(std::move(video), openIfMissing) : nullptr;
}

boost::intrusive_ptr<WaveDocument> GetWaveDocumentForAudioSourceSequenceID(const zvcore::utility::Guid& id)
{
    const WaveDocumentForSequenceIDFunction& find = GetRegistry().waveDocumentForSequenceID;
    // The id is passed on unchecked, so rejecting an unknown one is up to the installed function.
    return find ? find(id) : nullptr;
}

void SetOpenWaveDocument(OpenWaveDocumentFunction function) { GetRegistry().openWaveDocument = std::move(function); }

void SetNewWaveDocumentFromWaveDocument(NewWaveDocumentFromWaveDocumentFunction function)
{
    GetRegistry().newWaveDocumentFromWaveDocument = std::move(function);
}

void SetExportMetadataOnly(ExportMetadataOnlyFunction function) { GetRegistry().exportMetadataOnly = std::move(function); }

bool ExportMetadataOnly(boost::intrusive_ptr<WaveDocument> document)
{
    const ExportMetadataOnlyFunction& write = GetRegistry().exportMetadataOnly;
    // False means either that no function is set or that the function itself returned false. A
    // null document is still handed on.
    return write && write(std::move(document));
}

boost::intrusive_ptr<WaveDocument> OpenWaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, bool addToManager)
{
    const OpenWaveDocumentFunction& open = GetRegistry().openWaveDocument;
    // Only the slot is tested here, so unlike the video lookups a null specifier reaches the
    // installed function.
    return open ? open(std::move(specifier), addToManager) : nullptr;
}

boost::intrusive_ptr<Document> CreateNewWaveDocumentFromWaveDocument(const zvcore::UTF16String& folder,
                                                                    boost::intrusive_ptr<Document> source,
                                                                    const hbe::AudioFormat& format,
                                                                    const zvcore::UTF16String& explicitPath,
                                                                    bool addToManager, bool disableCrashRecovery)
{
    const NewWaveDocumentFromWaveDocumentFunction& create = GetRegistry().newWaveDocumentFromWaveDocument;
    return create ? create(folder, std::move(source), format, explicitPath, addToManager, disableCrashRecovery) : nullptr;
}

} // namespace app::SessionServices
