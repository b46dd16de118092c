/*
 * Splits an action type at its first semicolon: letters before it say what the action makes dirty,
 * text after it names the icon. "AM;Cut" gives audio and metadata dirty and the icon name "Cut".
 */
#include "Document/HistoryActions.h"

namespace app::HistoryActions {

namespace {
// Separator, content letter, property letter.
constexpr char16_t kActionTypeLetters[] = u";AM";
} // namespace

Document::DirtyState GetDirtyState(const zvcore::UTF16String& actionType)
{
    unsigned state = Document::kDirtyState_None;
    for (char16_t c : actionType) {
        if (c == kActionTypeLetters[0])
            break;
        if (c == kActionTypeLetters[1])
            state |= Document::kDirtyState_Audio;
        else if (c == kActionTypeLetters[2])
            state |= Document::kDirtyState_Metadata;
    }
    return static_cast<Document::DirtyState>(state);
}

zvcore::UTF16String GetHistoryPanelIconBaseName(const zvcore::UTF16String& actionType)
{
    // Without a semicolon there is no icon name, though GetDirtyState still reads the letters.
    size_t separator = actionType.find(kActionTypeLetters[0]);
    if (separator == zvcore::UTF16String::npos)
        return {};
    return actionType.substr(separator + 1);
}

} // namespace app::HistoryActions
