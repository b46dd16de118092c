/*
 * Checks how the text of a history action type is read: flag letters before the first semicolon
 * give the dirty state, and whatever follows it names the icon. One test walks a table of the
 * module's action type constants and ties each to its state, its icon and its exact text. The
 * other feeds hand-made texts to the same two functions to settle the edge cases. The tests share
 * nothing that changes, so they can run in either order.
 */
#include <gtest/gtest.h>

#include "Document/HistoryActions.h"
#include "Undo/HistoryActionTypes.h"

namespace {

using app::Document;
using app::HistoryActions::GetDirtyState;
using app::HistoryActions::GetHistoryPanelIconBaseName;

// The type is kept as a pointer and followed only when the test runs, so the table does not depend
// on the string constants being constructed before it.
struct ActionTypeRow {
    const char* name;
    const zvcore::UTF16String* type;
    Document::DirtyState state;
    const char16_t* icon;
};

// Every action type the module defines: what it dirties and the icon of its history entry.
#define ROW(name, state, icon) {#name, &app::kHistoryActionType_##name, Document::kDirtyState_##state, icon}
// ROW pastes its first argument onto the constant's prefix and also turns it into text for the
// trace. ROW(Cut, Audio, u"Cut") becomes "Cut", the address of app::kHistoryActionType_Cut,
// Document::kDirtyState_Audio and u"Cut", so a misspelt type or state does not compile.
const ActionTypeRow kActionTypes[] = {
    ROW(AddAudioClips, Audio, u"Insert"),
    ROW(AddClipToGroup, Metadata, u"Open"),
    ROW(AddVideoClip, Audio, u"Insert"),
    ROW(AllowStretchClips, Metadata, u"Open"),
    ROW(ApplyAudioEffectsRack, Audio, u"Effects"),
    ROW(ApplyAudioFadeIn, Audio, u"FadeIn"),
    ROW(ApplyAudioFadeOut, Audio, u"FadeOut"),
    ROW(AssignAudioTrackOutput, Audio, u""),
    ROW(AudioFilter, Audio, u"Effects"),
    ROW(ChangeCDTracks, Metadata, u"Open"),
    ROW(ClearRack, Audio, u"Effects"),
    ROW(ClipAutoCrossfade, Metadata, u"FadeIn"),
    ROW(ConvertSampleType, Audio, u"Dialog"),
    ROW(ConvertToUniqueClip, Audio, u"Open"),
    ROW(CopyClips, Audio, u"CopyArrow"),
    ROW(CopyToUniqueClips, Audio, u"Open"),
    ROW(Crop, Audio, u"Crop"),
    ROW(Cut, Audio, u"Cut"),
    ROW(Delete, Audio, u"Delete"),
    ROW(DeleteKeyframes, Audio, u"Keyframe"),
    ROW(GainChange, Audio, u"GainChange"),
    ROW(GroupClips, Metadata, u"Open"),
    ROW(InsertAudioClipTrack, Audio, u"Open"),
    ROW(InsertBusTrack, Audio, u"Open"),
    ROW(InsertKeyframe, Audio, u"Keyframe"),
    ROW(InsertSilence, Audio, u"Open"),
    ROW(InsertTime, Audio, u"Dialog"),
    ROW(InsertVideoReferenceTrack, Audio, u"Open"),
    ROW(Invert, Audio, u"Open"),
    ROW(LoadRackSettings, Audio, u"Effects"),
    ROW(LockInTime, Metadata, u"Open"),
    ROW(LoopClips, Metadata, u"Open"),
    ROW(Markers, Metadata, u"SPECIAL_Marker"),
    ROW(MergeClips, Audio, u"Open"),
    ROW(Metadata, Metadata, u"Dialog"),
    ROW(MixPaste, Audio, u"MixPaste"),
    ROW(ModifyKeyframes, Audio, u"Keyframe"),
    ROW(MoveClips, Audio, u"Move"),
    ROW(MoveRackEffect, Audio, u"Effects"),
    ROW(MoveTrack, Audio, u"Open"),
    ROW(MuteClips, Metadata, u"Open"),
    ROW(NoiseReduction, Audio, u"NoiseReduction"),
    ROW(Normalize, Audio, u"Normalize"),
    ROW(OfflineProcess, Audio, u"Effects"),
    ROW(Open, Audio, u"Open"),
    ROW(Paste, Audio, u"Paste"),
    ROW(Razor, Audio, u"Razor"),
    ROW(Record, Audio, u"Record"),
    ROW(RemoveAudioClipTrack, Audio, u"Delete"),
    ROW(RemoveAudioClips, Audio, u"Delete"),
    ROW(RemoveAudioComponent, Audio, u"Effects"),
    ROW(RemoveBusTrack, Audio, u"Delete"),
    ROW(RemoveClipFromGroup, Metadata, u"Open"),
    ROW(RemoveClips, Audio, u"Delete"),
    ROW(RemoveVideoClip, Audio, u"Delete"),
    ROW(RemoveVideoReferenceTrack, Audio, u"Delete"),
    ROW(Repair, Audio, u"Heal"),
    ROW(RetargetClip, Audio, u"Retarget"),
    ROW(Reverse, Audio, u"Open"),
    ROW(RippleDeleteClips, Audio, u"Delete"),
    ROW(RippleDeleteTime, Audio, u"Delete"),
    ROW(SetAudioComponent, Audio, u"Effects"),
    ROW(SetCDDiscProperty, Metadata, u"Open"),
    ROW(SetCDTrackProperty, Metadata, u"Open"),
    ROW(SetChannelMap, Audio, u"Effects"),
    ROW(SetClipHue, Metadata, u"Open"),
    ROW(SetClipName, Metadata, u"Open"),
    ROW(SetComponentParameter, Audio, u"Effects"),
    ROW(SetGroupHue, Metadata, u"Open"),
    ROW(SetGroupName, Metadata, u"Open"),
    ROW(SetRackParameter, Audio, u"Effects"),
    ROW(SetRackPower, Audio, u"Effects"),
    ROW(SetSlotPower, Audio, u"Effects"),
    ROW(SetStartTime, Audio, u"Open"),
    ROW(SetTrackHue, Metadata, u"Open"),
    ROW(SetTrackName, Metadata, u"Open"),
    ROW(Silence, Audio, u"Open"),
    ROW(SlipClip, Audio, u"SlipEdit"),
    ROW(SpecEdit, Audio, u"SilenceFreq"),
    ROW(SplitClips, Audio, u"RazorAll"),
    ROW(TrimClipHeads, Audio, u"TrimHead"),
    ROW(TrimClipTails, Audio, u"TrimTail"),
    ROW(UngroupClips, Metadata, u"Open"),
};
#undef ROW

TEST(HistoryActions, EveryActionTypeHasItsDirtyStateAndIcon)
{
    // Adding or dropping a row has to be matched by this number, so the table cannot shrink
    // unnoticed.
    EXPECT_EQ(std::size(kActionTypes), 83u);
    for (const ActionTypeRow& row : kActionTypes) {
        SCOPED_TRACE(row.name);
        // Both readers get the module's own constant, and the last check then rebuilds the whole
        // text from the row. AssignAudioTrackOutput has an empty icon, so its text must be "A;"
        // with the separator still there. A row can name only one state here, because anything
        // other than Audio is compared with the "M;" prefix.
        EXPECT_EQ(GetDirtyState(*row.type), row.state);
        EXPECT_EQ(GetHistoryPanelIconBaseName(*row.type), row.icon);
        // The text is exactly one flag letter, the separator and the icon.
        EXPECT_EQ(*row.type, (row.state == Document::kDirtyState_Audio ? u"A;" : u"M;") + zvcore::UTF16String(row.icon));
    }
}

// The state is a plain number because the flags combine: 1 is audio, 2 is metadata and 3 is both.
struct TextRow {
    const char16_t* text;
    unsigned state;
    const char16_t* icon;
};

// For "M;A;B" reading stops at the first semicolon with only M seen, so the state is 2. The rest,
// "A;B", is the icon, and its A adds no flag.
TEST(HistoryActions, ReadsFlagLettersBeforeTheFirstSeparatorOnly)
{
    const TextRow rows[] = {
        {u"", 0, u""},                      // empty text
        {u"A", 1, u""},                     // no separator: read to the end, no icon
        {u"AM", 3, u""},                    // both letters
        {u"MA;Both", 3, u"Both"},           // both, in the other order
        {u"xAy;Icon", 1, u"Icon"},          // other characters are skipped
        {u"a;Lower", 0, u"Lower"},          // letters are case-sensitive
        {u"m", 0, u""},
        {u";AM", 0, u"AM"},                 // letters after the separator never count
        {u"M;A;B", 2, u"A;B"},              // the icon is everything after the first separator
        {u"A;", 1, u""},                    // separator last: empty icon
        {u";", 0, u""},
    };
    // The rows hold raw literals, so each call converts its text to the string type first.
    for (const TextRow& row : rows) {
        // Converted to UTF-8 so that the trace can print the text of a failing row.
        SCOPED_TRACE(zvcore::UTF16to8(row.text));
        // The cast lets the flag value be compared with the row's number, and a failure prints
        // both as numbers.
        EXPECT_EQ(unsigned(GetDirtyState(row.text)), row.state);
        EXPECT_EQ(GetHistoryPanelIconBaseName(row.text), row.icon);
    }
}

} // namespace
