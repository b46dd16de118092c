/*
 * Checks a store of sections addressed by dotted paths such as "Root.Prefs", together with its
 * writing to and reading from XML files. The fixture gives each test a temporary folder and a
 * serializer of schema version 7. Tests fill the tree through SetValue or ReadText and look at it
 * through Value and Sections, or compare the text of a written file. Reading and writing need the
 * XML library loaded and, for reading, a file of the same version; a failed read must leave the
 * tree as it was. The final test shares one serializer between threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Preferences/Serializer.h"
#include "TempFolders.h"
#include "XMLTestSupport.h"

using app::Serializer;
using xmltest::U16;
using Names = std::vector<zvcore::UTF16String>;

namespace {

class SerializerTest : public ::testing::Test {
protected:
    // Members are constructed in this order and destroyed in reverse, so this one outlives the
    // folder and the serializer.
    xmltest::LoadedLibrary library;
    hvtest::TempDir dir;
    // The version that written files carry and that read files must match, hence version="7" in
    // the XML texts below.
    Serializer serializer{7};
    // Starts away from zero so that a test can see ReadFile setting it, even when the read fails.
    uint32_t version = 99;

    // Empties the tree before reading, so whatever a test finds after a successful read came from
    // the given text. The version found in the file is left in the version member.
    bool ReadText(const std::string& xml)
    {
        const auto path = hvtest::WriteFile(dir / "in.xml", xml);
        serializer.RemoveAllSections();
        return serializer.ReadFile(U16(path), version);
    }
    // The type is taken by value because GetValue may overwrite it with the stored one. The error
    // code is dropped, so a type mismatch still returns the stored text; the placeholder shows
    // when nothing was delivered.
    zvcore::UTF16String Value(const zvcore::UTF16String& path, const zvcore::UTF16String& key,
                              zvcore::UTF16String type = u"string")
    {
        zvcore::UTF16String value = u"<none>";
        serializer.GetValue(path, key, value, type);
        return value;
    }
    Names Sections(const zvcore::UTF16String& path)
    {
        // The placeholder keeps an untouched list apart from a truly empty one, which is what
        // tests expecting Names{} depend on.
        Names names{u"<none>"};
        serializer.GetSections(path, names);
        return names;
    }
};

} // namespace

TEST_F(SerializerTest, SetValueCreatesTheMissingSections)
{
    EXPECT_EQ(serializer.SetValue(u"Root.Prefs", u"k", u"v", u"string"), app::kSerializerNoError);
    EXPECT_EQ(Sections(u"Root"), Names{u"Prefs"});
    // Empty parts of a path are skipped, so ".Root..Prefs." means Root.Prefs. That section exists
    // and has no children, which gives an empty list and not an error.
    EXPECT_EQ(Sections(u".Root..Prefs."), Names{});
    EXPECT_EQ(Value(u"Root..Prefs", u"k"), u"v");
}

TEST_F(SerializerTest, TypeMismatchKeepsTheStoredValueAndReportsItsType)
{
    serializer.SetValue(u"Root.Prefs", u"k", u"5", u"int32");
    EXPECT_EQ(serializer.SetValue(u"Root.Prefs", u"k", u"x", u"string"), app::kSerializerTypeMismatch);
    // The type goes in as the expected one and comes back as the stored one. The first read asks
    // for "string", reports a mismatch, yet delivers "5" and "int32"; the same call repeated then
    // succeeds.
    zvcore::UTF16String value, type = u"string";
    EXPECT_EQ(serializer.GetValue(u"Root.Prefs", u"k", value, type), app::kSerializerTypeMismatch);
    EXPECT_EQ(value, u"5");
    EXPECT_EQ(type, u"int32");
    EXPECT_EQ(serializer.GetValue(u"Root.Prefs", u"k", value, type), app::kSerializerNoError);
}

TEST_F(SerializerTest, PathOperationsReportTheirErrors)
{
    serializer.SetValue(u"Root.Prefs", u"k", u"v", u"string");
    zvcore::UTF16String value, type = u"string";
    Names names;
    Serializer::KeyValueMap map;
    // The calls run in order while the array is being initialised, against one tree; the loop
    // below only compares the codes. Paths of dots alone name no section, so clearing or removing
    // through them is refused instead of wiping the whole tree.
    struct Case {
        const char* what;
        app::E_SerializerError result, expected;
    } cases[] = {
        {"get, empty path", serializer.GetValue(u"", u"k", value, type), app::kSerializerSectionNotFound},
        {"get, empty key", serializer.GetValue(u"Root.Prefs", u"", value, type), app::kSerializerEmptyKey},
        {"get, no section", serializer.GetValue(u"Root.None", u"k", value, type), app::kSerializerSectionNotFound},
        {"get, no key", serializer.GetValue(u"Root.Prefs", u"x", value, type), app::kSerializerKeyNotFound},
        {"set, empty path", serializer.SetValue(u"", u"k", u"v", u"string"), app::kSerializerSectionNotFound},
        {"set, empty key", serializer.SetValue(u"Root", u"", u"v", u"string"), app::kSerializerEmptyKey},
        {"sections, empty path", serializer.GetSections(u"", names), app::kSerializerSectionNotFound},
        {"sections, no section", serializer.GetSections(u"Nope", names), app::kSerializerSectionNotFound},
        {"map, no section", serializer.GetKeyValueMap(u"Root.Nope", map), app::kSerializerSectionNotFound},
        {"remove key, absent", serializer.RemoveKey(u"Root.Prefs", u"absent"), app::kSerializerNoError},
        {"remove key, empty key", serializer.RemoveKey(u"Root.Prefs", u""), app::kSerializerEmptyKey},
        {"remove key, no section", serializer.RemoveKey(u"X", u"k"), app::kSerializerSectionNotFound},
        {"clear root container", serializer.RemoveAllContentsOfSection(u"."), app::kSerializerSectionNotFound},
        {"remove root container", serializer.RemoveSectionAndChildrenAndNextSiblings(u".."), app::kSerializerSectionNotFound},
        {"clear, empty path", serializer.RemoveAllContentsOfSection(u""), app::kSerializerSectionNotFound},
        {"remove, no section", serializer.RemoveSectionAndChildrenAndNextSiblings(u"Root.X"), app::kSerializerSectionNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // None of the refused calls may have touched the stored value.
    EXPECT_EQ(Value(u"Root.Prefs", u"k"), u"v");
}

TEST_F(SerializerTest, RemovingASectionTakesItsFollowingSiblings)
{
    for (auto name : {u"Root.A", u"Root.B", u"Root.C"})
        serializer.SetValue(name, u"k", u"v", u"string");
    EXPECT_EQ(serializer.RemoveSectionAndChildrenAndNextSiblings(u"Root.B"), app::kSerializerNoError);
    EXPECT_EQ(Sections(u"Root"), Names{u"A"});
    // B is created again behind A, so removing A takes both. Root itself stays, and its list is
    // empty rather than an error.
    serializer.SetValue(u"Root.B", u"k", u"v", u"string");
    EXPECT_EQ(serializer.RemoveSectionAndChildrenAndNextSiblings(u"Root.A"), app::kSerializerNoError);
    EXPECT_EQ(Sections(u"Root"), Names{});
}

TEST_F(SerializerTest, RemoveAllContentsKeepsTheSection)
{
    // Setting this path creates Root.A on the way, so the section holds both a child and a key
    // when it is cleared.
    serializer.SetValue(u"Root.A.Deep", u"k", u"v", u"string");
    serializer.SetValue(u"Root.A", u"k", u"v", u"string");
    EXPECT_EQ(serializer.RemoveAllContentsOfSection(u"Root.A"), app::kSerializerNoError);
    EXPECT_EQ(Sections(u"Root"), Names{u"A"});
    EXPECT_EQ(Sections(u"Root.A"), Names{});
    // The stale entry shows that the map is replaced, not added to.
    Serializer::KeyValueMap map{{u"stale", {}}};
    EXPECT_EQ(serializer.GetKeyValueMap(u"Root.A", map), app::kSerializerNoError);
    EXPECT_TRUE(map.empty());
}

TEST_F(SerializerTest, WritesTheSettingsLayout)
{
    // Key b is set before a, but the file lists a first: entries are written in key order.
    // Sections keep the order of creation, so Prefs comes before Other.
    serializer.SetValue(u"Root.Prefs", u"b", u"2", u"int32");
    serializer.SetValue(u"Root.Prefs", u"a", u"x<&>\"y", u"string");
    serializer.SetValue(u"Root.Prefs.Inner", u"e", u"", u"string");
    serializer.SetValue(u"Root.Other", u"c", u"true", u"bool");
    const auto path = dir / "out.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));
    // The comparison is exact to the byte. The version stands on the top section alone, blank
    // lines separate the sections directly below it, a quote in text stays as it is, an empty
    // value gets an opening and a closing tag, and no newline ends the file.
    EXPECT_EQ(hvtest::ReadFile(path),
              "\n"
              "<Section label=\"Root\" version=\"7\">\n"
              "\n"
              "  <Section label=\"Prefs\">\n"
              "    <KeyVal Key=\"a\" Type=\"string\">x&lt;&amp;&gt;\"y</KeyVal>\n"
              "    <KeyVal Key=\"b\" Type=\"int32\">2</KeyVal>\n"
              "    <Section label=\"Inner\">\n"
              "      <KeyVal Key=\"e\" Type=\"string\"></KeyVal>\n"
              "    </Section>\n"
              "  </Section>\n"
              "\n"
              "  <Section label=\"Other\">\n"
              "    <KeyVal Key=\"c\" Type=\"bool\">true</KeyVal>\n"
              "  </Section>\n"
              "\n"
              "</Section>");
}

TEST_F(SerializerTest, WriteAndReadBackGiveTheSameTree)
{
    // Mixes markup characters, both quotes, a tab, characters of two, three and four bytes in
    // UTF-8 (the last a surrogate pair in UTF-16), and "]]>", which XML does not allow bare in
    // text.
    const zvcore::UTF16String tricky = u"&<>\"' \u00e9\u4e2d\U0001F600 ]]> \t end";
    serializer.SetValue(u"Root.Prefs", u"text", tricky, u"string");
    serializer.SetValue(u"Root.Prefs", u"empty", u"", u"float");
    // Labels and keys are written as attributes, so their special characters take a different
    // route from those in the text above.
    serializer.SetValue(u"Root.Prefs.A&B", u"k<", u"1", u"int16");
    serializer.SetValue(u"Root.Prefs.Twin", u"n", u"1", u"int32");
    const auto path = dir / "round.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));

    Serializer other(7);
    uint32_t fileVersion = 0;
    ASSERT_TRUE(other.ReadFile(U16(path), fileVersion));
    EXPECT_EQ(fileVersion, 7u);
    zvcore::UTF16String value, type = u"string";
    EXPECT_EQ(other.GetValue(u"Root.Prefs", u"text", value, type), app::kSerializerNoError);
    EXPECT_EQ(value, tricky);
    // The expected type has to be set before each read of another type, or the read would report a
    // mismatch.
    type = u"float";
    EXPECT_EQ(other.GetValue(u"Root.Prefs", u"empty", value, type), app::kSerializerNoError);
    EXPECT_EQ(value, u"");
    type = u"int16";
    EXPECT_EQ(other.GetValue(u"Root.Prefs.A&B", u"k<", value, type), app::kSerializerNoError);
    Names names;
    other.GetSections(u"Root.Prefs", names);
    EXPECT_EQ(names, (Names{u"A&B", u"Twin"}));

    // And the second write of what was read is the same file.
    const auto again = dir / "again.xml";
    ASSERT_TRUE(other.WriteFile(U16(again)));
    EXPECT_EQ(hvtest::ReadFile(again), hvtest::ReadFile(path));
}

TEST_F(SerializerTest, MissingFileAndEmptyPathFail)
{
    EXPECT_FALSE(serializer.ReadFile(U16(dir / "absent.xml"), version));
    EXPECT_EQ(version, 0u);
    // The failed read above left 0, so a fresh value is needed to show that an empty path resets
    // the version too.
    version = 5;
    EXPECT_FALSE(serializer.ReadFile(u"", version));
    EXPECT_EQ(version, 0u);
    EXPECT_FALSE(serializer.WriteFile(U16(dir / "empty.xml"))); // nothing to write
    serializer.SetValue(u"Root", u"k", u"v", u"string");
    // The tree has content now, so the empty path is the one reason left to fail.
    EXPECT_FALSE(serializer.WriteFile(u""));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.xml"));
}

TEST_F(SerializerTest, ReadAndWriteNeedTheLibrary)
{
    serializer.SetValue(u"Root.A", u"k", u"v", u"string");
    const auto path = dir / "f.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));
    // The library is unloaded through a static call, not through the serializer, yet the existing
    // serializer loses the ability to read and write. Its tree is still in memory.
    app::XMLLoader::Unload();
    EXPECT_FALSE(serializer.ReadFile(U16(path), version));
    EXPECT_FALSE(serializer.WriteFile(U16(dir / "g.xml")));
    EXPECT_TRUE(Serializer::InitSerializerResources());
    // Without this the value checked below could be the one set at the start instead of the one
    // read from the file.
    serializer.RemoveAllSections();
    EXPECT_TRUE(serializer.ReadFile(U16(path), version));
    EXPECT_EQ(version, serializer.GetSchemaVersion());
    EXPECT_EQ(Value(u"Root.A", u"k"), u"v");
    Serializer::DestroySerializerResources();
    EXPECT_FALSE(app::XMLLoader::IsLoaded());
    // Puts back the loaded state in which the test body began.
    app::XMLLoader::Load();
}

TEST_F(SerializerTest, VersionMustMatch)
{
    // A refused file still reports the version found in it: leading digits count, so "8x" gives 8,
    // and a missing or empty version gives 0.
    struct Case {
        const char* root;
        uint32_t expectedVersion;
    } cases[] = {
        {"<Section label=\"Root\">", 0},              // no version
        {"<Section label=\"Root\" version=\"\">", 0}, // empty version
        {"<Section label=\"Root\" version=\"6\">", 6},
        {"<Section label=\"Root\" version=\"8x\">", 8},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadText(std::string(c.root) +
                              "<Section label=\"Prefs\"><KeyVal Key=\"k\" Type=\"string\">v</KeyVal>"
                              "</Section></Section>"))
            << c.root;
        EXPECT_EQ(version, c.expectedVersion) << c.root;
        // The path "." stands for the level above the top sections, so an empty list means that
        // nothing of the refused file was kept.
        EXPECT_EQ(Sections(u"."), Names{}) << c.root;
    }
    EXPECT_TRUE(ReadText("<Section label=\"Root\" version=\"7\"/>"));
    EXPECT_EQ(version, 7u);
}

TEST_F(SerializerTest, MalformedPartsAreDroppedSilently)
{
    // The read succeeds although parts are lost. A section with no label or an empty one goes with
    // its whole subtree, an entry needs both a key and a non-empty type, and the content of an
    // unknown element is not lifted into its parent. Reading goes on behind them, so After is
    // still found.
    ASSERT_TRUE(ReadText(
        "<Section label=\"Root\" version=\"7\">"
        " <Section label=\"Prefs\">"
        "  <Section><KeyVal Key=\"lost\" Type=\"string\">x</KeyVal><Section label=\"Lost\"/></Section>"
        "  <Section label=\"\"><KeyVal Key=\"lost2\" Type=\"string\">x</KeyVal></Section>"
        "  <KeyVal Key=\"noType\">x</KeyVal>"
        "  <KeyVal Type=\"string\">noKey</KeyVal>"
        "  <KeyVal Key=\"emptyType\" Type=\"\">x</KeyVal>"
        "  <Other><KeyVal Key=\"inOther\" Type=\"string\">x</KeyVal></Other>"
        "  <KeyVal Key=\"kept\" Type=\"string\">a<!-- note -->b<?pi x?>c&amp;d</KeyVal>"
        "  <Section label=\"After\"/>"
        " </Section>"
        "</Section>"));
    EXPECT_EQ(Sections(u"Root"), Names{u"Prefs"});
    EXPECT_EQ(Sections(u"Root.Prefs"), Names{u"After"});
    Serializer::KeyValueMap map;
    serializer.GetKeyValueMap(u"Root.Prefs", map);
    ASSERT_EQ(map.size(), 1u);
    // The text is joined across the comment and the processing instruction, and the entity is
    // decoded: "a", "b" and "c&d" give "abc&d".
    EXPECT_EQ(map.at(u"kept").first, u"abc&d");
}

TEST_F(SerializerTest, ElementsAreMatchedByLocalNameWhateverTheNamespace)
{
    ASSERT_TRUE(ReadText("<s:Section xmlns:s=\"urn:x\" label=\"Root\" version=\"7\">"
                         "<s:Section label=\"P\"><s:KeyVal Key=\"k\" Type=\"string\">v</s:KeyVal>"
                         "</s:Section></s:Section>"));
    EXPECT_EQ(Value(u"Root.P", u"k"), u"v");
}

TEST_F(SerializerTest, DuplicateLabelsBothBecomeSections)
{
    ASSERT_TRUE(ReadText("<Section label=\"Root\" version=\"7\">"
                         "<Section label=\"P\"><KeyVal Key=\"k\" Type=\"string\">1</KeyVal></Section>"
                         "<Section label=\"P\"><KeyVal Key=\"k\" Type=\"string\">2</KeyVal></Section>"
                         "</Section>"));
    EXPECT_EQ(Sections(u"Root"), (Names{u"P", u"P"}));
    // A path lookup takes the first match, so the value "2" in the second P cannot be reached by
    // path although the section is listed.
    EXPECT_EQ(Value(u"Root.P", u"k"), u"1");
}

TEST_F(SerializerTest, EntriesInTheRootElementAreNotWrittenBack)
{
    ASSERT_TRUE(ReadText("<Section label=\"Root\" version=\"7\">"
                         "<KeyVal Key=\"top\" Type=\"string\">t</KeyVal><Section label=\"P\"/></Section>"));
    // The entry is present in memory; it is the writer that leaves out entries held directly by
    // the top section.
    EXPECT_EQ(Value(u"Root", u"top"), u"t");
    const auto path = dir / "out.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));
    EXPECT_EQ(hvtest::ReadFile(path).find("top"), std::string::npos);
}

TEST_F(SerializerTest, TruncatedOrMalformedFileIsNotTakenForTheFile)
{
    const std::string whole = "<Section label=\"Root\" version=\"7\">\n"
                              "  <Section label=\"Prefs\">\n"
                              "    <KeyVal Key=\"a\" Type=\"string\">first</KeyVal>\n"
                              "    <KeyVal Key=\"b\" Type=\"string\">second</KeyVal>\n"
                              "  </Section>\n"
                              "</Section>\n";
    ASSERT_TRUE(ReadText(whole));
    // The first lowercase "sec" is in "second", so the text ends inside the second entry. The
    // first entry is complete by then, which shows that parts already parsed are discarded as
    // well.
    const size_t cut = whole.find("sec") + 3; // in the middle of an entry's text
    const char* damaged[] = {
        "",                                                    // empty file
        "<Section label=\"Root\" version=\"7\"><Sect",         // broken tag
        "<Section label=\"Root\" version=\"7\"></Section><Section label=\"Second\"/>", // a second root
        "<Section label=\"Root\" version=\"7\"><KeyVal Key=\"k\" Type=\"s\">&undefined;</KeyVal></Section>",
    };
    std::vector<std::string> inputs{whole.substr(0, cut)};
    inputs.insert(inputs.end(), std::begin(damaged), std::end(damaged));
    for (const auto& input : inputs) {
        serializer.RemoveAllSections();
        // Gives the tree content of its own, so the check below also proves that a failed read
        // does not clear what was there.
        serializer.SetValue(u"Kept", u"k", u"v", u"string");
        const auto path = hvtest::WriteFile(dir / "bad.xml", input);
        EXPECT_FALSE(serializer.ReadFile(U16(path), version)) << input;
        EXPECT_EQ(Sections(u"."), Names{u"Kept"}) << input; // nothing of the file stays
    }
}

TEST_F(SerializerTest, ImportRootSectionCopiesTheWholeTree)
{
    Serializer other(7);
    other.SetValue(u"Root.A", u"k", u"v", u"string");
    other.SetValue(u"Root.B.C", u"k", u"w", u"string");
    serializer.SetValue(u"Root.Old", u"k", u"x", u"string");
    serializer.ImportRootSection(other);
    EXPECT_EQ(Sections(u"Root"), (Names{u"A", u"B"}));
    EXPECT_EQ(Value(u"Root.B.C", u"k"), u"w");
    // Emptying the source shows that the import made a copy and holds no links into the other
    // tree.
    other.RemoveAllSections();
    EXPECT_EQ(Value(u"Root.A", u"k"), u"v");
}

TEST_F(SerializerTest, SectionsBesideTheTopSectionAreNotWritten)
{
    serializer.SetValue(u"Root.A", u"k", u"v", u"string");
    // An XML document has a single root element, so a second top section has no place in the file
    // and is left out with its children.
    serializer.SetValue(u"Beside.B", u"k", u"v", u"string");
    const auto path = dir / "out.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));
    EXPECT_EQ(hvtest::ReadFile(path).find("Beside"), std::string::npos);
    EXPECT_EQ(hvtest::ReadFile(path).find("\"B\""), std::string::npos);
}

TEST_F(SerializerTest, HundredThousandSectionsReadAndWrite)
{
    // The index modulo 400 spreads the sections over 400 parents with 250 children each. The last
    // index, 99999, leaves the remainder 399, hence the path Root.S399.N99999 checked at the end.
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i)
        serializer.SetValue(u"Root.S" + zvcore::AsciiToUTF16(std::to_string(i % 400)) + u".N" +
                                zvcore::AsciiToUTF16(std::to_string(i)),
                            u"k", u"v", u"string");
    const auto path = dir / "wide.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));
    ASSERT_TRUE(ReadText(hvtest::ReadFile(path)));
    Names names;
    serializer.GetSections(u"Root", names);
    EXPECT_EQ(names.size(), 400u);
    EXPECT_EQ(Value(u"Root.S399.N99999", u"k"), u"v");
}

TEST_F(SerializerTest, DeepTreesWriteAndReadUpToTheNestingLimit)
{
    zvcore::UTF16String path = u"Root";
    for (int i = 0; i < 1000; ++i)
        path += u".d";
    serializer.SetValue(path, u"k", u"deep", u"string");
    const auto file = dir / "deep.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(file)));
    ASSERT_TRUE(ReadText(hvtest::ReadFile(file)));
    EXPECT_EQ(Value(path, u"k"), u"deep");

    // A path deeper than a file may nest is refused outright, so the tree stays writable.
    zvcore::UTF16String deepest = u"Root";
    // Counting starts at 1 because Root is already one level, so the finished path has exactly
    // kMaxPathDepth parts and is still accepted.
    for (size_t depth = 1; depth < app::Serializer::kMaxPathDepth; ++depth)
        deepest += u".e";
    ASSERT_EQ(serializer.SetValue(deepest, u"k", u"deepest", u"string"), app::kSerializerNoError);
    EXPECT_EQ(serializer.SetValue(deepest + u".e", u"k", u"deeper", u"string"), app::kSerializerSectionNotCreated);
    // Empty parts are skipped, so "...e" adds one level just as ".e" does and is refused in the
    // same way.
    EXPECT_EQ(serializer.SetValue(deepest + u"...e", u"k", u"deeper", u"string"), app::kSerializerSectionNotCreated);
    // A refused path must not leave sections behind that were created on the way down.
    EXPECT_EQ(Sections(deepest), Names{});
    ASSERT_TRUE(serializer.WriteFile(U16(file)));
    ASSERT_TRUE(ReadText(hvtest::ReadFile(file)));
    EXPECT_EQ(Value(deepest, u"k"), u"deepest");

    // The sections are never closed and nest far beyond the limit; the read has to return false
    // and keep nothing, not run out of stack.
    std::string xml = "<Section label=\"Root\" version=\"7\">";
    for (int i = 0; i < 100000; ++i)
        xml += "<Section label=\"d\">";
    EXPECT_FALSE(ReadText(xml));
    EXPECT_EQ(Sections(u"."), Names{});
}

TEST_F(SerializerTest, PathsOutsideASCIIWork)
{
    // The name is spelled in UTF-8 bytes. The literal is split before "f" because that letter is a
    // hex digit and would otherwise be read as part of the escape in front of it.
    const auto folder = dir / "Pr\xc3\xa9" "f\xc3\xa9rences \xe4\xb8\xad";
    std::filesystem::create_directories(folder);
    serializer.SetValue(u"Root.P", u"k", u"v", u"string");
    const auto path = folder / "r\xc3\xa9glages.xml";
    ASSERT_TRUE(serializer.WriteFile(U16(path)));
    serializer.RemoveAllSections();
    ASSERT_TRUE(serializer.ReadFile(U16(path), version));
    EXPECT_EQ(Value(u"Root.P", u"k"), u"v");
}

TEST_F(SerializerTest, ReadersAndWritersOnSeveralThreads)
{
    // Stored before the threads start, since each of them expects to find it from its first pass.
    serializer.SetValue(u"Root.P", u"k", u"0", u"int32");
    std::vector<std::thread> threads;
    // Each thread writes to its own section and its own file, but all share one tree with no lock
    // here, so the serializer itself must keep the calls apart. The index t is captured by value
    // because the loop goes on changing it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            const zvcore::UTF16String mine = u"Root.T" + zvcore::AsciiToUTF16(std::to_string(t));
            for (int i = 0; i < 200; ++i) {
                serializer.SetValue(mine, u"i", zvcore::AsciiToUTF16(std::to_string(i)), u"int32");
                zvcore::UTF16String value, type = u"int32";
                EXPECT_EQ(serializer.GetValue(u"Root.P", u"k", value, type), app::kSerializerNoError);
                Names names;
                serializer.GetSections(u"Root", names);
                // True for 0, 50, 100 and 150, so each thread writes the whole tree four times
                // while the others are changing it.
                if (i % 50 == 0) {
                    EXPECT_TRUE(serializer.WriteFile(U16(dir / ("t" + std::to_string(t) + ".xml"))));
                }
            }
        });
    // The threads use the fixture through this, so they must end before the test does.
    for (auto& thread : threads)
        thread.join();
    // No other thread writes to T3, so the value of its last pass, 199, must stand.
    EXPECT_EQ(Value(u"Root.T3", u"i", u"int32"), u"199");
}
