/*
 * Makes new waveform documents out of existing ones: untitled copies, documents bound to the path
 * of a new file, and the audio of open video documents. Each creation clones the source's
 * metadata, marks it for a new file, creates the document around an audio sequence and records the
 * source's ID as its origin. The other functions are thin layers over the two that do this. No
 * audio file is written here; saving or exporting is left to the caller.
 */
#include "DocumentUtils/DocumentUtils.h"

#include <string>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/private/OpenWaveDocumentNames.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace app::DocumentUtils {

namespace {

/// The metadata of a document that has no file yet, or another one than its source's: new
/// identities, and the packet made ready to go with a new file.
void MarkForNewFile(const boost::intrusive_ptr<Metadata>& metadata)
{
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    if (!xmp)
        return;
    // Both changes have to be marked before the last call, which applies what is pending as a save
    // under a new name.
    xmp->MarkContentChanged();
    xmp->MarkMetadataChanged();
    xmp->ApplyChangesForSaveAs();
}

boost::intrusive_ptr<Metadata> CloneOf(const Asset& asset)
{
    // The copy is what gets re-marked and renumbered, so the source keeps its own identities and
    // track list. Null when the asset has no metadata.
    boost::intrusive_ptr<Metadata> metadata = asset.GetMetadata();
    return metadata ? metadata->Clone() : nullptr;
}

/// The track list re-numbered for the channels of `sequence`: each channel, counted from 0,
/// takes the first entry recorded for its index.
void CarryOverTrackList(hbe::XmpMetadata& xmp, const hbe::AudioSourceSequence& sequence)
{
    std::vector<hbe::iXMLTrack> old;
    if (!xmp.GetiXMLTrackList(old))
        return;
    std::vector<hbe::iXMLTrack> tracks;
    int64_t position = 0;
    // If the sequence holds only the channel with index 1, the entry recorded for index 1 is
    // written back with position 0. A channel without an entry adds nothing but still advances the
    // position.
    for (auto channel = sequence.ChannelBegin(); channel != sequence.ChannelEnd(); ++channel, ++position) {
        const int64_t index = (*channel)->GetChannelIndex();
        for (const hbe::iXMLTrack& entry : old) {
            if (entry.interleaveIndex != index)
                continue;
            tracks.push_back(hbe::iXMLTrack{entry.interleaveIndex, position, entry.name, entry.function});
            break;
        }
    }
    // Replaces the old list even when no entry matched, so entries of dropped channels do not
    // survive.
    xmp.SetiXMLTrackList(tracks);
}

} // namespace

DocumentPtr CreateCopyOfWaveDocument(WaveDocumentPtr source, const zvcore::UTF16String& name,
                                     Document::DocumentCreationFlags flags)
{
    boost::intrusive_ptr<WaveAsset> asset = source ? source->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    boost::intrusive_ptr<Metadata> metadata = CloneOf(*asset);
    // No path: the copy is untitled until it is saved.
    boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier());
    MarkForNewFile(metadata);
    hbe::ExtendedErrorInfo errors;
    DocumentPtr copy = WaveDocument::Create(specifier, name, format, metadata, asset->GetAudioSourceSequence(false),
                                            flags, errors, false);
    if (!copy)
        return nullptr;
    copy->SetOriginationDocID(source->GetUniqueDocID());
    // This copy is always registered, whereas the path-based function below leaves that to its
    // caller.
    DocumentManager::Get().AddDocuments({copy});
    return copy;
}

DocumentPtr CreateNewWaveDocumentFromWaveDocument(const zvcore::UTF16String& folder, DocumentPtr source,
                                                  const hbe::AudioFormat& format, const zvcore::UTF16String& explicitPath,
                                                  bool addToManager, bool disableCrashRecovery)
{
    // A source that is not a waveform document becomes null here and is turned away by the asset
    // test.
    WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(source.get()));
    boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    return CreateNewWaveDocumentWithSpecifiedAudioSourceSequence(folder, wave, asset->GetAudioSourceSequence(false),
                                                                 format, explicitPath, addToManager, disableCrashRecovery);
}

DocumentPtr CreateNewWaveDocumentWithSpecifiedAudioSourceSequence(
    const zvcore::UTF16String& folder, WaveDocumentPtr source, boost::intrusive_ptr<hbe::AudioSourceSequence> sequence,
    const hbe::AudioFormat& format, const zvcore::UTF16String& explicitPath, bool addToManager,
    bool disableCrashRecovery)
{
    boost::intrusive_ptr<WaveAsset> asset = source ? source->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    zvcore::UTF16String path = explicitPath;
    // An explicit path is used as given, without a test for whether it is free. Otherwise one is
    // made from the source's name and the sample rate: Kick.wav at 48000 gives Kick 48000 1.wav,
    // or the next free number.
    if (path.empty())
        MakeUniqueWaveFilePath(zvcore::filesupport::Dir(folder), asset->GetDisplayName(true), format, path);
    boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier());
    specifier->SetPath(path);
    boost::intrusive_ptr<Metadata> metadata = CloneOf(*asset);
    // Renumbering must precede MarkForNewFile, so that the finished packet already describes the
    // channels of this sequence, which may be fewer than the source has.
    if (boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr; xmp && sequence)
        CarryOverTrackList(*xmp, *sequence);
    MarkForNewFile(metadata);
    hbe::ExtendedErrorInfo errors;
    DocumentPtr document =
        WaveDocument::Create(specifier, zvcore::filesupport::File(path).GetName(), format, metadata, sequence,
                             Document::kDocumentCreation_None, errors, disableCrashRecovery);
    if (!document)
        return nullptr;
    document->SetOriginationDocID(source->GetUniqueDocID());
    // Without this the caller owns the only registration step; MakeUniqueClip uses that to finish
    // editing the audio before the document becomes known.
    if (addToManager)
        DocumentManager::Get().AddDocuments({document});
    return document;
}

void ExtractAudioFromVideo(const DocumentList& documents)
{
    for (const DocumentPtr& document : documents) {
        auto* wave = dynamic_cast<WaveDocument*>(document.get());
        boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        // Only documents whose waveform asset is also a video asset are extracted; others are
        // passed over.
        if (!asset || !dynamic_cast<VideoAsset*>(asset.get()))
            continue;
        // The name keeps its extension: with the default texts, Trip.mp4 gives Trip.mp4 Audio
        // Extracted, then Trip.mp4 Audio Extracted 1 if that is open.
        const zvcore::UTF16String source = asset->GetDisplayName(true);
        zvcore::UTF16String name = zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/WaveDocumentUtils/ExtractAudioFromVideo/NewDocNameFirst=@0 Audio Extracted"), source);
        const zvcore::UTF16String subsequent =
            GetLocString("$$$/app/WaveDocumentUtils/ExtractAudioFromVideo/NewDocNameSubsequent=@0 Audio Extracted @1");
        // After the last attempt its name is taken as it is.
        for (int n = 1; n <= 9999 && detail::IsOpenWaveDocumentNamed(name); ++n)
            name = zvcore::utility::ReplaceInString(subsequent, source, zvcore::AsciiToUTF16(std::to_string(n)));
        // Created dirty because the extracted audio has no file of its own. The copy is registered
        // at once, so the name search for the next document already sees it, and a failed copy
        // does not stop the rest.
        CreateCopyOfWaveDocument(WaveDocumentPtr(wave), name, Document::kDocumentCreation_Dirty);
    }
}

} // namespace app::DocumentUtils
