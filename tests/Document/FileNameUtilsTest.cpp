#include <string>

#include <gtest/gtest.h>

#include "Document/FileNameUtils.h"
#include "Document/NewFileName.h"
#include "Preferences/ApplicationSettings.h"
#include "DocumentTestSupport.h"
#include "TempFolders.h"
#include "TestDocument.h"

namespace {

using app::ApplicationSettings;
using zvcore::UTF16String;

// The replacement character comes from the application settings, started for each test without
// reading or writing a file. The store outlives the test, so the key is removed on both ends.
class WithSettings : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        ApplicationSettings::Get().Initialize(false, ApplicationSettings::ApplicationSettingsFile, nullptr);
        RemoveReplacementText();
    }
    void TearDown() override
    {
        RemoveReplacementText();
        ApplicationSettings::Get().Terminate(ApplicationSettings::ApplicationSettingsFile, false);
        IsolatedFolders::TearDown();
    }
    static void RemoveReplacementText()
    {
        ApplicationSettings::Get().RemoveKey(u"Root.Prefs.Data", u"IllegalFilenameReplacementChar", nullptr,
                                             ApplicationSettings::ApplicationSettingsFile);
    }
    static void SetReplacementText(const UTF16String& text)
    {
        ASSERT_TRUE(ApplicationSettings::Get().SetValue(u"Root.Prefs.Data", u"IllegalFilenameReplacementChar", text,
                                                        nullptr, ApplicationSettings::ApplicationSettingsFile));
    }
};

using BuildFilenameString = WithSettings;
using ReplaceIllegalCharacters = WithSettings;

UTF16String Expand(const UTF16String& filenameTemplate, unsigned track = 7)
{
    return app::BuildFilenameString(filenameTemplate, u"Name", u"Title", u"Artist", u"Album", u"Genre",
                                    u"2024-05-01", track);
}

struct TemplateRow {
    const char16_t* filenameTemplate;
    const char16_t* expected;
};

TEST_F(BuildFilenameString, ExpandsPlaceholders)
{
    const TemplateRow rows[] = {
        {u"%N", u"Name"},
        {u"%n", u"Name"},                                 // letter case is ignored
        {u"%S-%a-%D-%g-%T-%y", u"Title-Artist-Album-Genre-7-2024-05-01"},
        {u"%A\\%D\\%T %S", u"Artist\\Album\\7 Title"},    // "\" in the template makes sub-folders
        {u"%A/%S", u"Artist/Title"},                      // so does "/"
        {u"take %", u"take %"},                           // a trailing "%" stays
        {u"%", u"%"},
        {u"100%X%N", u"100%XName"},                       // no placeholder: left alone
        {u"%%N", u"%Name"},                               // there is no escape for "%"
        {u"plain", u"plain"},
    };
    for (const TemplateRow& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.filenameTemplate));
        EXPECT_EQ(Expand(row.filenameTemplate), row.expected);
    }
}

TEST_F(BuildFilenameString, TrackNumberIsPlainDecimal)
{
    EXPECT_EQ(Expand(u"%T", 7), u"7");
    EXPECT_EQ(Expand(u"%T", 0), u"0");
    EXPECT_EQ(Expand(u"%T", 4294967295u), u"4294967295");
}

TEST_F(BuildFilenameString, EmptyTemplateGivesTheName)
{
    EXPECT_EQ(Expand(u""), u"Name");
}

TEST_F(BuildFilenameString, ValuesAreNotScannedAgain)
{
    // A value holding a placeholder is inserted as it is, and the scan ends.
    EXPECT_EQ(app::BuildFilenameString(u"%N%S%N", u"%S%N", u"%%", u"", u"", u"", u"", 0), u"%S%N%%%S%N");
}

TEST_F(BuildFilenameString, OutsideTextNeverLeavesTheFolder)
{
    // Separators inside values are replaced ("-" by default); the template's own stay.
    EXPECT_EQ(app::BuildFilenameString(u"%A\\%S", u"", u"Back/In\\Black", u"AC/DC", u"", u"", u"", 0),
              u"AC-DC\\Back-In-Black");
    // A value that is "." or ".." cannot become a folder step.
    EXPECT_EQ(app::BuildFilenameString(u"%A\\%S", u"", u"x", u"..", u"", u"", u"", 0), u"--\\x");
    EXPECT_EQ(app::BuildFilenameString(u"%A/%S", u"", u"x", u".", u"", u"", u"", 0), u"-/x");
    // Nor can the template climb out or start at the root.
    EXPECT_EQ(Expand(u"..\\..\\%N"), u"--\\--\\Name");
    EXPECT_EQ(Expand(u"/etc/%N"), u"etc/Name");
    EXPECT_EQ(Expand(u"\\\\%N"), u"Name");
    EXPECT_EQ(Expand(u"a/./b/../%N"), u"a/-/b/--/Name");
    // ".." inside a longer component is an ordinary name.
    EXPECT_EQ(Expand(u"..%N"), u"..Name");
    // A NUL inside a value is replaced too.
    EXPECT_EQ(app::BuildFilenameString(u"%S", u"", UTF16String(u"a\0b", 3), u"", u"", u"", u"", 0), u"a-b");
}

TEST_F(BuildFilenameString, EmptyResultGetsTheDefaultName)
{
    // Nothing left: the name, cleaned the same way ...
    EXPECT_EQ(app::BuildFilenameString(u"%A", u"Name", u"", u"", u"", u"", u"", 0), u"Name");
    EXPECT_EQ(app::BuildFilenameString(u"\\", u"Name", u"", u"", u"", u"", u"", 0), u"Name");
    EXPECT_EQ(app::BuildFilenameString(u"", u"../x", u"", u"", u"", u"", u"", 0), u"..-x");
    // ... and without a name, the default name of a new file.
    EXPECT_EQ(app::BuildFilenameString(u"%A", u"", u"", u"", u"", u"", u"", 0), app::utility::GetNewFileName());
    EXPECT_EQ(app::BuildFilenameString(u"", u"", u"", u"", u"", u"", u"", 0), app::utility::GetNewFileName());
}

TEST_F(BuildFilenameString, ReadsTheDocumentsMetadata)
{
    auto document = doctest::TestDocument::Create();
    // A document without metadata: empty values and track 0.
    EXPECT_EQ(app::BuildFilenameString(u"[%S|%A|%D|%G|%T|%Y] %N", u"Name", document), u"[||||0|] Name");
    document->asset = doctest::MakeAssetWithMetadata();
    EXPECT_EQ(app::BuildFilenameString(u"[%S|%A|%D|%G|%T|%Y] %N", u"Name", document), u"[||||0|] Name");

    document->SetAudioTitle(u"Title");
    document->SetArtist(u"Artist");
    document->SetAlbum(u"Album");
    document->SetGenre(u"Genre");
    document->SetTrackNumber(7);
    document->SetCreationDate(u"2024");
    EXPECT_EQ(app::BuildFilenameString(u"[%S|%A|%D|%G|%T|%Y] %N", u"Name", document),
              u"[Title|Artist|Album|Genre|7|2024] Name");
}

TEST_F(BuildFilenameString, NullDocumentReadsAsEmpty)
{
    EXPECT_EQ(app::BuildFilenameString(u"%S%T%N", u"Name", nullptr), u"0Name");
}

struct NameRow {
    const char16_t* name;
    bool treatAsPath;
    bool valid;
};

TEST(IsValidFileName, Table)
{
    const NameRow rows[] = {
        {u"", false, false},
        {u"", true, false},
        {u"song.wav", false, true},
        {u"   ", false, false},                        // only blanks
        {u"\t\u00A0\u2003\u3000", false, false},       // other blanks
        {u" a ", false, true},
        {u"a/b", false, false},                        // "/" is illegal in a name
        {u"a\\b", false, true},                        // "\" is an ordinary character here
        {u".", false, false},                          // reserved
        {u"..", false, false},
        {u"...", false, true},
        {u".hidden", false, true},
        {u"CON", false, false},                        // device names of other systems
        {u"con.txt", false, false},
        {u"Lpt9", false, false},
        {u"COM1 .wav", false, false},
        {u"COM0", false, true},
        {u"CONSOLE", false, true},
        {u"xCON", false, true},
        {u"sub\\dir\\song.wav", true, true},          // a relative path of valid parts
        {u"sub/dir/song.wav", true, true},
        {u"sub\\\\song.wav", true, true},              // doubled separators are skipped
        {u"\\\\\\", true, false},                       // separators only name no file
        {u"/", true, false},
        {u"//", true, false},
        {u"/etc/passwd", true, false},                 // an absolute path leaves the folder
        {u"\\server\\share.wav", true, false},
        {u"sub/", true, true},                         // a trailing separator is skipped
        {u"sub\\..\\song.wav", true, false},           // no part may climb out
        {u"../song.wav", true, false},
        {u"./song.wav", true, false},
        {u"sub\\   \\song.wav", true, false},          // a blank part
        {u"sub\\nul\\song.wav", true, false},          // a reserved part
        {u"..", true, false},
    };
    for (const NameRow& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.name) + (row.treatAsPath ? " (path)" : ""));
        EXPECT_EQ(app::IsValidFileName(row.name, row.treatAsPath), row.valid);
    }
    EXPECT_FALSE(app::IsValidFileName(UTF16String(u"a\0b", 3), false));
}

TEST(IsValidFileName, LengthIsCountedInUtf8Bytes)
{
    EXPECT_TRUE(app::IsValidFileName(UTF16String(255, u'a'), false));
    EXPECT_FALSE(app::IsValidFileName(UTF16String(256, u'a'), false));
    // "\u20AC" takes three bytes in UTF-8: 85 fit, 86 do not.
    EXPECT_TRUE(app::IsValidFileName(UTF16String(85, u'\u20AC'), false));
    EXPECT_FALSE(app::IsValidFileName(UTF16String(86, u'\u20AC'), false));
    // In a path the limit holds per part.
    EXPECT_TRUE(app::IsValidFileName(UTF16String(200, u'a') + u"/" + UTF16String(200, u'b'), true));
    EXPECT_FALSE(app::IsValidFileName(u"sub/" + UTF16String(256, u'b'), true));
}

TEST(IsReservedOSName, Table)
{
    const struct {
        const char16_t* name;
        bool reserved;
    } rows[] = {
        {u"", false},         {u"   ", false},   {u"a/b", false},  {u"song", false},
        {u".", true},         {u"..", true},     {u"...", false},  {u"CON", true},
        {u"prn.wav", true},   {u"Aux", true},    {u"NUL.", true},  {u"COM5", true},
        {u"lpt1.txt", true},  {u"LPT10", false}, {u"con_", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.name));
        EXPECT_EQ(app::IsReservedOSName(row.name), row.reserved);
    }
}

TEST_F(ReplaceIllegalCharacters, UsesTheDefaultReplacement)
{
    // The preference is absent: "-".
    const struct {
        const char16_t* before;
        const char16_t* after;
    } rows[] = {
        {u"a/b", u"a-b"},
        {u"a\\b", u"a\\b"},   // legal here
        {u"..", u"--"},        // reserved names are changed too
        {u".", u"-"},
        {u"song", u"song"},
        {u"//", u"--"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.before));
        UTF16String name = row.before;
        app::ReplaceIllegalCharacters(name);
        EXPECT_EQ(name, row.after);
    }
    UTF16String withNul(u"a\0b", 3);
    app::ReplaceIllegalCharacters(withNul);
    EXPECT_EQ(withNul, u"a-b");
}

TEST_F(ReplaceIllegalCharacters, UsesThePreferredReplacement)
{
    const struct {
        const char16_t* preference;
        const char16_t* before;
        const char16_t* after;
    } rows[] = {
        {u"_", u"a/b/c", u"a_b_c"},
        {u"+-", u"a/b", u"a+b"},  // the first character only
        {u"", u"a/b", u"ab"},     // an empty text drops the characters
        {u"/", u"a/b", u"ab"},    // so does an illegal replacement
        {u"", u"..", u"__"},
        {u"", u"/", nullptr},     // nothing left: the default name of a new file
        {u"", u"//", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.preference) + " " + zvcore::UTF16to8(row.before));
        SetReplacementText(row.preference);
        UTF16String name = row.before;
        app::ReplaceIllegalCharacters(name);
        EXPECT_EQ(name, row.after ? UTF16String(row.after) : app::utility::GetNewFileName());
    }
}

TEST_F(BuildFilenameString, ValuesUseThePreferredReplacement)
{
    SetReplacementText(u"_");
    EXPECT_EQ(app::BuildFilenameString(u"%A\\%S", u"", u"a\\b", u"AC/DC", u"", u"", u"", 0), u"AC_DC\\a_b");
    SetReplacementText(u"");
    EXPECT_EQ(app::BuildFilenameString(u"%A\\%S", u"", u"a\\b", u"AC/DC", u"", u"", u"", 0), u"ACDC\\ab");
    EXPECT_EQ(app::BuildFilenameString(u"%A\\%S", u"", u"x", u"..", u"", u"", u"", 0), u"__\\x");
    SetReplacementText(u"\\"); // a separator as replacement would split the value: dropped
    EXPECT_EQ(app::BuildFilenameString(u"%A", u"", u"", u"AC/DC", u"", u"", u"", 0), u"ACDC");
}

TEST_F(ReplaceIllegalCharacters, LeavesTheEmptyNameAlone)
{
    UTF16String name;
    app::ReplaceIllegalCharacters(name);
    EXPECT_EQ(name, u"");
}

TEST(NewFileName, AskingTwiceGivesTheSameName)
{
    UTF16String first = app::utility::GetNewFileName();
    EXPECT_EQ(app::utility::GetNewFileName(), first);
    ASSERT_EQ(first.rfind(u"Untitled ", 0), 0u);
    unsigned long number = std::stoul(zvcore::UTF16to8(first.substr(9)));

    app::utility::IncrementNewFileNameCount();
    EXPECT_EQ(app::utility::GetNewFileName(), u"Untitled " + zvcore::AsciiToUTF16(std::to_string(number + 1)));
}

} // namespace
