/*
 * Makes sequence editors and holds the helpers for building their undo actions: localized action
 * names and the fade changes that go with a moved clip. Create wraps a sequence in a new editor,
 * which holds a counted reference to it for the actions it builds later. The helpers change no
 * clip themselves; they return text or add actions to a compound owned by the caller.
 */
#include "Multitrack/Editors/MultitrackSequenceEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

zvcore::UTF16String EditorActionName(const char* key) { return GetLocString(key); }

zvcore::UTF16String EditorActionName(const char* key, const zvcore::UTF16String& argument)
{
    const zvcore::UTF16String none;
    // The argument fills the first slot and the others are given empty text.
    return zvcore::utility::ReplaceInString(GetLocString(key), argument, none, none, none, none, none, none, none,
                                            none, none);
}

void AddFadeActions(zvundo::MultiAction& compound, const hbe::ClipMove& move)
{
    // Clips that are not audio have no fades, so nothing is added for them.
    boost::intrusive_ptr<hbe::AudioClip> clip = dynamic_cast<hbe::AudioClip*>(move.clip.get());
    if (!clip)
        return;
    boost::intrusive_ptr<AudioClipEditor> editor = AudioClipEditor::Create(clip);
    // Old and new values both come from the move, not from the clip's present state.
    compound.AddAction(editor->CreateSetFadeInAction(move.oldFadeIn, move.newFadeIn, move.oldHeadCrossfadeClip,
                                                     move.newHeadCrossfadeClip, false));
    compound.AddAction(editor->CreateSetFadeOutAction(move.oldFadeOut, move.newFadeOut, move.oldTailCrossfadeClip,
                                                      move.newTailCrossfadeClip, false));
}

boost::intrusive_ptr<MultitrackSequenceEditor>
MultitrackSequenceEditor::Create(boost::intrusive_ptr<hbe::MultitrackSequence> sequence)
{
    return new MultitrackSequenceEditor(std::move(sequence));
}

MultitrackSequenceEditor::MultitrackSequenceEditor(boost::intrusive_ptr<hbe::MultitrackSequence> sequence)
    : mSequence(std::move(sequence))
{
}

MultitrackSequenceEditor::~MultitrackSequenceEditor() = default;

} // namespace app
