// Open-append: whole files added to the end of the document. Every file is read (and, when its
// format is not the document's or its float variant, converted) in the background as one job of
// the asset; when all are read the pieces are pasted one after another at the end, each with a cue
// marker naming it, as one undo step.

#include <utility>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/XmpReplaceAction.h"
#include "Preferences/CSTPrefHelper.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConformOperation.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MediaReader.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// Adds queued files to the end of the document through one background job and one undo step.
// AddMediaReaderForOpenAppend fills a list of files, and BeginOpenAppend turns that list into
// reading operations, with a conversion behind those whose format does not fit. As a reading ends,
// its slot stores the audio, name and metadata as a piece in the document's Impl. When the whole
// job ends, OnOpenAppendFinished takes the pieces, builds a paste action for each usable one and
// runs them together. Files must be queued before BeginOpenAppend, which empties the list.
constexpr int kOpenAppendGroup = 50;

using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

// The library offers just an ordering of formats, so equality is derived from it: two formats are
// the same when neither sorts before the other.
bool SameFormat(const hbe::AudioFormat& a, const hbe::AudioFormat& b)
{
    const hbe::AudioFormatSimpleCompare before;
    return !before(a, b) && !before(b, a);
}

// Cancelled counts as ended, which lets audio read up to the cancel be kept. A failed operation
// does not, and a null one is treated as failed.
bool Ended(const OperationPtr& operation)
{
    const int status = operation ? operation->GetOperationStatus() : hbe::kAsyncOperationStatus_Failed;
    return status == hbe::kAsyncOperationStatus_Completed || status == hbe::kAsyncOperationStatus_Cancelled;
}

zvcore::UTF16String ProgressText() { return GetLocString("$$$/HvApplication/WaveDocument/OpenAppend/Progress=Appending Files..."); }
zvcore::UTF16String DescriptionText() { return GetLocString("$$$/HvApplication/WaveDocument/OpenAppend/Description=Append Files"); }

/// Hands the conform's audio to the conversion that follows it, before the conversion starts.
void HandOver(const OperationPtr& finished, const boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation>& conversion)
{
    auto* conform = dynamic_cast<hbe::ConformOperation*>(finished.get());
    // The source can be set just while the conversion has not started. A failed conform hands
    // nothing over, while a cancelled one passes on the part it has read.
    if (!conform || !conversion || conversion->GetOperationStatus() != hbe::kAsyncOperationStatus_NotStarted ||
        !Ended(finished))
        return;
    hbe::AudioSelection audio;
    conform->GetAudioData(audio);
    // Without audio the conversion is given a null source rather than an empty sequence.
    conversion->SetAudioSourceSequence(
        audio.empty() ? nullptr : hbe::AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_32BitFloat));
}

/// One file's reading inside the append's job. A reading that fails ends this as done, so that the
/// job goes on with the next file instead of ending with the error; the failed reading gives no
/// piece. Cancelling reaches the reading.
class OneFileReading : public hbe::AsyncOperation {
public:
    // The reading must not be null, since the methods below use it without a test.
    explicit OneFileReading(OperationPtr reading)
        : AsyncOperation(ProgressText(), DescriptionText()), reading_(std::move(reading))
    {
    }

    float GetProgress() const override { return reading_->GetProgress(); }
    void Cancel() override
    {
        // This operation is marked as cancelled before the reading is told, so both end as
        // cancelled and the job around them can see it.
        AsyncOperation::Cancel();
        reading_->Cancel();
    }
    void EmergencyAbort() override
    {
        reading_->EmergencyAbort();
        AsyncOperation::EmergencyAbort();
    }

protected:
    void Process() override
    {
        // The reading's own finished slots collect the piece, so nothing is fetched from it here.
        // Its status is looked at just for a cancel, which is passed on; a failure is left
        // unreported so that the next file gets its turn.
        reading_->ProcessStart(true);
        if (reading_->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled)
            RequestCancel();
    }

private:
    const OperationPtr reading_;
};

} // namespace

// Puts a file in the queue without reading it; the work starts in BeginOpenAppend. The result is
// true for any reader, so a bad one shows up later as a file without a piece.
bool WaveDocument::AddMediaReaderForOpenAppend(boost::intrusive_ptr<hbe::MediaReader> reader,
                                               boost::intrusive_ptr<Metadata> metadata, zvcore::UTF16String name)
{
    impl_->openAppendFiles.push_back(
        boost::shared_ptr<OpenAppendFileData>(new OpenAppendFileData{std::move(reader), std::move(metadata), std::move(name)}));
    return true;
}

// Builds one operation per queued file, in queue order, and starts them as a single job. The
// document's format is read once at the start, so all files are measured against the same target.
void WaveDocument::BeginOpenAppend()
{
    Impl& d = *impl_;
    hbe::AudioFormat format;
    GetAudioFormat(format);
    // The float variant differs from the document's format in sample type alone. Files already in
    // it are taken as they are, and it is also the target of the conversions.
    hbe::AudioFormat floatFormat = format;
    floatFormat.SetSampleType(pliox::kAudioSampleType_32BitFloat);

    std::vector<OperationPtr> operations;
    for (const boost::shared_ptr<OpenAppendFileData>& file : d.openAppendFiles) {
        const boost::intrusive_ptr<hbe::ConformOperation> conform(new hbe::ConformOperation(u"", u"", file->reader));
        const hbe::AudioFormat fileFormat = file->reader ? file->reader->GetAudioFormat() : hbe::AudioFormat();
        // The slots capture these copies rather than the queue entry, because the queue is cleared
        // before the job ends.
        const boost::intrusive_ptr<Metadata> metadata = file->metadata;
        const zvcore::UTF16String name = file->name;
        // Slots connected straight to the operations go through the document's token: a document
        // closed before they end is never reached.
        if (SameFormat(fileFormat, format) || SameFormat(fileFormat, floatFormat)) {
            conform->ConnectToProcessingFinishedSignal(GuardedByDocument([this, metadata, name](OperationPtr finished) {
                                                           OnOpenAppendConformFinished(std::move(finished), metadata, name);
                                                       }),
                                                       kOpenAppendGroup);
            operations.push_back(new OneFileReading(conform));
            continue;
        }
        const boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> conversion(
            new hbe::ConvertSampleTypeRenderOperation(u"", u"", u"", nullptr,
                                                      CSTPrefHelper::GetDefaultParams(fileFormat, floatFormat), false,
                                                      nullptr));
        // The conversion is held by the conform's slot, never the other way round.
        conform->ConnectToProcessingFinishedSignal(
            [conversion](OperationPtr finished) { HandOver(finished, conversion); }, kOpenAppendGroup);
        // The conversion changes the audio but not the markers, so they are rescaled here: a
        // marker at 44100 in a 44100 Hz file moves to 48000 for a 48000 Hz document. This has to
        // happen before OnOpenAppendFinished reads them from the metadata.
        if (fileFormat.GetSampleRate() != format.GetSampleRate() && metadata)
            if (const boost::intrusive_ptr<hbe::MarkerContainer> markers = metadata->GetMarkerContainer())
                for (const boost::intrusive_ptr<hbe::Marker>& marker : markers->GetAllMarkers()) {
                    const int64_t length = hbe::UpdateValueFromSampleRateChange(
                        marker->GetLength(), fileFormat.GetSampleRate(), format.GetSampleRate());
                    const int64_t start = hbe::UpdateValueFromSampleRateChange(
                        marker->GetStart(), fileFormat.GetSampleRate(), format.GetSampleRate());
                    marker->SetStartAndLength(start, length, false);
                }
        conversion->ConnectToProcessingFinishedSignal(GuardedByDocument([this, metadata, name](OperationPtr finished) {
                                                          OnOpenAppendSampleTypeConvertFinished(std::move(finished),
                                                                                                metadata, name);
                                                      }),
                                                      kOpenAppendGroup);
        const boost::intrusive_ptr<hbe::MultiAsyncOperation> pair(
            new hbe::MultiAsyncOperation(ProgressText(), DescriptionText(), {conform, conversion}));
        pair->UseOwnDescription(true);
        // The wrapper goes around the pair and not around each half, so a failed read ends this
        // file's conversion too while the other files go on.
        operations.push_back(new OneFileReading(pair));
    }
    d.openAppendFiles.clear();

    const boost::intrusive_ptr<hbe::MultiAsyncOperation> all(
        new hbe::MultiAsyncOperation(ProgressText(), DescriptionText(), operations));
    all->UseOwnDescription(true);
    StartAsyncOperation(all, [this](OperationPtr finished) { OnOpenAppendFinished(std::move(finished)); },
                        kOpenAppendGroup);
}

// Both finish handlers end here, so converted and unconverted files give the same kind of piece.
// Pieces wait in the Impl until the whole job has ended.
void WaveDocument::CollectOpenAppendPiece(const hbe::AudioSelection& audio, int status,
                                          boost::intrusive_ptr<Metadata> metadata, const zvcore::UTF16String& name)
{
    boost::shared_ptr<OpenAppendAudioData> piece(new OpenAppendAudioData);
    piece->audio = audio;
    piece->name = name;
    // The name later becomes the cue marker's text, so a file cut short by a cancel is marked in
    // the document: "kick" becomes "kick (Partial)" in the default wording.
    if (status == hbe::kAsyncOperationStatus_Cancelled)
        piece->name += GetLocString("$$$/hvi/WaveDocument/OpenAppendCanceled= (Partial)");
    piece->metadata = std::move(metadata);
    impl_->openAppendPieces.push_back(std::move(piece));
}

// Collects a file that needed no conversion, straight from the conform. A failed read returns
// early and so leaves no piece behind.
void WaveDocument::OnOpenAppendConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                               boost::intrusive_ptr<Metadata> metadata, zvcore::UTF16String name)
{
    auto* conform = dynamic_cast<hbe::ConformOperation*>(operation.get());
    if (!conform || !Ended(operation))
        return;
    hbe::AudioSelection audio;
    conform->GetAudioData(audio);
    CollectOpenAppendPiece(audio, operation->GetOperationStatus(), std::move(metadata), name);
}

// Counterpart for converted files: the audio comes from the conversion, while the metadata is
// still the file's own, with markers already rescaled.
void WaveDocument::OnOpenAppendSampleTypeConvertFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                         boost::intrusive_ptr<Metadata> metadata,
                                                         zvcore::UTF16String name)
{
    auto* conversion = dynamic_cast<hbe::ConvertSampleTypeRenderOperation*>(operation.get());
    if (!conversion || !Ended(operation))
        return;
    hbe::AudioSelection audio;
    conversion->GetAudioData(audio);
    CollectOpenAppendPiece(audio, operation->GetOperationStatus(), std::move(metadata), name);
}

// Builds the paste actions first and runs them at the end, so the document does not change while
// positions are being worked out. A cancelled job still appends the pieces gathered so far.
void WaveDocument::OnOpenAppendFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    // Taken now: whatever happens below, the pieces of this append are gone afterwards.
    const std::vector<boost::shared_ptr<OpenAppendAudioData>> pieces = std::move(d.openAppendPieces);
    d.openAppendPieces.clear();
    if (!Ended(operation))
        return;

    const zvcore::UTF16String actionName = GetLocString("$$$/hvi/WaveDocument/OpenAppendAction=Open Append");
    const boost::intrusive_ptr<Metadata> documentMetadata = d.waveAsset ? d.waveAsset->GetMetadata() : nullptr;
    std::vector<boost::intrusive_ptr<zvundo::Action>> actions;
    // Counts the samples placed so far. As no action has run yet, GetDuration() stays at the old
    // end: with a document of 1000 samples and pieces of 300 and 200, they go to 1000 and 1300,
    // and the offset ends at 500.
    int64_t offset = 0;
    for (const boost::shared_ptr<OpenAppendAudioData>& piece : pieces) {
        const int64_t length = hbe::GetSelectionLength(piece->audio);
        // Skipped before the new-document flag is looked at, so an empty first file does not use
        // it up; the first piece with audio gets that role.
        if (length <= 0)
            continue;
        hbe::MarkerList markers;
        hbe::PlayListItemList items;
        const boost::intrusive_ptr<hbe::MarkerContainer> container =
            piece->metadata ? piece->metadata->GetMarkerContainer() : nullptr;
        // Applies to one piece at most, as the flag is cleared even if that piece has no metadata.
        // This piece also brings its play list items; the later ones bring markers alone.
        if (d.newForOpenAppend) {
            if (piece->metadata) {
                // A document made for the append takes the first file's packet, outside the history.
                std::string packet;
                if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = piece->metadata->GetXmpMetadata())
                    xmp->GetPayload(packet);
                if (documentMetadata) {
                    const boost::intrusive_ptr<XmpReplaceAction> replace(new XmpReplaceAction(documentMetadata, packet, u""));
                    replace->Redo();
                }
                if (container)
                    markers = container->GetAllMarkers();
                const hbe::PlayList& playList = piece->metadata->GetPlayList();
                items.assign(playList.GetItemsBegin(), playList.GetItemsEnd());
            }
            d.newForOpenAppend = false;
        } else if (container) {
            markers = container->GetAllMarkers();
        }
        // The cue starts at 0 and spans the piece, as its position is relative to the piece; the
        // place in the document goes to CreatePasteAction separately.
        markers.push_back(new hbe::Marker(hbe::kMarkerType_Cue, piece->name, 0, length, u""));
        if (const boost::intrusive_ptr<zvundo::Action> action =
                CreatePasteAction(GetDuration() + offset, 0, piece->audio, markers, items, actionName)) {
            actions.push_back(action);
            // Advances just when an action was made, so a piece that could not be pasted leaves no
            // gap before the next one.
            offset += length;
        }
    }
    if (actions.empty())
        return;
    boost::intrusive_ptr<zvundo::Action> step = actions.front();
    // A single action is used as it is. Several are grouped under the text and type of the first,
    // so one undo removes all the appended files.
    if (actions.size() > 1) {
        const boost::intrusive_ptr<zvundo::MultiAction> group(new zvundo::MultiAction(actions.front()->GetActionString()));
        group->SetActionType(actions.front()->GetActionType());
        for (const boost::intrusive_ptr<zvundo::Action>& action : actions)
            group->AddAction(action);
        step = group;
    }
    // GetDuration() is read before the action runs and so still gives the old end; together with
    // the offset it covers exactly the appended stretch.
    ExecuteAction(step, GetDuration(), offset, kCTISync_Always, -1, -1);
}

} // namespace app
