#pragma once
// The base of every open document.
//
// So far it carries what the file-name utilities and the playback stopper use: the dirty-state
// bits, the metadata a file name is built from and the recording-cancelled flag. The metadata is
// held here until documents read it from their asset.

#include <optional>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class Document : public zvcore::utility::RefCountedObject {
public:
    /// Which kinds of change a history action makes, as a bit set; a dirty check asks with a mask.
    enum DirtyState {
        kDirtyState_None = 0,
        kDirtyState_Audio = 1,    ///< content
        kDirtyState_Metadata = 2, ///< properties only (names, colours, markers, metadata, ...)
        kDirtyState_Any = 3
    };

    // Metadata: each getter fills its argument and answers whether the document has the value.
    bool GetAudioTitle(zvcore::UTF16String& value) const { return Read(audioTitle_, value); }
    bool GetArtist(zvcore::UTF16String& value) const { return Read(artist_, value); }
    bool GetAlbum(zvcore::UTF16String& value) const { return Read(album_, value); }
    bool GetGenre(zvcore::UTF16String& value) const { return Read(genre_, value); }
    bool GetCreationDate(zvcore::UTF16String& value) const { return Read(creationDate_, value); }
    bool GetTrackNumber(unsigned int& value) const;
    void SetAudioTitle(const zvcore::UTF16String& value) { audioTitle_ = value; }
    void SetArtist(const zvcore::UTF16String& value) { artist_ = value; }
    void SetAlbum(const zvcore::UTF16String& value) { album_ = value; }
    void SetGenre(const zvcore::UTF16String& value) { genre_ = value; }
    void SetCreationDate(const zvcore::UTF16String& value) { creationDate_ = value; }
    void SetTrackNumber(unsigned int value) { trackNumber_ = value; }

    /// Set when a recording into this document was stopped for an edit; the recording code reads
    /// and resets it.
    bool GetRecordingCancelled() const { return recordingCancelled_; }
    void SetRecordingCancelled(bool cancelled) { recordingCancelled_ = cancelled; }

protected:
    Document() = default;
    ~Document() override = default;

private:
    static bool Read(const std::optional<zvcore::UTF16String>& held, zvcore::UTF16String& value);

    std::optional<zvcore::UTF16String> audioTitle_, artist_, album_, genre_, creationDate_;
    std::optional<unsigned int> trackNumber_;
    bool recordingCancelled_ = false;
};

} // namespace app
