#pragma once
// The XMP metadata of a media file: one packet (the XMP model's `__XMPMeta__`), the accessors of
// the standard properties the application shows, the markers kept in the packet and the marks
// that renew its dates and identifiers.
//
// Markers live in the packet's dynamic-media tracks, each track with its time scale, and are
// converted to and from sample positions at the rate the caller passes. The primary markers are
// the cue and CD-track markers, the secondary ones the cart and subclip markers.
//
// A read-only metadata refuses every edit (the setters answer false); reading and loading a whole
// packet still work. The changed signal follows every change. Used on the main thread.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/Marker.h"
#include "hbe/iXMLTrack.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

struct __XMPMeta__;

namespace zvmetadata {
class Path;
}

namespace hbe {

class XmpMetadata : public zvcore::utility::RefCountedObject {
public:
    using ChangedSignal = boost::signals2::signal<void()>;

    /// Brings the XMP system up; a second call while it is up changes nothing. Returns true when it
    /// is up. Packets can be read and written whether or not it is: the XML library below keeps
    /// its own once-only start.
    static bool XmpSystemInitialize();
    static void XmpSystemTerminate();
    static bool IsXmpSystemInitialized();

    /// Empty metadata.
    XmpMetadata();
    ~XmpMetadata() override;
    XmpMetadata(const XmpMetadata&) = delete;
    XmpMetadata& operator=(const XmpMetadata&) = delete;

    // The packet as a whole.
    /// Replaces the packet; an empty text gives empty metadata. False, with the packet unchanged,
    /// when the text is not a packet that can be read.
    bool Initialize(const std::string& packet);
    /// Reads the packet of a WAV or AIFF file, with its chunk values merged in. False when the
    /// file cannot be read as one or its packet cannot be read; `unreadable` is true when the file
    /// holds metadata that could not be read (a damaged chunk or packet).
    bool ReadFromFile(const zvcore::UTF16String& path, bool& unreadable);
    /// The packet in its written form.
    void GetPayload(std::string& packet) const;
    /// An independent copy of the packet, ready when this one is; the copy is not read-only, as it
    /// is made for another file.
    boost::intrusive_ptr<XmpMetadata> Clone() const;
    /// Replaces the packet by a copy of `other`'s (a packet made for another file starts from
    /// it). False, unchanged, when read-only.
    bool InitializeFromExisting(const XmpMetadata& other);
    /// The size of the written packet.
    int64_t GetEstimatedSize() const;
    /// The packet object itself; the same object for the life of this metadata.
    __XMPMeta__* GetXMPMetaRef() const;

    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    /// Marks the metadata as filled for its file.
    void SetReadyForUse() { ready_ = true; }
    bool IsReadyForUse() const { return ready_; }

    /// Raised after every change, on the thread that changed it.
    ChangedSignal& GetXmpMetadataChangedSignal() { return changed_; }

    // Values by path (see zvmetadata/PathValues.h for their forms).
    /// Sets each path to the value at the same position; fewer values than paths, a path that
    /// cannot be set or a read-only metadata give false and change nothing.
    bool SetItems(const std::vector<zvmetadata::Path>& paths, const std::vector<std::string>& values);
    /// Removes the values of the paths; paths that name nothing are passed over. False only when
    /// read-only.
    bool DeleteItems(const std::vector<zvmetadata::Path>& paths);

    // Standard properties. Getters answer false, leaving the value alone, when the packet has
    // none; setters answer false when read-only or for text a packet cannot hold, and an empty
    // text removes the property.
    bool GetAudioTitle(zvcore::UTF16String& title) const;
    bool SetAudioTitle(const zvcore::UTF16String& title);
    /// The first of the content's creators.
    bool GetCreator(zvcore::UTF16String& creator) const;
    bool GetArtist(zvcore::UTF16String& artist) const;
    bool SetArtist(const zvcore::UTF16String& artist);
    bool GetAlbum(zvcore::UTF16String& album) const;
    bool SetAlbum(const zvcore::UTF16String& album);
    bool GetGenre(zvcore::UTF16String& genre) const;
    bool SetGenre(const zvcore::UTF16String& genre);
    bool GetCreationDate(zvcore::UTF16String& date) const;
    bool SetCreationDate(const zvcore::UTF16String& date);
    bool GetTrackNumber(uint32_t& number) const;
    bool SetTrackNumber(uint32_t number);
    bool GetPartOfCompilation(bool& part) const;
    bool SetPartOfCompilation(bool part);

    /// The application that made the file (the creator tool); false when the packet names none.
    bool GetOriginationApp(zvcore::UTF16String& app) const;
    /// Names this application as the one that made the file.
    bool SetOriginationApp();

    /// The path of the project this media file belongs to; empty when it names none.
    zvcore::UTF16String GetEmbeddedProjectPath() const;
    /// Names the project; an empty path removes the link.
    bool EmbedProjectPath(const zvcore::UTF16String& path);

    /// The broadcast-wave time reference in samples; false when the file has none, or one that is
    /// negative or beyond zvcore::utility::kFarthestFileTime.
    bool GetBwfTimeOffset(int64_t& offset) const;
    bool SetBwfTimeOffset(int64_t offset);
    /// The broadcast-wave description, originator and originator reference; false when the packet
    /// has none.
    bool GetBwfDescription(zvcore::UTF16String& text) const;
    bool GetBwfOriginator(zvcore::UTF16String& text) const;
    bool GetBwfOriginatorReference(zvcore::UTF16String& text) const;
    /// The broadcast-wave origination date ("yyyy-mm-dd") and time ("hh:mm:ss"); false when the
    /// packet has no date.
    bool GetBwfCreationDate(zvcore::UTF16String& date, zvcore::UTF16String& time) const;
    /// Stamps the broadcast-wave origination date and time with the local time now.
    bool SetBwfCreationDate();

    /// False when the packet holds no track list.
    bool GetiXMLTrackList(std::vector<iXMLTrack>& tracks) const;
    bool SetiXMLTrackList(const std::vector<iXMLTrack>& tracks);

    // Markers, at sample positions of `sampleRate` (none at a rate of 0 or below); an entry
    // beyond kFarthestFileTime either way, or of a negative length, is left out.
    /// Replaces `markers` by the cue and CD-track markers.
    void GetPrimaryMarkers(MarkerList& markers, int32_t sampleRate) const;
    /// Replaces `markers` by the cart and subclip markers.
    void GetSecondaryMarkers(MarkerList& markers, int32_t sampleRate) const;
    /// Replaces every marker of the packet by `markers`.
    bool SetMarkers(const MarkerList& markers, int32_t sampleRate);
    /// The payload the packet would have after SetMarkers (also for a read-only packet), made
    /// without keeping or making a node for each marker: the packet itself does not change. Empty
    /// when it cannot be written; at a rate of 0 or below, the payload as it is.
    void GetPayloadWithMarkers(const MarkerList& markers, int32_t sampleRate, std::string& packet) const;

    // Marks. Each gives the packet a new instance identifier and metadata date.
    /// The file's content changed: also a new modification date.
    bool MarkContentChanged();
    bool MarkMetadataChanged();
    /// The packet is saved with its file: a new instance identifier, modification and metadata
    /// dates, and the file's format (a MIME type such as "application/xml") when one is given.
    bool ApplyChangesForSave(const std::string& format = {});
    /// The packet goes with a new file: as ApplyChangesForSave, and a new document identifier too
    /// (the first one is kept as the original document), and a creation date when it has none.
    bool ApplyChangesForSaveAs(const std::string& format = {});

private:
    bool Editable() const { return !readOnly_; }
    bool SetText(const char* ns, const char* name, const zvcore::UTF16String& text);
    bool GetText(const char* ns, const char* name, zvcore::UTF16String& text) const;
    void Changed() { changed_(); }

    boost::intrusive_ptr<__XMPMeta__> meta_;
    bool readOnly_ = false;
    bool ready_ = false;
    ChangedSignal changed_;
};

} // namespace hbe
