// The settings store: typed values, change signals, the change log, loading and committing.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Preferences/Serializer.h"
#include "Preferences/SettingsBaseImpl.h"
#include "Preferences/XMLLoader.h"
#include "RecordingUsageLogger.h"
#include "Telvo/Obfuscation.h"
#include "TempFolders.h"
#include "WatchedFifo.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/geom/Point.h"
#include "zvcore/utility/DebugStream.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeFormat.h"
#include "zvui/paint/ColorRGBA.h"

namespace {

using app::SettingsBaseImpl;
using zvcore::UTF16String;
using zvcore::filesupport::File;
namespace fs = std::filesystem;

// Section path shared by the tests. Its parent, Root.Prefs, is a section in its own right, so the
// signal tests can tell a write to exactly one path from a write further down the tree.
constexpr char16_t kMedia[] = u"Root.Prefs.Media";

// Gives each test its own folders, a loaded XML library and a fresh initialized store. The base
// class sets up first because the store's file lives in its folders, and teardown runs in the
// reverse order. Tests that must see what is on disk build a second store over the same file name
// and initialize it with true.
class SettingsStore : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        // Commits fail while the XML library is not loaded, so loading comes before any use of the
        // store. A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(app::XMLLoader::Load());
        store.Initialize(false, nullptr);
    }
    void TearDown() override
    {
        // The store member is still alive here: it is destroyed with the fixture object, after
        // TearDown has unloaded the library and the base class has cleaned up.
        app::XMLLoader::Unload();
        hvtest::IsolatedFolders::TearDown();
    }

    // The file name must match the one given to the store constructors, or the checks on disk
    // would look at a file no store writes.
    fs::path OwnPath() const { return PrefsDir() / "ApplicationSettings.xml"; }
    static File FileAt(const fs::path& path) { return File(zvcore::UTF8to16(path.string())); }

    // Counts the emissions of a section's signal and remembers the senders.
    struct Listener {
        // Senders in the order of emission. A null sender is kept as an entry too, so the size is
        // the number of emissions.
        std::vector<void*> senders;
        // Declared after the vector so that it is destroyed first: the slot is disconnected before
        // the vector it appends to goes away. The slot captures this, so a Listener has to stay at
        // the address where it was built. The section path must not be empty, because the store
        // returns a null signal for that.
        boost::signals2::scoped_connection connection;
        Listener(SettingsBaseImpl& store, const UTF16String& section)
            : connection(store.GetSectionChangedSignal(section)->connect([this](void* s) { senders.push_back(s); }))
        {
        }
    };

    // The number is the schema version: it is written to the root section as version="32", and a
    // file carrying another version is refused on load.
    SettingsBaseImpl store{32, u"ApplicationSettings.xml"};
    // Only its address is used, as a recognizable sender that differs from null.
    int sender = 0;
};

// Writes one key per supported type, commits, and reads everything back through a second store.
// The comparisons are exact, so the stored text has to carry enough digits to rebuild the same
// float or double. Limits of the integer ranges and characters that XML must escape are chosen on
// purpose.
TEST_F(SettingsStore, EveryValueTypeRoundTripsThroughCommitAndReload)
{
    // A negative coordinate, and one too large for a signed 16-bit field, whose maximum is 32767.
    const zvcore::geom::PointT<int> point{-3, 40000};
    // One third has no exact binary or short decimal form, so a component printed with too few
    // digits would come back as a different float.
    const zvui::paint::ColorRGBA color{0.25f, 0.5f, 1.0f / 3.0f, 1.0f};
    const zvmediatypes::utility::BeatInfo beat{16, 120.5, 4, 8, 0.125};
    const auto timecode = static_cast<zvmediatypes::utility::TimecodeFormat>(11);
    const app::SettingsChannelLayout layout{zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right};
    // The first two bytes are the UTF-8 form of one accented letter; the ampersand and the
    // less-than sign would break the XML if they were written unescaped.
    const app::SettingsUTF8String utf8 = {0xC3, 0xA9, 'a', '&', '<'};

    // The explicit template argument decides the type the entry is stored under. Without it the
    // literal -5 would be deduced as int and the short case would not be tested.
    ASSERT_TRUE(store.SetValue<short>(kMedia, u"int16", -5, nullptr));
    ASSERT_TRUE(store.SetValue<unsigned short>(kMedia, u"uint16", 65535, nullptr));
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type. The result is the smallest 32-bit value.
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"int32", -2147483647 - 1, nullptr));
    ASSERT_TRUE(store.SetValue<unsigned>(kMedia, u"uint32", 4294967295u, nullptr));
    ASSERT_TRUE(store.SetValue<long long>(kMedia, u"int64", -9223372036854775807LL, nullptr));
    ASSERT_TRUE(store.SetValue<float>(kMedia, u"float", 0.1f, nullptr));
    ASSERT_TRUE(store.SetValue<double>(kMedia, u"double", 1.0 / 3.0, nullptr));
    ASSERT_TRUE(store.SetValue<bool>(kMedia, u"bool", true, nullptr));
    ASSERT_TRUE(store.SetValue<UTF16String>(kMedia, u"utf16", u"\"quoted\" <&> \u00e9", nullptr));
    ASSERT_TRUE(store.SetValue(kMedia, u"utf8", utf8, nullptr));
    ASSERT_TRUE(store.SetValue(kMedia, u"point", point, nullptr));
    ASSERT_TRUE(store.SetValue(kMedia, u"color", color, nullptr));
    ASSERT_TRUE(store.SetValue(kMedia, u"beat", beat, nullptr));
    ASSERT_TRUE(store.SetValue(kMedia, u"timecode", timecode, nullptr));
    ASSERT_TRUE(store.SetValue(kMedia, u"layout", layout, nullptr));
    ASSERT_TRUE(store.CommitSettingsToFile());

    // A separate store over the same file has none of the values in memory, so what it returns
    // must have come through the commit and the load.
    SettingsBaseImpl reloaded(32, u"ApplicationSettings.xml");
    reloaded.Initialize(true, nullptr);
    // Each variable starts at something other than its expected value, so a read that returned
    // true without assigning would still fail its check.
    short i16 = 0;
    unsigned short u16 = 0;
    int i32 = 0;
    unsigned u32 = 0;
    long long i64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    UTF16String s16;
    app::SettingsUTF8String s8;
    zvcore::geom::PointT<int> p;
    zvui::paint::ColorRGBA c;
    zvmediatypes::utility::BeatInfo bi;
    zvmediatypes::utility::TimecodeFormat tc{};
    app::SettingsChannelLayout l;
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"int16", i16) && i16 == -5);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"uint16", u16) && u16 == 65535);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"int32", i32) && i32 == -2147483647 - 1);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"uint32", u32) && u32 == 4294967295u);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"int64", i64) && i64 == -9223372036854775807LL);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"float", f) && f == 0.1f);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"double", d) && d == 1.0 / 3.0);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"bool", b) && b);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"utf16", s16) && s16 == u"\"quoted\" <&> \u00e9");
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"utf8", s8) && s8 == utf8);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"point", p) && p == point);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"color", c) && c == color);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"beat", bi) && bi == beat);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"timecode", tc) && tc == timecode);
    EXPECT_TRUE(reloaded.GetValue(kMedia, u"layout", l) && l == layout);
    reloaded.Terminate(false);
}

// Stores raw text under a type name, then reads it with the matching typed getter.
// SetValueAsString accepts text that does not parse, so problems show up at the read and not at
// the write.
TEST_F(SettingsStore, StoredTextsReadAsTheirTypeSays)
{
    struct Case {
        const char16_t* text;
        const char16_t* type;
        bool readable;
        // Does the typed read itself and judges both the returned flag and the variable. The
        // variable starts at a value the read must change, or must leave alone when the read is
        // expected to fail.
        std::function<bool(SettingsBaseImpl&)> check;
    };
    // For uint16, 70000 - 65536 = 4464 is what remains. For bool, TRUE shows that case is ignored,
    // while yes, 1 and the empty text read as false with the read itself still succeeding, which
    // is why those cases start from true.
    const Case cases[] = {
        // uint16 keeps the low 16 bits of the 32-bit parse
        {u"70000", u"uint16", true, [](SettingsBaseImpl& s) { unsigned short v = 0; return s.GetValue(kMedia, u"k", v) && v == 4464; }},
        {u"TRUE", u"bool", true, [](SettingsBaseImpl& s) { bool v = false; return s.GetValue(kMedia, u"k", v) && v; }},
        {u"yes", u"bool", true, [](SettingsBaseImpl& s) { bool v = true; return s.GetValue(kMedia, u"k", v) && !v; }},
        {u"1", u"bool", true, [](SettingsBaseImpl& s) { bool v = true; return s.GetValue(kMedia, u"k", v) && !v; }},
        {u"", u"bool", true, [](SettingsBaseImpl& s) { bool v = true; return s.GetValue(kMedia, u"k", v) && !v; }},
        // too few fields: the read fails and the caller's value stays
        {u"3", u"Point32", false, [](SettingsBaseImpl& s) {
             zvcore::geom::PointT<int> v{7, 7};
             return !s.GetValue(kMedia, u"k", v) && v == zvcore::geom::PointT<int>{7, 7};
         }},
        {u"3;4;5", u"Point32", true, [](SettingsBaseImpl& s) {
             // Fields beyond the second are ignored: 3;4;5 gives the point 3, 4.
             zvcore::geom::PointT<int> v;
             return s.GetValue(kMedia, u"k", v) && v == zvcore::geom::PointT<int>{3, 4};
         }},
        {u";3;;4;", u"Point32", true, [](SettingsBaseImpl& s) {
             // Empty fields are skipped and do not count as zeros, so the leading, doubled and
             // trailing separators leave just 3 and 4.
             zvcore::geom::PointT<int> v;
             return s.GetValue(kMedia, u"k", v) && v == zvcore::geom::PointT<int>{3, 4};
         }},
        {u"", u"AudioChannelLayout", true, [](SettingsBaseImpl& s) {
             // An empty list is a valid layout, unlike a point with too few fields. Starting with
             // one channel proves that the read clears the old contents.
             app::SettingsChannelLayout v{zvmediatypes::kAudioChannel_Mono};
             return s.GetValue(kMedia, u"k", v) && v.empty();
         }},
        {u"1;2;3", u"AudioChannelLayout", true, [](SettingsBaseImpl& s) {
             app::SettingsChannelLayout v;
             return s.GetValue(kMedia, u"k", v) && v.size() == 3;
         }},
        {u"not a number", u"int32", false, [](SettingsBaseImpl& s) { int v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9; }},
    };
    for (const Case& c : cases) {
        // An entry keeps the type it was first written with, and the mismatch test shows a typed
        // write of another type being refused. Removing the key lets each case choose its own
        // type. On the first pass there is nothing to remove, so the result is not checked.
        store.RemoveKey(kMedia, u"k", nullptr);
        ASSERT_TRUE(store.SetValueAsString(kMedia, u"k", c.text, c.type, nullptr));
        EXPECT_TRUE(c.check(store)) << zvcore::UTF16to8(c.text) << " as " << zvcore::UTF16to8(c.type);
    }
}

// Wide and UTF-8 strings are stored under one type name, so an entry written as either can be read
// as the other, with the encoding converted on the way.
TEST_F(SettingsStore, BothStringTypesShareTheirTypeName)
{
    ASSERT_TRUE(store.SetValue<UTF16String>(kMedia, u"wide", u"\u00e9t\u00e9", nullptr));
    app::SettingsUTF8String narrow;
    EXPECT_TRUE(store.GetValue(kMedia, u"wide", narrow));
    // Three characters become five bytes, since each accented letter takes two in UTF-8. The extra
    // parentheses keep the commas of the braced list from being taken as macro arguments.
    EXPECT_EQ(narrow, (app::SettingsUTF8String{0xC3, 0xA9, 't', 0xC3, 0xA9}));
    ASSERT_TRUE(store.SetValue(kMedia, u"narrow", narrow, nullptr));
    UTF16String wide;
    EXPECT_TRUE(store.GetValue(kMedia, u"narrow", wide));
    EXPECT_EQ(wide, u"\u00e9t\u00e9");
}

TEST_F(SettingsStore, StringLevelReadGivesTextAndTypeOfAnyEntry)
{
    ASSERT_TRUE(store.SetValue<float>(kMedia, u"f", 1.5f, nullptr));
    UTF16String value, type;
    EXPECT_TRUE(store.GetValueAsString(kMedia, u"f", value, type));
    EXPECT_EQ(value, u"1.5");
    EXPECT_EQ(type, u"float");
    UTF16String untouched = u"x";
    EXPECT_FALSE(store.GetValueAsString(kMedia, u"missing", untouched, type));
    // A read that finds no entry leaves the caller's value as it was, so callers can preset a
    // default.
    EXPECT_EQ(untouched, u"x");
}

TEST_F(SettingsStore, ChangeSignalFiresOncePerWriteWithTheSender)
{
    Listener media(store, kMedia);
    Listener parent(store, u"Root.Prefs");
    // The four writes give four emissions in this order of senders: the first two and the removal
    // pass the address, and the string write passes null. A removal notifies just like a write.
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"a", 1, &sender));
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"a", 1, &sender)); // unchanged: still notifies
    ASSERT_TRUE(store.SetValueAsString(kMedia, u"b", u"x", u"string", nullptr));
    ASSERT_TRUE(store.RemoveKey(kMedia, u"b", &sender));
    EXPECT_EQ(media.senders, (std::vector<void*>{&sender, &sender, nullptr, &sender}));
    EXPECT_TRUE(parent.senders.empty()); // only the exact path
    ASSERT_TRUE(store.RemoveAllContentsOfSection(kMedia, &sender));
    // Clearing the section adds one emission to the four before it.
    EXPECT_EQ(media.senders.size(), 5u);

    // Repeated requests return the same signal object, so separate listeners of a section share
    // it. An empty path names no section and gives null.
    EXPECT_EQ(store.GetSectionChangedSignal(kMedia), store.GetSectionChangedSignal(kMedia));
    EXPECT_EQ(store.GetSectionChangedSignal(u""), nullptr);
}

TEST_F(SettingsStore, SuspendedSectionsFireOnlyWhenResumedWithNotify)
{
    Listener prefs(store, u"Root.Prefs");
    Listener media(store, kMedia);
    ASSERT_TRUE(store.SuspendSignaling(u"Root.Prefs"));
    ASSERT_TRUE(store.SuspendSignaling(u"Root.Prefs")); // a flag, not a count
    // Two writes to the suspended section are held back, while the write to its child still fires:
    // suspending a section does not extend to the sections below it.
    store.SetValue<int>(u"Root.Prefs", u"a", 1, &sender);
    store.SetValue<int>(u"Root.Prefs", u"b", 2, &sender);
    store.SetValue<int>(kMedia, u"c", 3, &sender);
    EXPECT_TRUE(prefs.senders.empty());
    EXPECT_EQ(media.senders.size(), 1u);
    EXPECT_TRUE(store.IsSignalingSuspended(u"Root.Prefs"));

    // One resume ends the suspension although it was requested twice. The two held writes arrive
    // as a single emission, carrying the sender given to the resume call.
    ASSERT_TRUE(store.ResumeSignaling(u"Root.Prefs", true, &sender));
    EXPECT_EQ(prefs.senders, std::vector<void*>{&sender});
    EXPECT_FALSE(store.IsSignalingSuspended(u"Root.Prefs"));

    store.SuspendSignaling(u"Root.Prefs");
    store.SetValue<int>(u"Root.Prefs", u"a", 4, &sender);
    store.ResumeSignaling(u"Root.Prefs", false, &sender);
    // Resuming without notification drops the held change for good, so the count stays at the one
    // emission from before.
    EXPECT_EQ(prefs.senders.size(), 1u);

    EXPECT_FALSE(store.SuspendSignaling(u""));
    EXPECT_FALSE(store.ResumeSignaling(u"", true, nullptr));
}

TEST_F(SettingsStore, TypeMismatchIsRefusedReportedAndNotLogged)
{
    hvtest::InstalledUsageLogger logger;
    // Mismatches are reported to the debug sink only while this flag is stored as a true bool.
    ASSERT_TRUE(store.SetValue<bool>(u"Root.QETestFlags", u"ReportUnmatchedValueType", true, nullptr));
    ASSERT_TRUE(store.SetValue<double>(kMedia, u"gain", 0.5, nullptr));
    ASSERT_TRUE(store.CommitSettingsToFile());
    // The commit above flushes the setup writes to the logger and clears the change log. With
    // those events discarded, anything seen after the next commit could only come from the refused
    // write.
    logger->events.clear();

    std::vector<UTF16String> reports;
    auto previous = zvcore::utility::streams::SetDebugSink([&](const UTF16String& text) { reports.push_back(text); });
    Listener media(store, kMedia);
    // Writes do not convert between numeric types: 7 could be held exactly by a double, yet the
    // write is refused because the entry is a double. Reads are more lenient, but 0.5 cannot
    // become an int without loss, so the read below is refused too. Each refusal gives one report,
    // hence two.
    EXPECT_FALSE(store.SetValue<int>(kMedia, u"gain", 7, &sender));
    int wrong = 3;
    EXPECT_FALSE(store.GetValue<int>(kMedia, u"gain", wrong));
    EXPECT_EQ(wrong, 3);
    zvcore::utility::streams::SetDebugSink(previous);

    double gain = 0;
    EXPECT_TRUE(store.GetValue<double>(kMedia, u"gain", gain));
    EXPECT_EQ(gain, 0.5);
    // A refused write emits no signal, so listeners are not told of a change that did not happen.
    EXPECT_TRUE(media.senders.empty());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], u"The key \"gain\" of section \"Root.Prefs.Media\" of ApplicationSettings.xml is either being "
                          u"overridden or fetched via a different value type than what was used when originally set.  "
                          u"Please report this as a bug!\r\n");
    // The refused write changed nothing, so nothing of it reaches the log.
    ASSERT_TRUE(store.CommitSettingsToFile());
    EXPECT_TRUE(logger->events.empty());
}

// A file may hold a number under another numeric type than the one its reader asks for (edited by
// hand, written by another version): it is read when the number converts without loss, and a
// warning is traced when it does not.
TEST_F(SettingsStore, ANumberOfAnotherNumericTypeIsReadWhenNothingIsLost)
{
    // Collects trace lines. It lives on the stack, so the previous handler is put back before the
    // test returns.
    struct Lines : zvcore::debug::TraceHandler {
        void HandleTrace(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } trace;
    zvcore::debug::TraceHandler* previous = zvcore::debug::InstallMasterTraceHandler(&trace);
    zvcore::debug::EnableTraceChannel("HvLog.Preferences");
    struct Case {
        const char16_t* text;
        const char16_t* type;
        std::function<bool(SettingsBaseImpl&)> check;
        bool warned;
    };
    // The decision depends on the value and not just on the pair of types. 40000 fits an unsigned
    // short, and 0.5 is exact in a float. But 5000000000 exceeds the int maximum of 2147483647,
    // and 0.1 as a double differs from the nearest float. A bool and a point are not numbers, so
    // they are not converted at all. Refused reads must leave the preset 9.
    const Case cases[] = {
        {u"1", u"int32", [](SettingsBaseImpl& s) { double v = 0; return s.GetValue(kMedia, u"k", v) && v == 1.0; }, false},
        {u"12", u"double", [](SettingsBaseImpl& s) { int v = 0; return s.GetValue(kMedia, u"k", v) && v == 12; }, false},
        {u"0.5", u"double", [](SettingsBaseImpl& s) { float v = 0; return s.GetValue(kMedia, u"k", v) && v == 0.5f; }, false},
        {u"40000", u"int64", [](SettingsBaseImpl& s) { unsigned short v = 0; return s.GetValue(kMedia, u"k", v) && v == 40000; }, false},
        {u"7", u"uint32", [](SettingsBaseImpl& s) { long long v = 0; return s.GetValue(kMedia, u"k", v) && v == 7; }, false},
        // What would change the value is ignored, with a warning.
        {u"2.5", u"double", [](SettingsBaseImpl& s) { int v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9; }, true},
        {u"-1", u"int32", [](SettingsBaseImpl& s) { unsigned v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9; }, true},
        {u"5000000000", u"int64", [](SettingsBaseImpl& s) { int v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9; }, true},
        {u"0.1", u"double", [](SettingsBaseImpl& s) { float v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9.0f; }, true},
        {u"true", u"bool", [](SettingsBaseImpl& s) { int v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9; }, true},
        {u"3;4", u"Point32", [](SettingsBaseImpl& s) { int v = 9; return !s.GetValue(kMedia, u"k", v) && v == 9; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zvcore::UTF16to8(c.text) + " as " + zvcore::UTF16to8(c.type));
        trace.lines.clear();
        store.RemoveKey(kMedia, u"k", nullptr);
        ASSERT_TRUE(store.SetValueAsString(kMedia, u"k", c.text, c.type, nullptr));
        EXPECT_TRUE(c.check(store));
        // The lines were cleared before the key was removed and rewritten, so this also shows that
        // those two steps trace nothing and that a refused read warns exactly once.
        EXPECT_EQ(trace.lines.size(), c.warned ? 1u : 0u);
        // The failed expectation above does not stop the test, so the emptiness check prevents
        // indexing into an empty vector.
        if (c.warned && !trace.lines.empty())
            EXPECT_NE(trace.lines[0].find("warning: the setting \"k\" of \"Root.Prefs.Media\""), std::string::npos)
                << trace.lines[0];
    }
    zvcore::debug::DisableTraceChannel("HvLog.Preferences");
    zvcore::debug::InstallMasterTraceHandler(previous);
}

TEST_F(SettingsStore, MismatchIsNotReportedWithoutTheTestFlag)
{
    std::vector<UTF16String> reports;
    auto previous = zvcore::utility::streams::SetDebugSink([&](const UTF16String& text) { reports.push_back(text); });
    // The flag is stored as an int32, and numbers are not converted to bool, so it counts as
    // unset. The mismatched write below is still refused; only the report is missing.
    store.SetValue<int>(u"Root.QETestFlags", u"ReportUnmatchedValueType", 1, nullptr); // flag of the wrong type
    store.SetValue<double>(kMedia, u"gain", 0.5, nullptr);
    EXPECT_FALSE(store.SetValue<int>(kMedia, u"gain", 7, nullptr));
    zvcore::utility::streams::SetDebugSink(previous);
    EXPECT_TRUE(reports.empty());
}

// Follows the change log from the writes to the logger. Changes collect in memory and are handed
// over when the store's own file has been committed; a later write to a key replaces its pending
// entry.
TEST_F(SettingsStore, ChangesReachTheUsageLoggerAfterTheOwnCommitOnly)
{
    hvtest::InstalledUsageLogger logger;
    store.SetValue<short>(kMedia, u"Int16", -5, nullptr);
    store.SetValue<unsigned>(kMedia, u"UInt32", 4294967295u, nullptr);
    store.SetValue<bool>(kMedia, u"Flag", true, nullptr);
    store.SetValue<UTF16String>(kMedia, u"Path", u"/home/someone/first.wav", nullptr);
    store.SetValue<UTF16String>(kMedia, u"Path", u"/home/someone/second.wav", nullptr); // replaces the first
    store.SetValue<int>(kMedia, u"Same", 1, nullptr);
    EXPECT_TRUE(logger->events.empty());

    // A commit elsewhere neither logs nor clears.
    ASSERT_TRUE(store.CommitSettingsToFile(FileAt(TempFolder() / "export.xml")));
    EXPECT_TRUE(logger->events.empty());

    ASSERT_TRUE(store.CommitSettingsToFile());
    // The expected text is computed with the same function, section and key the store uses. Only
    // the string value is hidden this way; numbers and bools are logged in plain text.
    const std::string hidden = zvcore::UTF16to8(app::Obfuscate(kMedia, u"Path", u"/home/someone/second.wav"));
    using Event = hvtest::RecordingUsageLogger::Event;
    // Events come sorted by key and not in the order of writing: Flag was written third but is
    // first here. Path appears once, with its second value.
    EXPECT_EQ(logger->events, (std::vector<Event>{{"Preferences", "Root.Prefs.Media:Flag", "true", ""},
                                                  {"Preferences", "Root.Prefs.Media:Int16", "-5", ""},
                                                  {"Preferences", "Root.Prefs.Media:Path", hidden, ""},
                                                  {"Preferences", "Root.Prefs.Media:Same", "1", ""},
                                                  {"Preferences", "Root.Prefs.Media:UInt32", "4294967295", ""}}));
    EXPECT_EQ(hidden.size(), 36u);

    // The log was cleared; an unchanged write adds nothing to it.
    logger->events.clear();
    store.SetValue<int>(kMedia, u"Same", 1, nullptr);
    ASSERT_TRUE(store.CommitSettingsToFile());
    EXPECT_TRUE(logger->events.empty());
}

TEST_F(SettingsStore, AboutToCommitFiresBeforeTheWriteAndItsValuesAreWritten)
{
    // Starts as true so that the test also fails if the signal does not fire.
    bool fileExistedDuringSignal = true;
    // The listener writes to the store while the commit is in progress. That works because the
    // tree is written out after the signal returns, so the new value ends up in the same file. The
    // scoped connection is destroyed before the flag it captures.
    boost::signals2::scoped_connection c = store.GetSettingsAboutToBeCommittedSignal()->connect([&] {
        fileExistedDuringSignal = fs::exists(OwnPath());
        store.SetValue<int>(kMedia, u"late", 42, nullptr);
    });
    ASSERT_TRUE(store.CommitSettingsToFile());
    EXPECT_FALSE(fileExistedDuringSignal);
    EXPECT_NE(hvtest::ReadFile(OwnPath()).find("late"), std::string::npos);
}

TEST_F(SettingsStore, ViewShowsChildSectionsThenEntries)
{
    store.SetValue<int>(u"Root.S.A", u"z", 0, nullptr);
    store.SetValue<int>(u"Root.S.B", u"z", 0, nullptr);
    store.SetValue<UTF16String>(u"Root.S", u"x", u"hello", nullptr);
    store.SetValue<int>(u"Root.S", u"y", 7, nullptr);
    zvcore::oUTF16StringStream out;
    EXPECT_TRUE(store.View(u"Root.S", out));
    // Child sections are listed by name only, without their own z entries. An int shows its type,
    // while a string is printed without one.
    EXPECT_EQ(out.str(), u"[A]\r\n[B]\r\nx = hello\r\ny = 7 (of type int32)\r\n");
    zvcore::oUTF16StringStream none;
    EXPECT_FALSE(store.View(u"Root.Missing", none));
    EXPECT_TRUE(none.str().empty());
}

TEST_F(SettingsStore, ViewOfSuspendedSections)
{
    zvcore::oUTF16StringStream empty;
    store.ViewSuspendedSignals(empty);
    EXPECT_EQ(empty.str(), u"Sections with Suspended Signals:\r\nNone.\r\n");
    store.SuspendSignaling(u"Root.B");
    store.SuspendSignaling(u"Root.A");
    store.SuspendSignaling(u"Root.C");
    store.ResumeSignaling(u"Root.C", false, nullptr);
    zvcore::oUTF16StringStream two;
    store.ViewSuspendedSignals(two);
    // The list is sorted by path, not by order of suspension: B was suspended before A. A resumed
    // section disappears from it at once.
    EXPECT_EQ(two.str(), u"Sections with Suspended Signals:\r\nRoot.A\r\nRoot.B\r\n");
    store.ResumeSignaling(u"Root.A", false, nullptr);
    store.ResumeSignaling(u"Root.B", false, nullptr);
    zvcore::oUTF16StringStream none;
    store.ViewSuspendedSignals(none);
    EXPECT_EQ(none.str(), u"Sections with Suspended Signals:\r\nNone.\r\n");
}

TEST_F(SettingsStore, LoadingReplacesTheTreeAndNotifiesRequestedSections)
{
    store.SetValue<int>(kMedia, u"kept", 1, nullptr);
    ASSERT_TRUE(store.CommitSettingsToFile());
    // Set after the commit, so it exists in memory only. Loading replaces the tree instead of
    // merging into it, and the value is lost.
    store.SetValue<int>(kMedia, u"dropped", 2, nullptr);
    // Nothing asked for a signal yet: the load emits nothing (and must not crash).
    ASSERT_TRUE(store.LoadSettingsFromFile());
    int value = 0;
    EXPECT_FALSE(store.GetValue(kMedia, u"dropped", value));

    Listener media(store, kMedia);
    Listener other(store, u"Root.Other");
    Listener held(store, u"Root.Held");
    store.SuspendSignaling(u"Root.Held");
    ASSERT_TRUE(store.LoadSettingsFromFile());
    // A load has no sender to name, so listeners get null. Root.Other is told as well, although
    // the file has no such section: what counts is that its signal was requested. The suspended
    // section stays silent.
    EXPECT_EQ(media.senders, std::vector<void*>{nullptr});
    EXPECT_EQ(other.senders, std::vector<void*>{nullptr});
    EXPECT_TRUE(held.senders.empty());

    // A serializer's tree replaces the whole tree too.
    app::Serializer source(32);
    source.SetValue(u"Root.Prefs.Other", u"only", u"1", u"int32");
    ASSERT_TRUE(store.LoadSettingsFromSerializer(source));
    EXPECT_FALSE(store.GetValue(kMedia, u"kept", value));
    EXPECT_TRUE(store.GetValue(u"Root.Prefs.Other", u"only", value));
    // One emission from the second file load and one from the serializer; the first file load ran
    // before this listener connected.
    EXPECT_EQ(media.senders.size(), 2u);
}

TEST_F(SettingsStore, EveryOperationNeedsAnInitializedStore)
{
    SettingsBaseImpl fresh(32, u"ApplicationSettings.xml");
    // The counter carries on from earlier failures, so the test compares against its value at this
    // point.
    const uint64_t before = zvcore::debug::FailedCheckCount();
    int value = 5;
    UTF16String text, type;
    zvcore::oUTF16StringStream out;
    EXPECT_FALSE(fresh.GetValue(kMedia, u"a", value));
    EXPECT_FALSE(fresh.SetValue(kMedia, u"a", 1, nullptr));
    EXPECT_FALSE(fresh.GetValueAsString(kMedia, u"a", text, type));
    EXPECT_FALSE(fresh.SetValueAsString(kMedia, u"a", u"1", u"int32", nullptr));
    EXPECT_FALSE(fresh.RemoveKey(kMedia, u"a", nullptr));
    EXPECT_FALSE(fresh.RemoveAllContentsOfSection(kMedia, nullptr));
    EXPECT_FALSE(fresh.View(kMedia, out));
    EXPECT_FALSE(fresh.LoadSettingsFromFile());
    EXPECT_FALSE(fresh.CommitSettingsToFile());
    // Nine calls above, one failed check each. Adding an operation to that list means raising this
    // number as well.
    EXPECT_EQ(zvcore::debug::FailedCheckCount(), before + 9);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(fs::exists(OwnPath()));
    // Signals work in any state.
    EXPECT_NE(fresh.GetSectionChangedSignal(kMedia), nullptr);
    EXPECT_TRUE(fresh.SuspendSignaling(kMedia));
}

TEST_F(SettingsStore, FirstRunStartsEmptyAndTheFirstCommitCreatesTheFile)
{
    SettingsBaseImpl first(32, u"ApplicationSettings.xml");
    first.Initialize(true, nullptr);
    bool flag = true;
    // A missing file is no error for a store: it starts with no entries, and the caller's preset
    // value survives the read.
    EXPECT_FALSE(first.GetValue(kMedia, u"anything", flag));
    EXPECT_TRUE(flag);
    // Terminating with true commits. No value was set, yet a file is written because none exists;
    // leaving an unchanged file alone applies to one that is already there.
    first.Terminate(true);
    EXPECT_NE(hvtest::ReadFile(OwnPath()).find("version=\"32\""), std::string::npos);
}

// A file the store could not read is the user's: it stays as it is until a value changes, and is
// then kept beside the new file.
TEST_F(SettingsStore, UnreadFileIsKeptUntilAValueChangesThenBackedUp)
{
    struct Case {
        const char* what;
        std::string content;
    };
    // Each content fails for a different reason: cut off in the middle of an element, valid XML of
    // another schema version, and bytes that are no XML. The last is given an explicit length of 9
    // because a plain C string would end at its leading zero byte.
    const Case cases[] = {
        {"malformed", "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><KeyVal Key=\"a\" Type=\"int32\">1"},
        {"other schema", "<Section label=\"Root\" version=\"31\"><Section label=\"Prefs\"/></Section>"},
        {"not XML", std::string("\x00\x01garbage", 9)},
    };
    for (const Case& c : cases) {
        // Also removes the backup left by the previous case, so that each case starts with no .bak
        // file.
        fs::remove_all(PrefsDir());
        hvtest::WriteFile(OwnPath(), c.content);
        SettingsBaseImpl s(32, u"ApplicationSettings.xml");
        s.Initialize(true, nullptr);
        s.Terminate(true);
        EXPECT_EQ(hvtest::ReadFile(OwnPath()), c.content) << c.what;
        EXPECT_FALSE(fs::exists(PrefsDir() / "ApplicationSettings.xml.bak")) << c.what;

        // A terminated store can be initialized again. It meets the same unreadable file, and this
        // time a value changes, so the commit must move the old contents aside before writing.
        s.Initialize(true, nullptr);
        ASSERT_TRUE(s.SetValue<int>(kMedia, u"a", 2, nullptr));
        EXPECT_TRUE(s.CommitSettingsToFile()) << c.what;
        EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml.bak"), c.content) << c.what;
        EXPECT_NE(hvtest::ReadFile(OwnPath()).find("version=\"32\""), std::string::npos) << c.what;
        // From now on the file is the store's own: later commits replace it without a new backup.
        s.SetValue<int>(kMedia, u"a", 3, nullptr);
        EXPECT_TRUE(s.CommitSettingsToFile());
        // A second backup would get this name, because .bak is already taken.
        EXPECT_FALSE(fs::exists(PrefsDir() / "ApplicationSettings.xml.bak.1")) << c.what;
        s.Terminate(false);
    }
}

TEST_F(SettingsStore, AnEarlierBackupIsNeverReplaced)
{
    hvtest::WriteFile(OwnPath(), "damaged");
    hvtest::WriteFile(PrefsDir() / "ApplicationSettings.xml.bak", "older backup");
    SettingsBaseImpl s(32, u"ApplicationSettings.xml");
    s.Initialize(true, nullptr);
    s.SetValue<int>(kMedia, u"a", 1, nullptr);
    // The name .bak is in use, so the unreadable file goes to .bak.1 and both old contents
    // survive.
    EXPECT_TRUE(s.CommitSettingsToFile());
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml.bak"), "older backup");
    EXPECT_EQ(hvtest::ReadFile(PrefsDir() / "ApplicationSettings.xml.bak.1"), "damaged");
    s.Terminate(false);
}

TEST_F(SettingsStore, CommitWithoutTheXMLLibraryFailsAndKeepsTheLog)
{
    hvtest::InstalledUsageLogger logger;
    store.SetValue<int>(kMedia, u"a", 1, nullptr);
    app::XMLLoader::Unload();
    EXPECT_FALSE(store.CommitSettingsToFile());
    EXPECT_FALSE(fs::exists(OwnPath()));
    // Needed for the second commit, and also so that the Unload in TearDown has a load to match.
    ASSERT_TRUE(app::XMLLoader::Load());
    ASSERT_TRUE(store.CommitSettingsToFile());
    // The failed commit sent nothing and kept the pending change, so it reaches the logger with
    // the first commit that succeeds.
    EXPECT_EQ(logger->events.size(), 1u);
}

} // namespace

namespace {

// The problems a store reports, as "kind: file name: reason".
struct ProblemLog {
    std::vector<std::string> lines;
    boost::signals2::scoped_connection connection;
    explicit ProblemLog(SettingsBaseImpl& store)
        : connection(store.GetFileProblemSignal()->connect(
              [this](app::SettingsFileProblem problem, const UTF16String& path, const std::string& reason) {
                  // Indexed by the numeric value of SettingsFileProblem, so the order here must
                  // follow the enumeration. A new enumerator needs an entry too, or the lookup
                  // would run past the end.
                  static const char* const kinds[] = {"damaged", "unreadable", "unwritable", "in use", "unusable"};
                  lines.push_back(std::string(kinds[static_cast<int>(problem)]) + ": " +
                                  fs::path(zvcore::UTF16to8(path)).filename().string() + ": " + reason);
              }))
    {
    }
};

} // namespace

// Damaged and unreadable files are reported with their reason when read, a missing one is a first
// run; a FIFO in the file's place is refused without waiting on it.
TEST_F(SettingsStore, ReadProblemsAreReportedWithTheirReason)
{
    ProblemLog problems(store);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* expected; // the start of the one report, or "" for none
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, ""},
        {"truncated",
         [](const fs::path& p) { hvtest::WriteFile(p, "<Section label=\"Root\" version=\"32\"><Section label=\"A\">"); },
         "damaged: ApplicationSettings.xml: XML FATAL ERROR: (line: 1, col: "},
        // A refusal says the line the parse stopped at, as the parser's own errors do.
        {"document type",
         [](const fs::path& p) {
             hvtest::WriteFile(p, "<?xml version=\"1.0\"?>\n<!DOCTYPE Section [<!ENTITY w \"wwww\">]><Section label=\"Root\" version=\"32\"/>");
         },
         "damaged: ApplicationSettings.xml: line 2: it has a document type declaration"},
        {"nested too deep",
         [](const fs::path& p) {
             std::string deep = "<Section label=\"Root\" version=\"32\">\n\n";
             for (int i = 0; i < 2000; ++i)
                 deep += "<Section label=\"a\">";
             hvtest::WriteFile(p, deep);
         },
         "damaged: ApplicationSettings.xml: line 3: it is nested deeper than a settings file may be"},
        {"other version",
         [](const fs::path& p) { hvtest::WriteFile(p, "<Section label=\"Root\" version=\"31\"/>"); },
         "damaged: ApplicationSettings.xml: it is of schema version 31, not 32"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "unreadable: ApplicationSettings.xml: it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left a file or nothing at all, and remove_all accepts both, as
        // well as a folder.
        fs::remove_all(OwnPath());
        c.make(OwnPath());
        problems.lines.clear();
        EXPECT_FALSE(store.LoadSettingsFromFile());
        if (*c.expected == '\0') {
            EXPECT_TRUE(problems.lines.empty());
            continue;
        }
        ASSERT_EQ(problems.lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The column number and the parser's own wording after it are left open.
        EXPECT_EQ(problems.lines[0].rfind(c.expected, 0), 0u) << problems.lines[0];
    }
    fs::remove_all(OwnPath());
    hvtest::WatchedFifo fifo(OwnPath());
    problems.lines.clear();
    EXPECT_FALSE(store.LoadSettingsFromFile());
    EXPECT_EQ(problems.lines, std::vector<std::string>{"unreadable: ApplicationSettings.xml: it is not a regular file"});
    // Changed values cannot be kept: the FIFO is no file to back up, and it is not replaced.
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"k", 1, nullptr));
    problems.lines.clear();
    EXPECT_FALSE(store.CommitSettingsToFile());
    ASSERT_EQ(problems.lines.size(), 1u);
    EXPECT_EQ(problems.lines[0].rfind("unwritable: ApplicationSettings.xml: ", 0), 0u);
    // Neither the load nor the commit may open the FIFO, since an open can block until another
    // process takes the other end.
    EXPECT_FALSE(fifo.WasOpened());
    EXPECT_FALSE(fs::is_regular_file(OwnPath()));
}

TEST_F(SettingsStore, FailedCommitsAreReportedWithTheirReason)
{
    ProblemLog problems(store);
    fs::create_directory(OwnPath()); // a folder where the file goes
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"k", 1, nullptr));
    EXPECT_FALSE(store.CommitSettingsToFile());
    ASSERT_EQ(problems.lines.size(), 1u);
    // Here the reason itself holds the full path, so the expected text is built from the folder of
    // this run.
    EXPECT_EQ(problems.lines[0], "unwritable: ApplicationSettings.xml: " + OwnPath().string() + " is a folder.");
    EXPECT_TRUE(fs::is_directory(OwnPath()));

    // While writes are refused the own file is not written, and a commit that would have saved
    // changes says why.
    fs::remove(OwnPath());
    problems.lines.clear();
    // The reason given here is passed on word for word in the report. The value set above is still
    // unsaved, because the commit onto the folder failed.
    store.SetOwnFileWritesRefused(true, "another process is using the preferences folder");
    EXPECT_FALSE(store.CommitSettingsToFile());
    EXPECT_EQ(problems.lines,
              std::vector<std::string>{"unwritable: ApplicationSettings.xml: another process is using the preferences folder"});
    EXPECT_FALSE(fs::exists(OwnPath()));
    store.SetOwnFileWritesRefused(false, {});
    // Lifting the refusal is enough: the change is still pending and is written now, without
    // setting it again.
    EXPECT_TRUE(store.CommitSettingsToFile());
    EXPECT_TRUE(fs::is_regular_file(OwnPath()));
}

// A commit goes through one temporary file beside the target, renamed over it.
TEST_F(SettingsStore, ACommitMakesOneTemporaryFile)
{
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"k", 1, nullptr));
    ASSERT_TRUE(store.CommitSettingsToFile()); // the file exists: the next commit replaces it
    // Non-blocking, so that the read loop below ends when the queue is empty instead of waiting
    // for another event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, PrefsDir().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    ASSERT_TRUE(store.SetValue<int>(kMedia, u"k", 2, nullptr));
    ASSERT_TRUE(store.CommitSettingsToFile());
    std::vector<std::string> created;
    // The kernel's event structures are read in place from this buffer, so it needs their
    // alignment.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Events without a name have length 0 and are skipped. The rename also arrives, as a
            // moved-to event, but only creations are counted.
            if (event->len > 0 && (event->mask & IN_CREATE))
                created.emplace_back(event->name);
            // Events vary in size: the fixed header is followed by len bytes of name, padding
            // included. Stepping by the header alone would land inside the name.
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].rfind(".ApplicationSettings.xml.~hvsave", 0), 0u) << created[0];
    // Only the settings file is left, so the temporary one was renamed and not copied and
    // forgotten.
    EXPECT_EQ(std::distance(fs::directory_iterator(PrefsDir()), fs::directory_iterator()), 1);
}

// Shut-down leaves an own file that already holds every setting as it is (the same file, not a
// rewritten copy); a value changed in the run, by the run or by a commit listener, is written.
TEST_F(SettingsStore, ShutDownRewritesTheOwnFileOnlyWhenSomethingChanged)
{
    struct Case {
        const char* what;
        std::function<void(SettingsBaseImpl&)> during; // what the run does
        bool listenerChanges;
        bool rewritten;
    };
    const Case cases[] = {
        {"nothing changed", [](SettingsBaseImpl&) {}, false, false},
        {"a value set to what it was", [](SettingsBaseImpl& s) { s.SetValue<int>(kMedia, u"a", 1, nullptr); }, false, false},
        {"a value changed", [](SettingsBaseImpl& s) { s.SetValue<int>(kMedia, u"a", 2, nullptr); }, false, true},
        {"a key removed", [](SettingsBaseImpl& s) { s.RemoveKey(kMedia, u"a", nullptr); }, false, true},
        {"a listener's change", [](SettingsBaseImpl&) {}, true, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a file written by a store of its own, holding a = 1, and drops
        // what the previous case changed.
        fs::remove_all(PrefsDir());
        {
            SettingsBaseImpl first(32, u"ApplicationSettings.xml");
            first.Initialize(true, nullptr);
            first.SetValue<int>(kMedia, u"a", 1, nullptr);
            first.Terminate(true);
        }
        // Identifies the file itself and not its contents. A commit creates the new file while the
        // old one still exists, so the two cannot share an inode number, and an equal number means
        // no rewrite. Returns 0 when there is no file.
        const auto inode = [&] {
            struct stat st {};
            return ::stat(OwnPath().c_str(), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode();
        ASSERT_NE(before, 0u) << c.what;
        SettingsBaseImpl s(32, u"ApplicationSettings.xml");
        s.Initialize(true, nullptr);
        // Fires at shut-down even if the run changed nothing, so whether to write has to be
        // decided after the listeners have run. Otherwise the last case would lose its value.
        boost::signals2::scoped_connection listener = s.GetSettingsAboutToBeCommittedSignal()->connect([&] {
            if (c.listenerChanges)
                s.SetValue<int>(kMedia, u"late", 42, nullptr);
        });
        c.during(s);
        s.Terminate(true);
        EXPECT_EQ(inode() != before, c.rewritten) << c.what;
        EXPECT_EQ(hvtest::ReadFile(OwnPath()).find("late") != std::string::npos, c.listenerChanges) << c.what;
    }
    // An explicit commit always writes.
    SettingsBaseImpl s(32, u"ApplicationSettings.xml");
    // Works on the file left by the last case and changes nothing, so a new inode after the commit
    // can come only from the explicit call.
    s.Initialize(true, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(OwnPath().c_str(), &st), 0);
    const auto before = st.st_ino;
    ASSERT_TRUE(s.CommitSettingsToFile());
    ASSERT_EQ(::stat(OwnPath().c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before);
    s.Terminate(false);
}
