#pragma once
// What a session needs of areas built on it (opening and making waveform documents), reached
// through functions those areas register at start-up, as the document factories are. An
// unregistered function answers null.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"

namespace hbe {
class AudioFormat;
class VideoClip;
}

namespace zvcore::utility {
class Guid;
}

namespace app {

class AssetSpecifier;
class Document;
class VideoDocument;
class WaveDocument;

namespace SessionServices {

/// (specifier, add to the document manager): the file as a waveform document; null on failure.
using OpenWaveDocumentFunction =
    boost::function<boost::intrusive_ptr<WaveDocument>(boost::intrusive_ptr<AssetSpecifier>, bool)>;
/// (folder, source, format, explicit path, add to the manager, disable crash recovery): a new
/// document of the source's audio in the format; null on failure.
using NewWaveDocumentFromWaveDocumentFunction = boost::function<boost::intrusive_ptr<Document>(
    const zvcore::UTF16String&, boost::intrusive_ptr<Document>, const hbe::AudioFormat&, const zvcore::UTF16String&,
    bool, bool)>;

/// (document): writes the document's metadata (XMP and broadcast-wave chunk) into its own file,
/// as a job of its asset; false when no write was started.
using ExportMetadataOnlyFunction = boost::function<bool(boost::intrusive_ptr<WaveDocument>)>;

// The document lookups of the document utilities.
/// (clip): the open video document whose picture the clip shows; null for none.
using DocumentForVideoClipFunction = boost::function<boost::intrusive_ptr<Document>(boost::intrusive_ptr<hbe::VideoClip>)>;
/// (video, open when missing): the waveform document of the video file's audio; null for none.
using LinkedAudioForVideoFunction =
    boost::function<boost::intrusive_ptr<WaveDocument>(boost::intrusive_ptr<VideoDocument>, bool)>;
/// (identifier): the open waveform document whose audio has the identifier; null for none.
using WaveDocumentForSequenceIDFunction = boost::function<boost::intrusive_ptr<WaveDocument>(const zvcore::utility::Guid&)>;

void SetDocumentForVideoClip(DocumentForVideoClipFunction function);
void SetLinkedAudioForVideo(LinkedAudioForVideoFunction function);
void SetWaveDocumentForSequenceID(WaveDocumentForSequenceIDFunction function);
boost::intrusive_ptr<Document> GetDocumentForVideoClip(boost::intrusive_ptr<hbe::VideoClip> clip);
boost::intrusive_ptr<WaveDocument> GetLinkedAudioForVideoDoc(boost::intrusive_ptr<VideoDocument> video, bool openIfMissing);
boost::intrusive_ptr<WaveDocument> GetWaveDocumentForAudioSourceSequenceID(const zvcore::utility::Guid& id);

void SetOpenWaveDocument(OpenWaveDocumentFunction function);
void SetNewWaveDocumentFromWaveDocument(NewWaveDocumentFromWaveDocumentFunction function);

void SetExportMetadataOnly(ExportMetadataOnlyFunction function);

boost::intrusive_ptr<WaveDocument> OpenWaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, bool addToManager);
bool ExportMetadataOnly(boost::intrusive_ptr<WaveDocument> document);
boost::intrusive_ptr<Document> CreateNewWaveDocumentFromWaveDocument(const zvcore::UTF16String& folder,
                                                                    boost::intrusive_ptr<Document> source,
                                                                    const hbe::AudioFormat& format,
                                                                    const zvcore::UTF16String& explicitPath,
                                                                    bool addToManager, bool disableCrashRecovery);

} // namespace SessionServices
} // namespace app
