#pragma once
// The leaf actions of moves, trims and slips: each hands its records to the sequence. Undo
// records are copies with the changed pairs exchanged; fades and partners are left to the fade
// actions beside them.

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/MultitrackSequence.h"

namespace app {

/// Track, start and end. The undo records are made by the first redo.
class MoveClipsAction : public PlaybackSafeAction {
public:
    MoveClipsAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                    const hbe::MultitrackSequence::ClipMoveList& moves);
    ~MoveClipsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    hbe::MultitrackSequence::ClipMoveList mRedoMoves;
    hbe::MultitrackSequence::ClipMoveList mUndoMoves;
};

/// Start, end and in-point on the clip's own track.
class TrimClipsAction : public PlaybackSafeAction {
public:
    TrimClipsAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                    const hbe::MultitrackSequence::ClipMoveList& moves, bool headTrim);
    ~TrimClipsAction() override;

    static hbe::MultitrackSequence::ClipMoveList CreateUndoActions(const hbe::MultitrackSequence::ClipMoveList& moves);

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    hbe::MultitrackSequence::ClipMoveList mRedoMoves;
    hbe::MultitrackSequence::ClipMoveList mUndoMoves;
};

/// The in-point alone.
class SlipClipAction : public PlaybackSafeAction {
public:
    SlipClipAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                   const hbe::MultitrackSequence::ClipMoveList& moves);
    ~SlipClipAction() override;

    static hbe::MultitrackSequence::ClipMoveList CreateUndoActions(const hbe::MultitrackSequence::ClipMoveList& moves);

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    hbe::MultitrackSequence::ClipMoveList mRedoMoves;
    hbe::MultitrackSequence::ClipMoveList mUndoMoves;
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
};

} // namespace app
