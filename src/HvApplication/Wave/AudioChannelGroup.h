#pragma once
// A named subset of the channels of one waveform document or one audio file: the channel
// indices in the caller's order, the format of that subset (the full format with the listed
// channels' descriptions as its layout) and a display name telling the user which channels are
// meant. Multitrack insertion makes one clip track per group; split to mono takes one.
//
// Indices count into the full format; an index not below its channel count names no channel and
// is left out (traced). A group made from a file finds the open waveform document of that file
// when first asked (GetDocument); the document and file fields are caches filled on use. Main
// thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app {

class Document;
class WaveDocument;

class AudioChannelGroup : public zvcore::utility::RefCountedObject {
public:
    using ChannelList = std::vector<uint64_t>;
    using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;

    /// The listed channels of the document. With a null document the formats stay default, the
    /// list and the display name empty.
    AudioChannelGroup(WaveDocumentPtr document, const ChannelList& channels);
    /// Every channel of the document in order, or with `allChannels` false none (an empty layout).
    AudioChannelGroup(WaveDocumentPtr document, bool allChannels);
    /// The listed channels of a file in `format`; no document until GetDocument finds one.
    AudioChannelGroup(const zvcore::filesupport::File& file, const hbe::AudioFormat& format,
                      const ChannelList& channels);
    AudioChannelGroup(const AudioChannelGroup& other);
    ~AudioChannelGroup() override;

    /// The format of the listed channels (the reduced layout).
    const hbe::AudioFormat& GetAudioFormat() const { return format_; }
    /// The full format of the document or file.
    const hbe::AudioFormat& GetAudioFormatOriginal() const { return fullFormat_; }
    const ChannelList& GetChannels() const { return channels_; }
    const zvcore::UTF16String& GetDisplayName() const { return displayName_; }
    /// The document; for a file group the open waveform document of the file, looked up again
    /// on every call until one is found.
    WaveDocumentPtr GetDocument() const;
    /// The file; for a group with a document, the path of the document's asset.
    zvcore::filesupport::File GetFile() const;
    /// The document's unique identifier as text when the group holds its document, else the
    /// file's full path. Nothing is looked up.
    zvcore::UTF16String GetID() const;
    /// The group covers every channel in natural order.
    bool IsOriginalChannels() const { return format_ == fullFormat_; }
    /// Appends a channel not listed yet (listed or outside the full format: nothing changes).
    void AddChannelIndex(uint64_t index);
    /// A group over the same document or file with other channels.
    boost::intrusive_ptr<AudioChannelGroup> Clone(const ChannelList& channels) const;

private:
    /// The channel's title as the group shows it.
    zvcore::UTF16String GetChannelDescription(uint64_t index) const;
    void UpdateDisplayName();
    /// The listed channels that exist in the full format, in order.
    void SetChannels(const ChannelList& channels);
    void UpdateLayout();

    // Caches filled on use.
    mutable WaveDocumentPtr document_;
    mutable zvcore::filesupport::File file_;
    ChannelList channels_;
    hbe::AudioFormat format_;
    hbe::AudioFormat fullFormat_;
    zvcore::UTF16String displayName_;
};

namespace utils {

/// The title of one channel: with `useIXML` the name (else the function) of the document's iXML
/// track placed at `index`; failing that the label's description, or with `abbreviated` its
/// abbreviation (the channel number from 1 for label 0). `indexed` puts "<index + 1>: " before it.
zvcore::UTF16String CreateAudioChannelTitle(uint64_t index, zvmediatypes::AudioChannelLabel label, bool indexed,
                                            bool abbreviated, bool useIXML, boost::intrusive_ptr<Document> document);

} // namespace utils

} // namespace app
