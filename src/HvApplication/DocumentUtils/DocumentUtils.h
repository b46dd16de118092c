#pragma once
// Free functions that make waveform documents: the document factory of media files, copies of a
// waveform document (untitled, or on a sequence of its own in a folder), the asynchronous
// operations that produce conformed copies, unused file names, and lookups of the open waveform
// document that owns a back-end object. Main thread only; nothing here keeps state.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
class AudioFormat;
class AudioSourceChannel;
class AudioSourceSequence;
class AudioSourceSequenceClip;
class ExtendedErrorInfo;
class VideoClip;
struct ConvertSampleTypeParameters;
struct PlioxHandlerID;
} // namespace hbe
namespace zvcore::filesupport {
class Dir;
class File;
} // namespace zvcore::filesupport

namespace app {

class AssetCreationParams;
class AssetSpecifier;
class WaveDocument;

namespace DocumentUtils {

using DocumentPtr = boost::intrusive_ptr<Document>;
using DocumentList = std::vector<DocumentPtr>;
using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;
using ChannelMap = std::map<int, boost::intrusive_ptr<hbe::AudioSourceChannel>>;
using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;

// Creation.
/// An untitled copy of the document sharing its audio, with a clone of its metadata, named
/// `name`; it records the source as its origin and is added to the document manager. Null when
/// the copy could not be made.
DocumentPtr CreateCopyOfWaveDocument(WaveDocumentPtr source, const zvcore::UTF16String& name,
                                     Document::DocumentCreationFlags flags);
/// CreateNewWaveDocumentWithSpecifiedAudioSourceSequence on the source's own sequence; null when
/// `source` is no waveform document.
DocumentPtr CreateNewWaveDocumentFromWaveDocument(const zvcore::UTF16String& folder, DocumentPtr source,
                                                  const hbe::AudioFormat& format, const zvcore::UTF16String& explicitPath,
                                                  bool addToManager, bool disableCrashRecovery);
/// A new document of `sequence` in `format`, with a clone of the source's metadata (its iXML
/// track list carried over to the sequence's channels). Its file is `explicitPath` as given, or
/// else an unused "<name> <rate> <n>.wav" in `folder` (MakeUniqueWaveFilePath). The source
/// becomes its origin; with `addToManager` it is added to the document manager.
DocumentPtr CreateNewWaveDocumentWithSpecifiedAudioSourceSequence(
    const zvcore::UTF16String& folder, WaveDocumentPtr source, boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
    const hbe::AudioFormat& format, const zvcore::UTF16String& explicitPath, bool addToManager,
    bool disableCrashRecovery);
/// For each waveform document of a video file among `documents`, an untitled copy named
/// "<name> Audio Extracted" (numbered when that name is open already), added to the manager.
void ExtractAudioFromVideo(const DocumentList& documents);

// Conformed copies.
/// Queues, as a processing job of the document's asset, the operation that writes a copy of the
/// document at `sampleRate` (the present sample type and channels, the resampling preferences).
void QueueConformToFormat(WaveDocumentPtr document, int sampleRate);
/// The operation (not started) that writes the document's audio converted as `parameters` say,
/// with the handler of its file; null when the export controller makes none.
OperationPtr CreateConformNewWaveDocumentOperation(WaveDocumentPtr document,
                                                   const hbe::ConvertSampleTypeParameters& parameters);
/// The same with the given handler.
OperationPtr CreateConformNewWaveDocumentOperation(WaveDocumentPtr document,
                                                   const hbe::ConvertSampleTypeParameters& parameters,
                                                   const hbe::PlioxHandlerID& handler);
/// The operation (not started) that writes those channels of the range unconverted; with
/// `selection` a range reaching past the audio is filled by repeating it, as a loop plays.
OperationPtr CreateConformNewWaveDocumentForSelectionOperation(WaveDocumentPtr document, const ChannelMap& channels,
                                                               int64_t start, int64_t length, bool selection);

// File names. Names pass through ReplaceIllegalCharacters first; no file is created.
/// `name` + `extension` in `folder` when `tryPlainNameFirst` and it is free, else the first free
/// "<name>_<n><extension>" for n from 1. False, leaving `file` alone, when the first 9,999 are
/// taken or the extension would leave the folder.
bool CreateUniqueFile(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name,
                      const zvcore::UTF16String& extension, zvcore::filesupport::File& file, bool tryPlainNameFirst);
/// The first "<name without extension> <sample rate> <n>.wav" in `folder`, n from 1, that names
/// no existing file and no open waveform document's file name.
void MakeUniqueWaveFilePath(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name,
                            const hbe::AudioFormat& format, zvcore::UTF16String& path);

// Opening.
/// The waveform document of the file (CreateMediaDocuments with default parameters); null when
/// the file yields anything but one document. With `addToManager` that one document is added,
/// whatever its kind. Documents not handed on are made ready for close.
WaveDocumentPtr OpenWaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, bool addToManager);
/// The document factory of media files: the file's assets (AssetFactory) become documents, a
/// video and a wave asset a video document followed by its waveform document (dirty), linked both
/// ways; one wave or video asset its one document. The reason for none stays in `error`.
/// `fileErrors` is not written.
void CreateMediaDocuments(boost::intrusive_ptr<AssetSpecifier> specifier, DocumentList& documents,
                          hbe::ExtendedErrorInfo& error, FileErrors* fileErrors, const AssetCreationParams& params);

// Lookups among the open documents, in the manager's order.
/// The active document when it is a waveform document.
WaveDocumentPtr GetActiveWaveDocument();
/// The document whose video asset reads through the clip's reader.
DocumentPtr GetDocumentForVideoClip(boost::intrusive_ptr<hbe::VideoClip> clip);
/// The waveform document editing that very sequence.
WaveDocumentPtr GetWaveDocumentForAudioSourceSequenc(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence);
/// The same for the clip's true sequence.
WaveDocumentPtr GetWaveDocumentForAudioSourceSequenceClip(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip);
/// The waveform document whose sequence has that identifier.
WaveDocumentPtr GetWaveDocumentForAudioSourceSequenceID(const zvcore::utility::Guid& id);
/// The waveform documents among `documents`, in order.
std::vector<WaveDocumentPtr> DocumentsVectorToWaveDocumentsVector(const DocumentList& documents);

} // namespace DocumentUtils

} // namespace app
