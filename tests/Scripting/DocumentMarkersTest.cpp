// A document's markers for scripts: added as an edit of the metadata (undoable unless the
// preference says otherwise), with the range tested before the type and without overflow, the
// type names matched ignoring ASCII case only, and listed back with the same fields.

#include <cmath>
#include <limits>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "DocumentScriptTestSupport.h"
#include "Document/Document.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"

namespace {

using namespace documentscripts;

using DocumentMarkers = DocumentScripts;

// Equality is defaulted, so comparing two vectors of these checks the count, the order and the
// five fields in one step. The doubles are compared exactly, which works because the tests expect
// whole numbers.
struct ListedMarker {
    double start;
    double length;
    std::u16string name;
    std::u16string description;
    std::u16string type;
    bool operator==(const ListedMarker&) const = default;
};

// Goes through the script property instead of the document's metadata, so the tests see what a
// script would see. A field that is absent or of another type fails the calling test, but the loop
// goes on and still returns an entry for it.
std::vector<ListedMarker> Markers(const ScriptObjectPtr& proxy)
{
    std::vector<ListedMarker> listed;
    // Held in a named variable for the whole loop: a temporary inside the range expression could
    // be destroyed before the first pass.
    const Value markers = Call(proxy, "markers");
    for (const Value& entry : markers.GetArray()) {
        const zvcore::proplist::PropList& fields = entry.GetAnon()->GetPropList();
        // Value-initialised, so a field that could not be read shows up as 0 or empty in the
        // failure message and not as garbage.
        ListedMarker marker{};
        EXPECT_TRUE(fields.GetValue("start", marker.start));
        EXPECT_TRUE(fields.GetValue("length", marker.length));
        EXPECT_TRUE(fields.GetValue("name", marker.name));
        EXPECT_TRUE(fields.GetValue("description", marker.description));
        EXPECT_TRUE(fields.GetValue("type", marker.type));
        listed.push_back(marker);
    }
    return listed;
}

// Leaves out the fifth argument, the description. The raw Value is returned so that a caller can
// read the answer or let a script error pass through to ErrorType.
Value Add(const ScriptObjectPtr& proxy, double start, double length, const char16_t* type = u"cue")
{
    return Call(proxy, "addMarker", {Value(start), Value(length), Value(u"M"), Value(type)});
}

TEST_F(DocumentMarkers, DefaultsAddACueAtTheStart)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    EXPECT_TRUE(Markers(proxy).empty());
    // Without arguments the call still succeeds: start and length become 0, the name "Marker", the
    // description empty and the type "cue", as the next check shows.
    EXPECT_TRUE(Call(proxy, "addMarker").GetBool());
    EXPECT_EQ(Markers(proxy), (std::vector<ListedMarker>{{0, 0, u"Marker", u"", u"cue"}}));
}

// A marker fits when start and length are not negative and start + length is at most the 1000
// samples of the document. So 999 + 1 = 1000 is taken and 999 + 2 = 1001 is refused, with false as
// the answer and no script error.
TEST_F(DocumentMarkers, RangeIsTestedAgainstTheDuration)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    struct Row {
        double start;
        double length;
        bool added;
    };
    // The rows share one document, so accepted markers pile up from row to row. The literal
    // 9223372036854775807.0 rounds to 2^63 as a double, one more than a signed 64-bit integer can
    // hold.
    const Row rows[] = {
        {1000, 0, true},    // at the very end
        {999, 1, true},     // up to the end
        {999, 2, false},    // one beyond
        {1001, 0, false},   // after the end
        {-1, 0, false},
        {10, -1, false},
        {10.9, 0.9, true},  // truncated: 10, 0
        {std::nan(""), 0, true},  // NaN reads as 0
        {1e300, 0, false},
        {0, 1e300, false},
        {1, 9223372036854775807.0, false},  // the end would overflow
        {-std::numeric_limits<double>::infinity(), 0, false},
    };
    // Counts the markers that should exist so far. Checking the size after each row also catches a
    // call that answers false but adds a marker all the same.
    size_t expected = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " " + std::to_string(row.length));
        EXPECT_EQ(Add(proxy, row.start, row.length).GetBool(), row.added);
        expected += row.added ? 1 : 0;
        EXPECT_EQ(Markers(proxy).size(), expected);
    }
    // The list is ordered by start, not by the order of adding: the accepted rows give 0 (from
    // NaN), 10, 999 and 1000, so index 1 is the row 10.9, 0.9 after truncation. In order of adding
    // it would be 999.
    EXPECT_EQ(Markers(proxy)[1], (ListedMarker{10, 0, u"M", u"", u"cue"}));
}

TEST_F(DocumentMarkers, TypeNamesIgnoreAsciiCaseOnly)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    struct Row {
        const char16_t* type;
        const char16_t* listed;  // null: refused with type 8
    };
    // Accepted names come back in lower case, however they were written. A trailing space is not
    // trimmed, and letters outside ASCII are not folded to a similar ASCII letter, so those rows
    // are refused.
    const Row rows[] = {
        {u"CUE", u"cue"},     {u"Subclip", u"subclip"}, {u"tRaCk", u"track"}, {u"cart", u"cart"},
        {u"foo", nullptr},    {u"", nullptr},           {u"cue ", nullptr},   {u"c\u00dce", nullptr},
        {u"\uff43ue", nullptr},
    };
    double start = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.type));
        // Each row starts 10 samples later than the one before, which keeps the newest marker last
        // in a list ordered by start; the check on back() depends on it. Nine rows end at 90 + 5,
        // well inside the document.
        start += 10;
        if (!row.listed) {
            EXPECT_EQ(ErrorType([&] { Add(proxy, start, 5, row.type); }), zvscripting::kScriptException_InvalidValue);
            continue;
        }
        EXPECT_TRUE(Add(proxy, start, 5, row.type).GetBool());
        const std::vector<ListedMarker> markers = Markers(proxy);
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(markers.empty());
        EXPECT_EQ(markers.back().type, row.listed);
    }
    // The range is tested first: out of range with an unknown type answers false, raising nothing.
    EXPECT_FALSE(Add(proxy, 5000, 0, u"foo").GetBool());
}

TEST_F(DocumentMarkers, ListedBackWithTheSameFieldsAndUndoneOnTheDocument)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    // The number of entries before the change; the check below compares against it, so nothing is
    // assumed about what opening the file left on the stack.
    const size_t entries = document_->GetUndoer()->size();
    EXPECT_TRUE(Call(proxy, "addMarker", {Value(100.0), Value(50.0), Value(u"Intro"), Value(u"Cart"),
                                          Value(u"the first part")})
                    .GetBool());
    EXPECT_EQ(Markers(proxy), (std::vector<ListedMarker>{{100, 50, u"Intro", u"the first part", u"cart"}}));
    EXPECT_EQ(document_->GetUndoer()->size(), entries + 1);
    // Undone on the document's own undoer, not through a script. The same proxy then lists
    // nothing, and one marker again after the redo, so "markers" follows the metadata and is not a
    // copy kept from the first read.
    EXPECT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_TRUE(Markers(proxy).empty());
    EXPECT_TRUE(document_->GetUndoer()->Redo());
    EXPECT_EQ(Markers(proxy).size(), 1u);
}

TEST_F(DocumentMarkers, WithoutHistoryTheMetadataIsDirty)
{
    auto& settings = app::ApplicationSettings::Get();
    ASSERT_TRUE(settings.SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_AddDirectMarkerChangesToHistory,
                                        false, nullptr, kSettingsFile));
    const ScriptObjectPtr proxy = Proxy(document_);
    const size_t entries = document_->GetUndoer()->size();
    // The metadata has to be clean beforehand, or the dirty state found at the end would prove
    // nothing about the marker.
    ASSERT_FALSE(document_->IsDirty(app::Document::kDirtyState_Metadata));
    EXPECT_TRUE(Add(proxy, 20, 0).GetBool());
    // The settings object is shared by the process, so the key goes as soon as the marker is in,
    // before the checks, and later tests find the preference as it was without the key.
    settings.RemoveKey(app::kSection_RootPrefsData, app::kPref_Data_AddDirectMarkerChangesToHistory, nullptr,
                       kSettingsFile);
    EXPECT_EQ(Markers(proxy).size(), 1u);
    // The marker exists but the undo stack has not grown. The dirty state is then what records
    // that there is something to save.
    EXPECT_EQ(document_->GetUndoer()->size(), entries);
    EXPECT_TRUE(document_->IsDirty(app::Document::kDirtyState_Metadata));
}

TEST_F(DocumentMarkers, AScriptAddsAndUndoesThroughTheUndoStack)
{
    // "d.markers" is read anew after each change, so its length goes from 1 to 0 once the undo has
    // run. 'SUBCLIP' is listed as "subclip", as in the tests that call the item directly.
    const Lines lines = RunAll(R"(
        var d = app.activeDocument;
        console.log(d.addMarker(250, 10, 'Verse', 'SUBCLIP', 'note'), d.markers.length);
        var m = d.markers[0];
        console.log(m.start, m.length, m.name, m.description, m.type);
        console.log(d.undoStack.undo(), d.markers.length);
    )");
    EXPECT_EQ(lines, (Lines{"true 1", "250 10 Verse note subclip", "true 0"}));
}

} // namespace
