/*
 * Ties a choice of channel indexes to a waveform document or an audio file, and derives from it a
 * format narrowed to those channels and a display name. Constructors and AddChannelIndex settle
 * the channel list first, then the layout, then the name, because the later steps read the earlier
 * results. The full format keeps the source's own layout: indexes are checked against it and
 * labels are read from it. A group made from a file finds its document on demand, and GetFile
 * refreshes the file from the document.
 */
#include "Wave/AudioChannelGroup.h"

#include <algorithm>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Wave/WaveDocument.h"
#include "hbe/XmpMetadata.h"
#include "hbe/iXMLTrack.h"
#include "zvcore/config/Localizer.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/utility/Guid.h"
#include "zvmediatypes/AudioChannelLabels.h"

namespace app {

namespace {

const zvcore::debug::TraceChannel kTrace("app::AudioChannelGroup", 1);

zvcore::UTF16String Decimal(uint64_t value) { return zvcore::AsciiToUTF16(std::to_string(value)); }

/// The title the document's iXML track list gives the channel at `index`; empty without one.
zvcore::UTF16String IXMLTitle(uint64_t index, const boost::intrusive_ptr<Document>& document)
{
    // A missing asset, metadata or XMP block counts as having no title, so the caller falls back
    // to the channel label.
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    const boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    std::vector<hbe::iXMLTrack> tracks;
    if (!xmp || !xmp->GetiXMLTrackList(tracks))
        return {};
    for (const hbe::iXMLTrack& track : tracks) {
        // The interleave index is matched as zero-based. Negative values are ruled out before the
        // cast, which would turn -1 into the largest uint64_t. A matching track ends the search
        // even when both its name and its function are empty.
        if (track.interleaveIndex >= 0 && uint64_t(track.interleaveIndex) == index)
            return track.name.empty() ? track.function : track.name;
    }
    return {};
}

} // namespace

namespace utils {

// An iXML title wins over the label. An unknown label has no abbreviation to show, so the
// one-based number replaces it: index 2, unknown and abbreviated, gives "3", and "3: 3" when
// indexed as well, with the default patterns.
zvcore::UTF16String CreateAudioChannelTitle(uint64_t index, zvmediatypes::AudioChannelLabel label, bool indexed,
                                            bool abbreviated, bool useIXML, boost::intrusive_ptr<Document> document)
{
    zvcore::UTF16String title;
    if (useIXML && document)
        title = IXMLTitle(index, document);
    if (title.empty()) {
        if (!abbreviated)
            title = zvmediatypes::AudioChannelLabelDescription(label, false);
        else if (label != zvmediatypes::kAudioChannel_Unknown)
            title = zvmediatypes::AudioChannelLabelAbbreviations(label);
        else
            title = Decimal(index + 1);
    }
    if (indexed)
        return zvcore::Vernil("$$$/app/AudioChannels/IndexedAudioChannelTitle=@0: @1", Decimal(index + 1), title);
    return zvcore::Vernil("$$$/app/AudioChannels/AudioChannelTitle=@0", title);
}

} // namespace utils

AudioChannelGroup::AudioChannelGroup(WaveDocumentPtr document, const ChannelList& channels)
    : document_(std::move(document))
{
    // A null document leaves the group without channels and without a display name.
    if (!document_)
        return;
    document_->GetAudioFormat(fullFormat_);
    format_ = fullFormat_;
    // Needs fullFormat_ filled in, since indexes beyond its channel count are dropped here.
    SetChannels(channels);
    UpdateLayout();
    UpdateDisplayName();
}

AudioChannelGroup::AudioChannelGroup(WaveDocumentPtr document, bool allChannels) : document_(std::move(document))
{
    if (!document_)
        return;
    document_->GetAudioFormat(fullFormat_);
    format_ = fullFormat_;
    if (allChannels) {
        for (int c = 0; c < fullFormat_.GetChannelCount(); ++c)
            channels_.push_back(uint64_t(c));
    } else {
        // With no channels chosen the layout must be empty too; the format's other properties stay
        // those of the document. In the other branch the copied layout already fits.
        format_.SetChannelLayout({});
    }
    UpdateDisplayName();
}

AudioChannelGroup::AudioChannelGroup(const zvcore::filesupport::File& file, const hbe::AudioFormat& format,
                                     const ChannelList& channels)
    : file_(file), format_(format), fullFormat_(format)
{
    SetChannels(channels);
    UpdateLayout();
    UpdateDisplayName();
}

AudioChannelGroup::AudioChannelGroup(const AudioChannelGroup& other)
    : zvcore::utility::RefCountedObject(other), document_(other.document_), file_(other.file_),
      channels_(other.channels_), format_(other.format_), fullFormat_(other.fullFormat_),
      displayName_(other.displayName_)
{
}

AudioChannelGroup::~AudioChannelGroup() = default;

AudioChannelGroup::WaveDocumentPtr AudioChannelGroup::GetDocument() const
{
    // A null result is not remembered, so a file whose document is opened later is still found by
    // the next call. A document that is not a waveform counts as not found.
    if (!document_) {
        const boost::intrusive_ptr<Document> found = DocumentManager::Get().FindDocument(file_.FullPath());
        document_ = WaveDocumentPtr(dynamic_cast<WaveDocument*>(found.get()));
    }
    return document_;
}

zvcore::filesupport::File AudioChannelGroup::GetFile() const
{
    // The path is read from the asset again on each call while a document is held; without a
    // specifier the last known file is returned.
    if (document_) {
        const boost::intrusive_ptr<Asset> asset = document_->GetAsset();
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        if (specifier)
            file_ = zvcore::filesupport::File(specifier->GetPath());
    }
    return file_;
}

zvcore::UTF16String AudioChannelGroup::GetID() const
{
    // Looks at document_ as it stands, without searching: a group made from a file goes by its
    // path until GetDocument has found the document.
    return document_ ? document_->GetUniqueDocID().AsString() : file_.FullPath();
}

void AudioChannelGroup::AddChannelIndex(uint64_t index)
{
    if (std::find(channels_.begin(), channels_.end(), index) != channels_.end())
        return;
    if (index >= uint64_t(fullFormat_.GetChannelCount())) {
        kTrace("channel " + std::to_string(index) + " is not in the format: left out");
        return;
    }
    channels_.push_back(index);
    UpdateLayout();
    UpdateDisplayName();
}

boost::intrusive_ptr<AudioChannelGroup> AudioChannelGroup::Clone(const ChannelList& channels) const
{
    // Passes on the full format, not the narrowed one, so the clone can take channels this group
    // lacks.
    if (const WaveDocumentPtr document = GetDocument())
        return new AudioChannelGroup(document, channels);
    return new AudioChannelGroup(file_, fullFormat_, channels);
}

zvcore::UTF16String AudioChannelGroup::GetChannelDescription(uint64_t index) const
{
    // The index counts in the full format, not within this group's list.
    const zvmediatypes::AudioChannelLabel label = fullFormat_.GetChannelDescription(int(index));
    return utils::CreateAudioChannelTitle(index, label, false, false, true, GetDocument());
}

void AudioChannelGroup::UpdateDisplayName()
{
    zvcore::UTF16String base;
    if (const WaveDocumentPtr document = GetDocument()) {
        if (const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset())
            base = asset->GetDisplayName(false);
    } else {
        base = file_.GetName();
    }
    if (IsOriginalChannels()) {
        displayName_ = base;
        return;
    }
    // Channels 0 and 2 of a document named "take" give "take (1: ..., 3: ...)" with the default
    // patterns, the dots standing for the channel descriptions.
    zvcore::UTF16String list = u"(";
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (i > 0)
            list += u", ";
        list += zvcore::Vernil("$$$/HvApplication/AudioChannelGroup/AudioChannelTitle=@0: @1",
                               Decimal(channels_[i] + 1), GetChannelDescription(channels_[i]));
    }
    list += u")";
    displayName_ = zvcore::Vernil("$$$/HvApplication/AudioChannelGroup/GroupTitle=@0 @1", base, list);
}

void AudioChannelGroup::SetChannels(const ChannelList& channels)
{
    // A negative count would become a huge unsigned number and let every index through, hence the
    // floor of 0.
    const uint64_t count = uint64_t(std::max(0, fullFormat_.GetChannelCount()));
    channels_.clear();
    for (const uint64_t index : channels) {
        if (index < count)
            channels_.push_back(index);
        else
            kTrace("channel " + std::to_string(index) + " is not in the format: left out");
    }
}

void AudioChannelGroup::UpdateLayout()
{
    zvmediatypes::AudioChannelLayout layout;
    // Layout entries follow the order of channels_, so position i in format_ describes
    // channels_[i].
    for (const uint64_t index : channels_)
        layout.push_back(fullFormat_.GetChannelDescription(int(index)));
    format_.SetChannelLayout(layout);
}

} // namespace app
