/*
 * Moves, trims and slips clips in a sequence and reverses the change, using one scheme for all
 * three. A list of records with old and new values is applied for redo, and a second list with
 * those values exchanged goes through the same sequence call for undo. Trims and slips build the
 * second list while they are constructed, but a move waits for its first redo, so undoing a move
 * that was never done has no effect.
 */
#include "Multitrack/Clips/private/ClipMoveActions.h"

#include <utility>

#include "Undo/HistoryActionTypes.h"
#include "hbe/ClipMove.h"

namespace app {

using ClipMoveList = hbe::MultitrackSequence::ClipMoveList;

// ---- MoveClipsAction

MoveClipsAction::MoveClipsAction(const zvcore::UTF16String& name,
                                 boost::intrusive_ptr<hbe::MultitrackSequence> sequence, const ClipMoveList& moves)
    : PlaybackSafeAction(true, false, name), mSequence(std::move(sequence)), mRedoMoves(moves)
{
    SetActionType(kHistoryActionType_MoveClips);
}

MoveClipsAction::~MoveClipsAction() = default;

void MoveClipsAction::RedoSelf()
{
    // Built once, from the records as they stand at the first redo; later redos find the list
    // filled and reuse it.
    if (mUndoMoves.empty()) {
        mUndoMoves.reserve(mRedoMoves.size());
        for (const auto& move : mRedoMoves) {
            // The lists hold pointers, so each undo record must be a new object. Exchanging the
            // values in place would turn the redo record round as well.
            boost::intrusive_ptr<hbe::ClipMove> undo(new hbe::ClipMove(*move));
            undo->clip = move->clip;
            // A move from track A at 100..200 to track B at 300..400 becomes one from B at
            // 300..400 to A at 100..200. The in-point is not exchanged.
            std::swap(undo->oldTrack, undo->newTrack);
            std::swap(undo->oldStartTime, undo->newStartTime);
            std::swap(undo->oldEndTime, undo->newEndTime);
            mUndoMoves.push_back(std::move(undo));
        }
    }
    if (!mRedoMoves.empty())
        mSequence->MoveClips(mRedoMoves);
}

void MoveClipsAction::UndoSelf()
{
    if (!mUndoMoves.empty())
        mSequence->MoveClips(mUndoMoves);
}

// ---- TrimClipsAction

TrimClipsAction::TrimClipsAction(const zvcore::UTF16String& name,
                                 boost::intrusive_ptr<hbe::MultitrackSequence> sequence, const ClipMoveList& moves,
                                 bool headTrim)
    : PlaybackSafeAction(true, false, name),
      mSequence(std::move(sequence)),
      mRedoMoves(moves),
      mUndoMoves(CreateUndoActions(moves))
{
    // headTrim only picks the history type; both kinds of trim use their records in the same way.
    SetActionType(headTrim ? kHistoryActionType_TrimClipHeads : kHistoryActionType_TrimClipTails);
}

TrimClipsAction::~TrimClipsAction() = default;

// Static, so the constructor can call it in its initialiser list. The given records stay
// unchanged.
ClipMoveList TrimClipsAction::CreateUndoActions(const ClipMoveList& moves)
{
    ClipMoveList undo;
    undo.reserve(moves.size());
    for (const auto& move : moves) {
        boost::intrusive_ptr<hbe::ClipMove> record(new hbe::ClipMove(*move));
        std::swap(record->oldStartTime, record->newStartTime);
        std::swap(record->oldEndTime, record->newEndTime);
        // The in-point must turn round with the times. A head trim taking the start from 100 to
        // 150 and the in-point from 0 to 50 is undone as 150 to 100 and 50 to 0; without this swap
        // the old start would come back with the wrong content.
        std::swap(record->oldContentInPoint, record->newContentInPoint);
        undo.push_back(std::move(record));
    }
    return undo;
}

void TrimClipsAction::RedoSelf()
{
    if (!mRedoMoves.empty())
        mSequence->TrimClips(mRedoMoves);
}

void TrimClipsAction::UndoSelf()
{
    if (!mUndoMoves.empty())
        mSequence->TrimClips(mUndoMoves);
}

// ---- SlipClipAction

SlipClipAction::SlipClipAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                               const ClipMoveList& moves)
    : PlaybackSafeAction(true, false, name),
      mRedoMoves(moves),
      mUndoMoves(CreateUndoActions(moves)),
      mSequence(std::move(sequence))
{
    SetActionType(kHistoryActionType_SlipClip);
}

SlipClipAction::~SlipClipAction() = default;

// Exchanges only the in-points; the track and times in each copy stay as the caller gave them.
ClipMoveList SlipClipAction::CreateUndoActions(const ClipMoveList& moves)
{
    ClipMoveList undo;
    undo.reserve(moves.size());
    for (const auto& move : moves) {
        boost::intrusive_ptr<hbe::ClipMove> record(new hbe::ClipMove(*move));
        std::swap(record->oldContentInPoint, record->newContentInPoint);
        undo.push_back(std::move(record));
    }
    return undo;
}

void SlipClipAction::RedoSelf() { mSequence->SlipClips(mRedoMoves); }

void SlipClipAction::UndoSelf() { mSequence->SlipClips(mUndoMoves); }

} // namespace app
