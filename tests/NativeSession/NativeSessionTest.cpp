// The native session module through the session host: a record written and read back equal, the
// file byte-equal on a second write and to the files earlier versions wrote, and damaged files
// refused whole with their message.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeSessionFixture.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hsdk/InterfacePtr.h"

namespace {

namespace fs = std::filesystem;
using app::SessionHost;
using hvtest::NativeSessionTest;
using hvtest::Tree;
using Info = boost::intrusive_ptr<app::session::SessionInfo>;

std::string Utf8(const std::u16string& text) { return zvcore::UTF16to8(text); }

// Checks the lookup both ways: the identifier leads to the description and extension, and the
// extension leads back to the same identifier.
TEST_F(NativeSessionTest, IsListedAtTheNativeIdentifier)
{
    app::SessionPlugInInfo info;
    const zvcore::utility::Guid id = SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native);
    SessionHost::Instance().GetPlugInInfoForID(id, info);
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(info.description, u"Halvern Session");
    ASSERT_EQ(info.inputs.size(), 1u);
    ASSERT_EQ(info.outputs.size(), 1u);
    EXPECT_EQ(info.inputs[0].title, u"Halvern Session");
    EXPECT_EQ(info.outputs[0].extensions, std::vector<zvcore::UTF16String>{u"hvsx"});
    zvcore::utility::Guid handler;
    EXPECT_TRUE(SessionHost::Instance().GetHandlerID(true, u"hvsx", handler));
    EXPECT_EQ(handler, id);
}

// Works in three steps. The printed trees are compared, then the record that was read is written
// again and the two files compared, which also catches a field the tree might not print. Last, the
// awkward values are read one by one against literals, because a loss that happens the same way on
// both sides would pass the first two.
TEST_F(NativeSessionTest, EveryFieldComesBackAndASecondWriteIsByteEqual)
{
    const Info original = hvtest::MakeFullSession();
    const fs::path first = TempFolder() / "first.hvsx";
    ASSERT_TRUE(Write(original, first));

    const Info read(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    // Fatal, because everything after it relies on a record that was read completely.
    ASSERT_EQ(Read(first, read, errors), 0) << Utf8(errors.GetErrorText());
    EXPECT_EQ(errors.GetWarningCount(), 0u);
    EXPECT_EQ(Tree(*read), Tree(*original));

    // The writer reads every query slot an edit slot fills: equal files are equal records.
    const fs::path second = TempFolder() / "second.hvsx";
    ASSERT_TRUE(Write(read, second));
    const std::string bytes = hvtest::ReadFile(first);
    EXPECT_EQ(hvtest::ReadFile(second), bytes);
    // The closing quote right after the 1 keeps this from matching the version="1.0" of an XML
    // declaration. The newer-version case below replaces this same text.
    EXPECT_NE(bytes.find("version=\"1\""), std::string::npos);

    const auto query = app::CreateQuerySession(read, {});
    // The NaN hue of the bus, bit for bit; the name with its control characters and surrogate.
    hsdk::InterfacePtr<hses::IQueryAudioTrack> bus(query->GetAudioTrack(1));
    // NaN compares unequal even to itself, so the bytes are compared instead of the values.
    const double hue = bus->GetHue();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(std::memcmp(&hue, &nan, sizeof hue), 0);
    hsdk::InterfacePtr<hsdk::IString> name(bus->GetName());
    const char16_t expected[] = {u'T', u'\n', u'\t', 0x0001, 0xD800, u'x', u'\\', 0xFFFE};
    // The expected array has no terminator, so its length of 8 is passed explicitly.
    EXPECT_EQ(std::u16string(name->GetString(), name->GetLength()), std::u16string(expected, 8));
    hsdk::InterfacePtr<hsdk::IString> xmp(query->GetXMPMetadata());
    EXPECT_EQ(std::u16string(xmp->GetString()), u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">a ]]> b &amp; c < d</x:xmpmeta>");
    // The first clip has no fade out, the second an all-zero one.
    hsdk::InterfacePtr<hses::IQueryAudioTrack> track(query->GetAudioTrack(0));
    hsdk::InterfacePtr<hses::IQueryAudioClip> clip0(track->GetClip(0)), clip1(track->GetClip(1));
    // The temporary holder takes charge of the returned pointer for the length of the comparison.
    EXPECT_EQ(hsdk::InterfacePtr<hses::IQueryFade>(clip0->GetFadeOut()).Get(), nullptr);
    EXPECT_NE(hsdk::InterfacePtr<hses::IQueryFade>(clip1->GetFadeOut()).Get(), nullptr);
    // The component of parameter 5 alone keeps entries 0-4 empty.
    hsdk::InterfacePtr<hses::IQueryEffectsRack> rack(clip0->GetEffectsRack());
    hsdk::InterfacePtr<hses::IQueryEffect> effect(rack->GetEffect(0));
    hsdk::InterfacePtr<hses::IQueryAudioComponent> only(effect->GetComponent());
    // The count is the highest index plus one, not the number of parameters that were set.
    EXPECT_EQ(only->GetParameterCount(), 6u);
    float value = 0.0f;
    EXPECT_FALSE(only->GetParameterValue(4, &value));
    EXPECT_TRUE(only->GetParameterValue(5, &value));
    EXPECT_EQ(value, 0.5f);
}

// No setter is called on the record, so this covers the defaults and a file without tracks, clips
// or media.
TEST_F(NativeSessionTest, AnEmptyRecordComesBackEmpty)
{
    const Info original(new app::session::SessionInfo);
    const fs::path path = TempFolder() / "empty.hvsx";
    ASSERT_TRUE(Write(original, path));
    const Info read(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    ASSERT_EQ(Read(path, read, errors), 0) << Utf8(errors.GetErrorText());
    EXPECT_EQ(Tree(*read), Tree(*original));
}

TEST_F(NativeSessionTest, WritesTheFilesOfEarlierVersionsByteForByte)
{
    // Files the program has always written: a changed byte is a changed format.
    struct Case {
        const char* file;
        // The generators take fixed arguments, so each run builds the same records and the stored
        // bytes stay comparable.
        Info record;
    } cases[] = {
        {"full.hvsx", hvtest::MakeFullSession()},
        {"grid.hvsx", hvtest::MakeGridSession(1, 1, 1, true)},
        {"empty.hvsx", Info(new app::session::SessionInfo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = TempFolder() / c.file;
        ASSERT_TRUE(Write(c.record, path));
        const std::string expected = hvtest::ReadFile(hvtest::DataDir() / "NativeSession" / c.file);
        // An empty expected file ends the test here, before it is compared with anything.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(hvtest::ReadFile(path), expected);
    }
}

TEST_F(NativeSessionTest, ALargeSessionComesBackEqual)
{
    // Megabytes of text, so that the writer's buffer fills many times, and a packet longer than
    // the buffer whose escapes and surrogate pairs fall across its pieces.
    const Info original = hvtest::MakeGridSession(8, 20, 3, true);
    std::u16string packet;
    // The limit is 1572864 code units, 3 MiB in UTF-16. The steps of 3, 7 and 11 share no factor,
    // so the pattern repeats only after 231 pieces and its characters meet a buffer's edge at
    // shifting places.
    for (size_t i = 0; packet.size() < (size_t(3) << 19); ++i) {
        packet += i % 3 == 0 ? u"\U0001F3B5" : u"a<\u00e9&";
        packet.append(i % 7, u'x');
        // A low surrogate on its own. What precedes it is a complete pair, an ampersand or an x,
        // and the next piece never starts with a low surrogate, so it stays unpaired. At i = 0 it
        // directly follows a full pair.
        if (i % 11 == 0)
            packet += char16_t(0xDC00);
    }
    // A second edit session on the same record replaces just the packet; the tracks and clips of
    // the grid stay.
    app::CreateEditSession(original, {})->SetXMPMetadata(packet.c_str());
    const fs::path path = TempFolder() / "large.hvsx";
    ASSERT_TRUE(Write(original, path));
    // Makes sure the file really is larger than 4194304 bytes, so the test does not shrink
    // unnoticed if the generator changes.
    EXPECT_GT(fs::file_size(path), size_t(4) << 20);
    const Info read(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    ASSERT_EQ(Read(path, read, errors), 0) << Utf8(errors.GetErrorText());
    EXPECT_EQ(Tree(*read), Tree(*original));
}

// Changes the first occurrence only. When the text is not found it reports a failure and returns
// the input as it was, so a case that no longer matches what the writer produces does not go
// unnoticed.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Most cases damage one good file by cutting it or replacing text in it. The grid is mixed because
// the replaced text includes effect states and parameters, and has two tracks so that one ID can
// be made to repeat the other.
TEST_F(NativeSessionTest, DamagedFilesAreRefusedWholeWithTheirMessage)
{
    const fs::path good = TempFolder() / "good.hvsx";
    ASSERT_TRUE(Write(hvtest::MakeGridSession(2, 2, 0, true), good));
    const std::string bytes = hvtest::ReadFile(good);
    // The external entity case points at this file. If a parser followed the reference, the marker
    // text could turn up in the warning, which is checked for each case.
    const fs::path secret = hvtest::WriteFile(TempFolder() / "secret.txt", "SECRET-CONTENT");
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Ends just before the line number, so the cases do not depend on where the damage is found.
    const std::string damaged = "The session file is damaged: line ";
    struct Case {
        const char* what;
        std::string file;
        std::string message; // the start of the first warning
    } cases[] = {
        {"truncated in the declaration", bytes.substr(0, 20), damaged},
        {"truncated in an attribute", bytes.substr(0, bytes.size() / 3), damaged},
        {"truncated before the end tag", bytes.substr(0, bytes.size() - 3), damaged},
        {"a count with letters", Replace(bytes, "channelCount=\"2\"", "channelCount=\"12x\""), damaged},
        {"a negative count", Replace(bytes, "channelCount=\"2\"", "channelCount=\"-1\""), damaged},
        {"an unknown element", Replace(bytes, "<file ", "<folder/><file "), damaged},
        {"an unknown attribute", Replace(bytes, "<file ", "<file colour=\"red\" "), damaged},
        {"duplicate track IDs", Replace(bytes, "<audioTrack id=\"2\"", "<audioTrack id=\"1\""), damaged},
        {"invalid base64", Replace(bytes, "state=\"", "state=\"*"), damaged},
        {"a parameter index past the limit", Replace(bytes, "<parameter index=\"0\"", "<parameter index=\"65536\""), damaged},
        {"a broken escape", Replace(bytes, "name=\"Track\"", "name=\"Tr\\ack\""), damaged},
        {"a DOCTYPE with an internal entity",
         head + "<!DOCTYPE hvsx [<!ENTITY e \"x\">]>\n<hvsx version=\"1\" sequenceName=\"&e;\"/>\n", damaged},
        {"an external entity",
         head + "<!DOCTYPE hvsx [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]>\n<hvsx version=\"1\" sequenceName=\"&e;\"/>\n",
         damaged},
        {"a newer version", Replace(bytes, "version=\"1\"", "version=\"2\""),
         "This session was saved by a newer version (format 2); this version reads format 1."},
        {"not a session", head + "<session/>\n", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = hvtest::WriteFile(TempFolder() / "bad.hvsx", c.file);
        const Info read(new app::session::SessionInfo);
        // Taken from the fresh record before the read. With only three bytes missing at the end, a
        // reader that filled the record as it went would have left nearly the whole session
        // behind.
        const std::string untouched = Tree(*read);
        hbe::ExtendedErrorInfo errors;
        // The code is the same for each case, so only the message tells a newer format from
        // damage.
        EXPECT_EQ(Read(path, read, errors), -4);
        ASSERT_GE(errors.GetWarningCount(), 1u);
        const std::string warning = Utf8(errors.GetWarningText(0));
        // A search backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(warning.rfind(c.message, 0), 0u) << warning;
        EXPECT_EQ(warning.find("SECRET"), std::string::npos);
        EXPECT_EQ(Tree(*read), untouched);
    }
}

} // namespace
