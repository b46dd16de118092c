#pragma once
// The undoable edits of a CD layout. The four track-list actions hold the document and work
// through its track hooks, undoing by handing back the snapshot the hook took; the five value
// actions hold the CD sequence and set the new or the old value. All are of history type
// "M;Open". Main thread.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "CD/CDDocument.h"
#include "zvundo/Action.h"

namespace app {

/// The name of a CD-Text item as actions show it ("Title", "ISRC"); empty for no item.
zvcore::UTF16String GetCDTextFieldName(hbe::CDTextID id);

class AddTracksAction : public zvundo::Action {
public:
    AddTracksAction(boost::intrusive_ptr<CDDocument> document, const CDDocument::TrackDocumentMap& trackDocuments,
                    const CDDocument::TrackVector& tracks, int index);
    ~AddTracksAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<CDDocument> document_;
    CDDocument::TrackDocumentMap trackDocuments_;
    CDDocument::TrackVector tracks_;
    int index_;
    CDDocument::TrackDocumentMap previousMap_;
    CDDocument::TrackVector previousTracks_;
};

class MoveCDTracksAction : public zvundo::Action {
public:
    MoveCDTracksAction(boost::intrusive_ptr<CDDocument> document, const CDDocument::TrackVector& tracks, int index);
    ~MoveCDTracksAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<CDDocument> document_;
    CDDocument::TrackVector tracks_;
    int index_;
    CDDocument::TrackDocumentMap previousMap_;
    CDDocument::TrackVector previousTracks_;
};

class RemoveAllTracksAction : public zvundo::Action {
public:
    explicit RemoveAllTracksAction(boost::intrusive_ptr<CDDocument> document);
    ~RemoveAllTracksAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<CDDocument> document_;
    CDDocument::TrackDocumentMap previousMap_;
    CDDocument::TrackVector previousTracks_;
};

class RemoveTracksAction : public zvundo::Action {
public:
    RemoveTracksAction(boost::intrusive_ptr<CDDocument> document, const CDDocument::TrackVector& tracks);
    ~RemoveTracksAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<CDDocument> document_;
    CDDocument::TrackVector tracks_;
    CDDocument::TrackDocumentMap previousMap_;
    CDDocument::TrackVector previousTracks_;
};

class SetDiscGenreCodeAction : public zvundo::Action {
public:
    /// The old code is the sequence's now.
    SetDiscGenreCodeAction(boost::intrusive_ptr<hbe::CDSequence> sequence, uint16_t code);
    ~SetDiscGenreCodeAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::CDSequence> sequence_;
    uint16_t oldCode_ = 0;
    uint16_t newCode_;
};

class SetDiscStringAction : public zvundo::Action {
public:
    /// The old text is the sequence's now.
    SetDiscStringAction(boost::intrusive_ptr<hbe::CDSequence> sequence, hbe::CDTextID id, const zvcore::UTF16String& text);
    ~SetDiscStringAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::CDSequence> sequence_;
    hbe::CDTextID id_;
    zvcore::UTF16String oldText_;
    zvcore::UTF16String newText_;
};

class SetTrackGenreCodeAction : public zvundo::Action {
public:
    /// The old code is the track's now.
    SetTrackGenreCodeAction(boost::intrusive_ptr<hbe::CDSequence> sequence, boost::intrusive_ptr<hbe::CDTrack> track,
                            uint16_t code);
    ~SetTrackGenreCodeAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::CDSequence> sequence_;
    boost::intrusive_ptr<hbe::CDTrack> track_;
    uint16_t oldCode_ = 0;
    uint16_t newCode_;
};

class SetTrackPauseAction : public zvundo::Action {
public:
    /// The old pause is the track's now.
    SetTrackPauseAction(boost::intrusive_ptr<hbe::CDSequence> sequence, boost::intrusive_ptr<hbe::CDTrack> track,
                        int64_t pause);
    ~SetTrackPauseAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::CDSequence> sequence_;
    boost::intrusive_ptr<hbe::CDTrack> track_;
    int64_t oldPause_ = 0;
    int64_t newPause_;
};

class SetTrackStringAction : public zvundo::Action {
public:
    SetTrackStringAction(boost::intrusive_ptr<hbe::CDSequence> sequence, boost::intrusive_ptr<hbe::CDTrack> track,
                         hbe::CDTextID id, const zvcore::UTF16String& oldText, const zvcore::UTF16String& newText);
    ~SetTrackStringAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::CDSequence> sequence_;
    boost::intrusive_ptr<hbe::CDTrack> track_;
    hbe::CDTextID id_;
    zvcore::UTF16String oldText_;
    zvcore::UTF16String newText_;
};

} // namespace app
