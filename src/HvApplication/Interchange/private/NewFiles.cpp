// The files the export makes: the four kinds of new document (a clip's range, a channel version,
// a rendered stretch, a rate conversion), their names and places, and the books of which clips
// still use them.

#include <algorithm>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Interchange/ExportToOMFHelper.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/StretchParameters.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/GroupCommit.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

constexpr ApplicationSettings::SettingsFileSpecifier kSettingsFile = ApplicationSettings::ApplicationSettingsFile;
/// Numbered names per base name and folder.
constexpr int kMaxNumberedNames = 9999;
constexpr size_t kMaxCompatibleNameLength = 24;

hbe::AudioFormat FormatOf(const WaveDocument& document)
{
    hbe::AudioFormat format;
    document.GetAudioFormat(format);
    return format;
}

boost::intrusive_ptr<hbe::AudioSourceSequence> SequenceOf(const WaveDocument& document)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    return asset ? asset->GetAudioSourceSequence(false) : nullptr;
}

zvcore::UTF16String PathOf(const WaveDocument& document)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    return specifier ? specifier->GetPath() : zvcore::UTF16String();
}

/// The new file's folder exists; false when it cannot be made.
bool MakeFolderOf(const zvcore::UTF16String& path)
{
    try {
        const zvcore::filesupport::Dir folder = zvcore::filesupport::File(path).Parent();
        if (!folder.Exists())
            folder.Create();
        return true;
    } catch (const zvcore::filesupport::dir_exception&) {
        return false;
    }
}

void DeleteFileOf(const zvcore::UTF16String& path)
{
    if (path.empty())
        return;
    try {
        const zvcore::filesupport::File file(path);
        if (file.Exists())
            file.Delete();
    } catch (const zvcore::filesupport::file_exception&) {
        static const zvcore::debug::TraceChannel channel("HvLog.Plug-in", 2);
        channel("OMF export: " + zvcore::UTF16to8(path) + " could not be deleted");
    }
}

/// Every channel of the sequence, as the selection writes name them.
DocumentUtils::ChannelMap AllChannelsOf(const hbe::AudioSourceSequence& sequence)
{
    return sequence.GetAudioSourceChannelGroup(std::vector<bool>(size_t(std::max(sequence.GetChannelCount(), 0)), true));
}

/// Writes the new document's audio, as it stands when the write starts, to its file.
ExportToOMFHelper::OperationPtr WriteAsItIs(const ExportToOMFHelper::DocumentPtr& document)
{
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document ? SequenceOf(*document) : nullptr;
    if (!sequence)
        return nullptr;
    return DocumentUtils::CreateConformNewWaveDocumentForSelectionOperation(document, AllChannelsOf(*sequence), 0,
                                                                           sequence->GetDuration(), false);
}

} // namespace

// --- creators

ExportToOMFHelper::DocumentPtr ExportToOMFHelper::CreateNewSelectionDoc(const DocumentPtr& source,
                                                                        ClipChannelMap channelMap, int64_t start,
                                                                        int64_t length, bool looped, bool lastPass)
{
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sourceSequence = source ? SequenceOf(*source) : nullptr;
    if (!sourceSequence || !mMultitrackDocument)
        return nullptr;
    hbe::AudioFormat format = FormatOf(*source);
    // The clip's channels, in its channel order; a map naming channels the file lacks is refused.
    std::vector<int> channels;
    if (!channelMap.empty()) {
        const zvmediatypes::AudioChannelLayout& sourceLayout = format.GetChannelLayout();
        zvmediatypes::AudioChannelLayout layout;
        for (const auto& [clipChannel, fileChannel] : channelMap) {
            if (fileChannel >= sourceLayout.size())
                return nullptr;
            layout.push_back(sourceLayout[fileChannel]);
            channels.push_back(int(fileChannel));
        }
        format.SetChannelLayout(layout);
    }
    const bool temporary = !(mSeparateFiles && ContainerMatches(source) && format.GetSampleType() == mTargetSampleType &&
                             !mRateConversion && channelMap.size() <= 1);
    const zvcore::UTF16String path = GetNewFilePath(source, temporary);
    if (path.empty() || !MakeFolderOf(path))
        return nullptr;
    const DocumentPtr document =
        mMultitrackDocument->CreateConformedDocumentForSelection(source, mExportFolder, format, path, false, true);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document ? SequenceOf(*document) : nullptr;
    if (!sequence)
        return nullptr;
    document->GetAsset()->GetAssetSpecifier()->SetPlioxHandlerID(mOutputHandler);

    boost::intrusive_ptr<hbe::AudioSourceSequence> restricted = sourceSequence;
    if (!channels.empty())
        restricted = hbe::AudioSourceSequence::CreateByCopy(
            sourceSequence, sourceSequence->GetAudioSourceChannelGroup(channels), true);
    int64_t fillStart = 0;
    if (looped) {
        // The whole source goes in; the write fills the range by repeating it.
        if (!restricted || !sequence->Copy(restricted, u"", true, false))
            return nullptr;
        fillStart = start;
    } else {
        const int64_t from = std::clamp<int64_t>(start, 0, restricted ? restricted->GetDuration() : 0);
        const int64_t to = std::clamp<int64_t>(length > INT64_MAX - from ? INT64_MAX : from + length, from,
                                              restricted ? restricted->GetDuration() : 0);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> range =
            restricted ? hbe::AudioSourceSequence::CreateByCopy(restricted, from, to) : nullptr;
        if (!range || !sequence->Copy(range, u"", true, false))
            return nullptr;
        // A range past the file's end (the stretched length of a clip) holds what the file has.
        length = to - from;
    }
    // A range of a session file that only the last stage converts needs no file between: the
    // conversion reads the range from the session file and writes its final file at once. A loop
    // is filled in by the write, so its file is made.
    if (temporary && lastPass && !looped && HoldsItsFileAudio(source)) {
        if (const boost::intrusive_ptr<Metadata> metadata = document->GetAsset()->GetMetadata()) {
            // What the write would have kept of the metadata: the range, and the markers in it.
            if (const boost::intrusive_ptr<MetadataEditor> editor = metadata->GetEditor())
                if (const auto crop = editor->CreateCropAction(0, length, sequence->GetDuration(), sequence->GetSampleRate()))
                    crop->Redo();
            metadata->UpdateXMPFromMarkers(sequence->GetSampleRate());
        }
        ReadOrder order;
        if (const auto id = mDocumentIds.find(source); id != mDocumentIds.end())
            order.file = id->second;
        order.start = start;
        order.channel = channels.empty() ? 0 : uint32_t(channels.front());
        AddDeferredDocument(document, order);
        return document;
    }
    const OperationPtr fill = DocumentUtils::CreateConformNewWaveDocumentForSelectionOperation(
        document, AllChannelsOf(*sequence), fillStart, length, looped);
    if (!fill)
        return nullptr;
    AddCreatedDocument(document, fill, temporary);
    return document;
}

ExportToOMFHelper::DocumentPtr ExportToOMFHelper::CreateNewChannelsDoc(const DocumentPtr& source, uint32_t channelCount)
{
    if (!source || !mMultitrackDocument)
        return nullptr;
    hbe::AudioFormat format = FormatOf(*source);
    switch (channelCount) {
    case 1: format.SetChannelLayout(zvmediatypes::CreateMonoChannelLayout()); break;
    case 2: format.SetChannelLayout(zvmediatypes::CreateStereoChannelLayout()); break;
    case 6: format.SetChannelLayout(zvmediatypes::CreateBroadcast51ChannelLayout()); break;
    default: return nullptr;
    }
    const bool temporary = !(mSeparateFiles && ContainerMatches(source) &&
                             FormatOf(*source).GetSampleType() == mTargetSampleType && !mRateConversion &&
                             channelCount == 1);
    const zvcore::UTF16String path = GetNewFilePath(source, temporary);
    if (path.empty() || !MakeFolderOf(path))
        return nullptr;
    const DocumentPtr document =
        mMultitrackDocument->CreateConformedDocument(source, mExportFolder, format, path, false, false, mAiff, true);
    if (!document || !document->GetAsset())
        return nullptr;
    document->GetAsset()->GetAssetSpecifier()->SetPlioxHandlerID(mOutputHandler);
    // Only the channels change here: the clips' positions stay at the session's rate until the
    // last stage moves the record and its files together.
    hbe::ConvertSampleTypeParameters parameters = mSampleTypeParameters;
    parameters.targetChannelLayout = format.GetChannelLayout();
    parameters.targetSampleRate = FormatOf(*source).GetSampleRate();
    const OperationPtr fill = DocumentUtils::CreateConformNewWaveDocumentOperation(document, parameters, mOutputHandler);
    if (!fill)
        return nullptr;
    AddCreatedDocument(document, fill, temporary);
    return document;
}

ExportToOMFHelper::DocumentPtr ExportToOMFHelper::CreateNewStretchedDoc(const DocumentPtr& source,
                                                                        const hbe::StretchParameters& parameters)
{
    if (!source || !mMultitrackDocument)
        return nullptr;
    const zvcore::UTF16String path = GetNewFilePath(source, !mSeparateFiles);
    if (path.empty() || !MakeFolderOf(path))
        return nullptr;
    const DocumentPtr document =
        mMultitrackDocument->CreateConformedDocument(source, mExportFolder, FormatOf(*source), path, false, false, true, true);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document ? SequenceOf(*document) : nullptr;
    if (!sequence)
        return nullptr;
    document->GetAsset()->GetAssetSpecifier()->SetPlioxHandlerID(mOutputHandler);
    const OperationPtr render = CreateStretchRenderOperation(sequence, parameters, 0, document->GetDuration());
    if (!render)
        return nullptr;
    // The render, then the write of what it rendered: the render's end puts the write in the
    // empty place.
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> fill(
        new hbe::MultiAsyncOperation(render->GetProgressDescription(), render->GetGeneralDescription(), {render, nullptr}));
    hbe::AsyncOperation* const group = fill.get();
    render->ConnectToProcessingFinishedSignal(
        [document, group](OperationPtr finished) {
            OnCreateStretchedDocumentRenderOperationComplete(finished, document, group);
        },
        50);
    AddCreatedDocument(document, fill);
    return document;
}

ExportToOMFHelper::DocumentPtr ExportToOMFHelper::CreateNewSampleRateDoc(const DocumentPtr& source, uint32_t sampleRate)
{
    if (!source || !mMultitrackDocument)
        return nullptr;
    hbe::AudioFormat format = FormatOf(*source);
    format.SetSampleRate(int(sampleRate));
    const zvcore::UTF16String path = GetNewFilePath(source, !mSeparateFiles);
    if (path.empty() || !MakeFolderOf(path))
        return nullptr;
    const DocumentPtr document =
        mMultitrackDocument->CreateConformedDocument(source, mExportFolder, format, path, false, false, true, true);
    if (!document || !document->GetAsset())
        return nullptr;
    document->GetAsset()->GetAssetSpecifier()->SetPlioxHandlerID(mOutputHandler);
    // The layout stays the file's: after the mono split every clip plays its file's channels.
    hbe::ConvertSampleTypeParameters parameters = mSampleTypeParameters;
    parameters.targetChannelLayout = format.GetChannelLayout();
    const OperationPtr fill = DocumentUtils::CreateConformNewWaveDocumentOperation(document, parameters, mOutputHandler);
    if (!fill)
        return nullptr;
    AddCreatedDocument(document, fill);
    return document;
}

void ExportToOMFHelper::UseGroupCommit(hbe::AsyncOperation& fill)
{
    hbe::ExportAudioOperation* const write = hbe::FindExportAudioOperation(&fill);
    if (!write)
        return;
    if (!mGroupCommit)
        mGroupCommit = std::make_shared<zvcore::filesupport::GroupCommit>(
            2 * size_t(std::max(1u, hbe::AsyncQueueManager::GetCurrentThreadCount())));
    write->SetGroupCommit(mGroupCommit);
}

void ExportToOMFHelper::AddCreatedDocument(const DocumentPtr& document, const OperationPtr& fill, bool interim)
{
    // The files are made several at once: they are made durable together, a group at a time, as
    // a batch's are, each write still ending only once its file is on the disk. An interim file
    // is read by the next stage and deleted: it needs no flush, unless it turns out final.
    if (interim) {
        if (hbe::ExportAudioOperation* write = hbe::FindExportAudioOperation(fill.get())) {
            write->SetDurable(false);
            mInterimFiles.insert(PathOf(*document));
        }
    } else {
        UseGroupCommit(*fill);
    }
    mUsedFileNames.insert(document->GetAsset()->GetDisplayName(true));
    AddPendingConversion(document, fill);
    mCreatedDocuments.insert(document);
    mMadeDocuments.push_back(document);
}

void ExportToOMFHelper::AddPendingConversion(const DocumentPtr& document, const OperationPtr& fill)
{
    mPendingConversions.emplace_back(document, fill);
}

void ExportToOMFHelper::AddDeferredDocument(const DocumentPtr& document, const ReadOrder& order)
{
    mUsedFileNames.insert(document->GetAsset()->GetDisplayName(true));
    mDeferredDocuments.insert(document);
    mReadOrders[document] = order;
    mCreatedDocuments.insert(document);
    mMadeDocuments.push_back(document);
}

ExportToOMFHelper::OperationPtr ExportToOMFHelper::CreateDeferredWrite(const DocumentPtr& document)
{
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document ? SequenceOf(*document) : nullptr;
    if (!sequence)
        return nullptr;
    const OperationPtr fill = WriteAsItIs(document);
    // A final file: durable, with the others.
    if (fill)
        UseGroupCommit(*fill);
    return fill;
}

bool ExportToOMFHelper::HoldsItsFileAudio(const DocumentPtr& source) const
{
    // Audio read in place from the document's own file is what a file of its sample type holds;
    // any other (a conversion's, a stretch's, a decoder's, an edit's) may round in one.
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = source ? SequenceOf(*source) : nullptr;
    return sequence && !mCreatedDocuments.count(source) && !source->IsDirty(Document::kDirtyState_Audio) &&
           sequence->ReadsInPlaceFrom(PathOf(*source));
}

void ExportToOMFHelper::OnCreateStretchedDocumentRenderOperationComplete(const OperationPtr& operation,
                                                                         const DocumentPtr& document,
                                                                         hbe::AsyncOperation* group)
{
    const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(operation.get());
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document ? SequenceOf(*document) : nullptr;
    if (!render || !sequence || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed ||
        render->GetFinalLength() <= 0)
        return;
    hbe::AudioSelection audio;
    render->GetAudioData(audio);
    sequence->AddAudio(audio, true);
    // Without its write the stretch would stay in memory only; a group that ends here is failed
    // by the stage, as any unwritten file.
    if (auto* chain = dynamic_cast<hbe::MultiAsyncOperation*>(group))
        chain->ReplaceSpecificOperation(1, WriteAsItIs(document));
}

// --- names and places

zvcore::UTF16String ExportToOMFHelper::GetTemporaryFolder() const
{
    zvcore::UTF16String folder;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsMediaTempDirs, kPref_MediaTempDirs_PrimaryTempPathWin, folder,
                                        kSettingsFile);
    return folder;
}

zvcore::UTF16String ExportToOMFHelper::GetNewFilePath(const DocumentPtr& source, bool temporary) const
{
    zvcore::UTF16String folder = mExportFolder;
    if (temporary) {
        const zvcore::UTF16String setting = GetTemporaryFolder();
        if (!setting.empty())
            folder = setting;
    }
    const boost::intrusive_ptr<Asset> asset = source ? source->GetAsset() : nullptr;
    const zvcore::filesupport::Dir dir(folder);
    if (!asset || dir.IsEmpty())
        return {};
    const zvcore::UTF16String extension = mAiff ? u".aif" : u".wav";
    const zvcore::UTF16String base = GetOMFCompatibleFileName(asset->GetDisplayName(false));
    // The unnumbered name is never taken: a clip's own file keeps it.
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const zvcore::UTF16String name = base + zvcore::UTF8to16(std::to_string(n)) + extension;
        if (mUsedFileNames.count(name))
            continue;
        const zvcore::filesupport::File candidate(dir, name, false);
        if (!candidate.Exists())
            return candidate.FullPath();
    }
    return {};
}

zvcore::UTF16String ExportToOMFHelper::GetOMFCompatibleFileName(const zvcore::UTF16String& name)
{
    std::string kept;
    for (const char c : zvcore::UTF16to8(name)) {
        if (kept.size() == kMaxCompatibleNameLength)
            break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            kept += c;
    }
    return zvcore::UTF8to16(kept);
}

bool ExportToOMFHelper::ContainerMatches(const DocumentPtr& document) const
{
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier)
        return false;
    const int native = mAiff ? hbe::PlioxHost::kNativePlugin_Aiff : hbe::PlioxHost::kNativePlugin_Wave;
    return specifier->GetPlioxHandlerID().handlerID == hbe::PlioxHost::GetNativeHandlerID(native);
}

// --- the books

uint32_t ExportToOMFHelper::FindNewFileID(uint32_t fileId, const VersionMap& versions) const
{
    const auto version = versions.find(fileId);
    if (version == versions.end())
        return 0xFFFFFFFF;
    const auto id = mDocumentIds.find(version->second);
    return id == mDocumentIds.end() ? 0xFFFFFFFF : id->second;
}

void ExportToOMFHelper::IncNewFileRefCount(uint32_t fileId) { ++mNewFileReferences[fileId]; }

void ExportToOMFHelper::DecNewFileRefCount(uint32_t fileId)
{
    const auto found = mNewFileReferences.find(fileId);
    if (found != mNewFileReferences.end() && found->second > 0)
        --found->second;
}

void ExportToOMFHelper::RemoveUnusedFiles()
{
    std::vector<DocumentPtr> unused;
    for (const DocumentPtr& document : mCreatedDocuments) {
        const auto id = mDocumentIds.find(document);
        if (id != mDocumentIds.end()) {
            const auto count = mNewFileReferences.find(id->second);
            if (count == mNewFileReferences.end() || count->second > 0)
                continue;
        }
        unused.push_back(document);
    }
    for (const DocumentPtr& document : unused) {
        mCreatedDocuments.erase(document);
        DeleteFileOf(PathOf(*document));
    }
}

void ExportToOMFHelper::CancelAndRemoveFiles()
{
    // What waits for a stage never starts; what ran is deleted.
    mPendingConversions.clear();
    mDeferredDocuments.clear();
    mReadOrders.clear();
    for (const DocumentPtr& document : mCreatedDocuments)
        DeleteFileOf(PathOf(*document));
    mCreatedDocuments.clear();
    mFinalDocuments.clear();
    if (mExportOperation)
        hbe::AsyncQueueManager::Cancel(mExportOperation);
    if (mOutcome == Outcome::kRunning || mOutcome == Outcome::kNotStarted)
        mOutcome = Outcome::kCancelled;
    Finish();
}

void ExportToOMFHelper::Fail(const zvcore::UTF16String& why)
{
    static const zvcore::debug::TraceChannel channel("HvLog.Plug-in", 1);
    channel("OMF export failed: " + zvcore::UTF16to8(why));
    if (mErrorText.empty())
        mErrorText = why;
    mOutcome = Outcome::kFailed;
    CancelAndRemoveFiles();
}

void ExportToOMFHelper::Finish()
{
    RestorePeakFilePreference();
    // The documents made on the way hold their histories; closing them ends those cycles.
    for (const DocumentPtr& document : mMadeDocuments)
        document->SetDocumentReadyForClose();
    mMadeDocuments.clear();
    mPendingConversions.clear();
    mDeferredDocuments.clear();
    mReadOrders.clear();
    mFileDocuments.clear();
    mMonoVersions.clear();
    mStereoVersions.clear();
    mSurroundVersions.clear();
    mDocumentIds.clear();
    // The export operation's end is bound to this helper: letting go of it ends that cycle.
    mExportOperation.reset();
}

void ExportToOMFHelper::RestorePeakFilePreference()
{
    if (!mPeakFilePreferenceChanged)
        return;
    mPeakFilePreferenceChanged = false;
    ApplicationSettings::Get().SetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, mSavedPeakFilePreference,
                                        this, kSettingsFile);
}

} // namespace app
