/*
 * Writes dictionaries in their binary and text forms, loads the bytes back from memory or from a
 * stream, and compares lookups, entry numbers and failure reports with what went in. The helpers
 * first turn a dictionary into a string; tests then merge it, patch single fields or cut it short,
 * and judge the load by whether the failure count moved. The older 1.0 and 1.5 files are put
 * together by hand around their header. The patch offsets hold just for the two entries that Small
 * adds, in that order.
 */
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Localization/Dictionary/VernilDictionaryHolder.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/Dictionary/private/KeyHash.h"
#include "zvcore/UTF16String.h"

using dorvix_private::DictionaryImpl;
using dorvix_private::HashKeyBytes;

namespace {

// 21 bytes long, so the major version is byte 21 of a file, the minor version byte 22 and the
// value-encoding flag byte 23.
const std::string kMagic = "Vernils Binary Format";

// An absent key gives an empty string here, just like an empty value. Where the difference
// matters, the tests ask Contains.
std::u16string Text(const DictionaryImpl& d, const char* key)
{
    return std::u16string(d.GetString(key, nullptr).View());
}

// A failed ASSERT leaves this helper but not the calling test, which goes on with the entry
// absent.
void Add(DictionaryImpl& d, const std::string& key, std::u16string_view value)
{
    ASSERT_NE(d.AddEntry(key.c_str(), value.data(), uint32_t(value.size())), DictionaryImpl::kNotFound);
}

// A byteOrder of 1 writes little-endian and 0 big-endian. The base is the entry count the file
// claims to continue from, with 0 asking for a merge by key. The check ties the writer's returned
// size to the bytes it really produced.
std::string Binary(const DictionaryImpl& d, int byteOrder = 1, uint32_t base = 0,
                   int form = DictionaryImpl::kFormBinary)
{
    std::ostringstream out;
    const size_t n = d.SaveBinaryOrText(out, form, nullptr, byteOrder, base);
    EXPECT_EQ(n, out.str().size());
    return out.str();
}

void LoadMemory(DictionaryImpl& d, const std::string& bytes)
{
    d.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A load's own result (the loaded flag is sticky).
bool Loads(DictionaryImpl& d, const std::string& bytes, bool stream = false)
{
    // Comparing the count before and after isolates this one load, so a dictionary that failed
    // earlier can be used again.
    const uint32_t failures = d.FailureCount();
    if (stream) {
        std::istringstream in(bytes);
        d.LoadFromStream(&in);
    } else {
        LoadMemory(d, bytes);
    }
    return d.FailureCount() == failures;
}

// Overwrites four bytes that must already exist; the string does not grow. The lowest byte goes
// first whatever the host's byte order: 1022 is stored as FE 03 00 00.
void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// Keeps the low 16 bits and stores them low byte first: 5000, or 0x1388, becomes 88 13.
void PutU16(std::string& s, size_t at, uint32_t v)
{
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Builds a field for appending, for example 05 00 00 00 for 5, where PutU32 changes one in place.
std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    PutU32(s, 0, v);
    return s;
}

std::string U16(uint32_t v)
{
    std::string s(2, '\0');
    PutU16(s, 0, v);
    return s;
}

// Two bytes per code unit and no terminator, so a length field beside it has to hold twice the
// number of units.
std::string Utf16LE(std::u16string_view text)
{
    std::string out;
    for (char16_t u : text)
        out += U16(u);
    return out;
}

// The dictionary whose layout the damage cases below patch: "a" -> "1", "bb" -> "22".
DictionaryImpl& Small(DictionaryImpl& d)
{
    // The order matters: "a" becomes entry 0 and "bb" entry 1, and the offsets below assume one
    // key byte followed by two.
    Add(d, "a", u"1");
    Add(d, "bb", u"22");
    return d;
}

// Field offsets in Binary(Small()).
namespace at {
// Byte 24 gives the byte order, and the four-byte length of the locale name follows at 25. The
// name "en_US" fills bytes 29 to 33, which puts the base at 34. A locale name of another length
// would move the fields after it.
constexpr size_t kMinor = 22, kOrder = 24, kNameLength = 25;
// Each offset is the one before plus that field's size for two entries. Offsets take 4 bytes per
// entry and lengths 2, so the key offsets run from 59 to 67 and the key lengths to 71. Then come 3
// bytes of keys from 83 and 6 bytes of values from 86. Both keys fall into buckets of their own,
// so there are two bucket numbers, two counts and two lists of one entry each.
constexpr size_t kBase = 34, kKeysFlag = 38, kEntries = 39, kLive = 43, kBuckets = 47, kKeySize = 51,
                 kValueSize = 55, kKeyOffsets = 59, kKeyLengths = 67, kValueOffsets = 71, kValueLengths = 79,
                 kKeyData = 83, kValueData = 86, kBucketNumbers = 92, kBucketCounts = 96, kBucketLists = 104,
                 kSecondaryCount = 112, kEnd = 116;
} // namespace at

// Every kind of entry a store can hold, and the keys to compare lookups with.
struct Sample {
    std::vector<std::string> keys;
    void Fill(DictionaryImpl& d)
    {
        // Plain text, nothing, characters outside ASCII and beyond one UTF-16 unit, and characters
        // the text form has to escape.
        const std::u16string values[] = {u"Hallo", u"", u"caf\u00E9 \U0001F600", u"line\nbreak \"q\"", u"x"};
        for (int i = 0; i < 250; ++i) {
            const std::string key = "/app/area" + std::to_string(i % 7) + "/Name" + std::to_string(i);
            keys.push_back(key);
            // The number at the end makes each value unique, so a lookup that lands on a
            // neighbouring entry is noticed.
            Add(d, key, values[i % 5] + zvcore::UTF8to16(std::to_string(i)));
        }
        // Similar long keys, which the bucket hash cannot tell apart.
        keys.push_back(std::string(40, 'k') + "1");
        keys.push_back(std::string(40, 'k') + "2");
        Add(d, keys[keys.size() - 2], u"first");
        Add(d, keys.back(), u"second");
        // Recorded but not added, so the comparisons also cover a key that neither side knows.
        keys.push_back("/not/there");
    }
};

} // namespace

// Runs each of the two storage modes through both byte orders and the text form, each loaded from
// memory and from a stream, and expects the same answers throughout.
TEST(BinaryDictionary, LittleEndianBigEndianAndTextGiveTheSameLookups)
{
    for (bool arrayMode : {true, false}) {
        SCOPED_TRACE(arrayMode ? "array store" : "entry table");
        DictionaryImpl source(true);
        Sample sample;
        sample.Fill(source);
        // The result is the number of the removed entry: Name3 was the fourth one added. The gap
        // it leaves has to survive being written and read.
        ASSERT_EQ(source.RemoveEntry("/app/area3/Name3"), 3u);
        std::ostringstream text;
        source.SaveBinaryOrText(text, DictionaryImpl::kFormTextLines, nullptr, 1, 0);
        // The entry-table writer is fed from the text form.
        DictionaryImpl table(false);
        ASSERT_TRUE(Loads(table, text.str()));
        const DictionaryImpl& original = arrayMode ? source : static_cast<const DictionaryImpl&>(table);

        const std::string le = Binary(original, 1), be = Binary(original, 0);
        // Guards the comparison below: if the byte order were ignored, both binary copies would be
        // the same bytes and prove nothing.
        ASSERT_NE(le, be);
        EXPECT_EQ(le[at::kOrder], 0);
        EXPECT_EQ(be[at::kOrder], 1);
        std::ostringstream textOut;
        original.Save(textOut, false, nullptr);
        const std::string saved = textOut.str();
        for (const std::string* bytes : {&le, &be, &saved}) {
            for (bool stream : {false, true}) {
                DictionaryImpl copy;
                ASSERT_TRUE(Loads(copy, *bytes, stream));
                EXPECT_TRUE(copy.IsLoaded());
                for (const std::string& key : sample.keys)
                    EXPECT_EQ(Text(copy, key.c_str()), Text(original, key.c_str())) << key;
                EXPECT_EQ(Text(copy, "/app/area3/Name3"), u"");
                if (bytes != &saved) {
                    // Binary files of this version load into the array store, even when an entry
                    // table wrote them.
                    EXPECT_TRUE(copy.IsArrayMode());
                }
            }
        }
    }
}

// Entry numbers are handed out in order of addition and may be held by callers, so removing "a"
// must not move "b" from 1 or "c" from 2.
TEST(BinaryDictionary, ArrayStoreKeepsNumbersDeadEntriesAndSecondaryTexts)
{
    DictionaryImpl d(true);
    Add(d, "a", u"one");
    const std::u16string note = u"note";
    // The fourth and fifth arguments attach a secondary text, which has its own section in the
    // file and is looked up by the same key.
    d.AddEntry("b", u"two", 3, note.data(), uint32_t(note.size()));
    Add(d, "c", u"three");
    d.RemoveEntry("a");
    ASSERT_TRUE(d.SetLocaleName("de_DE"));

    DictionaryImpl copy;
    // Written big-endian, so the numbers and the secondary section go through byte swapping too.
    ASSERT_TRUE(Loads(copy, Binary(d, 0)));
    EXPECT_EQ(std::u16string(copy.GetStringByNumber(1).View()), u"two");
    EXPECT_EQ(std::u16string(copy.GetStringByNumber(2).View()), u"three");
    EXPECT_TRUE(copy.GetStringByNumber(0).IsEmpty());
    EXPECT_FALSE(copy.Contains("a"));
    EXPECT_EQ(std::u16string(copy.GetSecondaryTextByKey("b").View()), u"note");
    EXPECT_STREQ(copy.LocaleName(), "de_DE");
    // Entry 0 still counts as an entry but not as a live one.
    EXPECT_EQ(copy.Array().EntryCount(), 3u);
    EXPECT_EQ(copy.Array().LiveCount(), 2u);

    // Without keys the entries are reached by number only.
    DictionaryImpl numbers;
    // The keys are left out of the file, so "c" cannot be found by name although its text is still
    // there as number 2.
    ASSERT_TRUE(Loads(numbers, Binary(d, 1, 0, DictionaryImpl::kFormBinaryWithoutKeys)));
    EXPECT_EQ(std::u16string(numbers.GetStringByNumber(2).View()), u"three");
    EXPECT_FALSE(numbers.Contains("c"));
}

// Pins the bytes at the start of the file one by one, since other programs' files and the offsets
// above both depend on them.
TEST(BinaryDictionary, HeaderFieldsAndUnnamedDictionary)
{
    DictionaryImpl d(true);
    const std::string bytes = Binary(Small(d));
    ASSERT_EQ(bytes.size(), at::kEnd);  // the layout the damage cases rely on
    EXPECT_EQ(bytes.substr(0, 21), kMagic);
    EXPECT_EQ(bytes[21], 2);
    EXPECT_EQ(bytes[at::kMinor], 7);
    EXPECT_EQ(bytes[23], 0);
    EXPECT_EQ(bytes.substr(at::kNameLength, 9), U32(5) + "en_US");
    EXPECT_EQ(bytes[at::kKeysFlag], 'Y');

    std::ostringstream withSelector;
    const uint32_t utf8 = 1;
    // The selector is passed by pointer, with null meaning UTF-16. A value of 1 shows up as the
    // flag in byte 23.
    d.SaveBinaryOrText(withSelector, DictionaryImpl::kFormBinary, &utf8, 1, 0);
    EXPECT_EQ(withSelector.str()[23], 1);

    // Version 2.0 has no byte-order byte: its fields follow the flag, little-endian.
    std::string v20 = bytes;
    // Removing byte 24 and setting the minor version to 0 turns the file into a 2.0 one. The
    // loader has to take the name length from byte 24 instead of 25.
    v20.erase(at::kOrder, 1);
    v20[at::kMinor] = 0;
    DictionaryImpl old;
    ASSERT_TRUE(Loads(old, v20));
    EXPECT_EQ(Text(old, "bb"), u"22");

    // The array store's text form 1 is the byte-order mark alone; form 2 has the lines.
    std::ostringstream form1, form2;
    EXPECT_EQ(d.SaveBinaryOrText(form1, DictionaryImpl::kFormText, nullptr, 1, 0), 2u);
    EXPECT_EQ(form1.str(), "\xFF\xFE");
    EXPECT_GT(d.SaveBinaryOrText(form2, DictionaryImpl::kFormTextLines, nullptr, 1, 0), 2u);
}

// The minor version is open upwards within major version 2, so files from later minor versions
// still load, up to the largest signed byte, 127.
TEST(BinaryDictionary, AcceptsOnlyKnownVersions)
{
    DictionaryImpl d(true);
    const std::string good = Binary(Small(d));
    struct Case {
        uint8_t major, minor;
        bool loads;
    } cases[] = {
        {2, 7, true}, {2, 1, true}, {2, 127, true},
        {2, 128, false},  // the minor version is a signed byte
        {2, 255, false}, {1, 1, false}, {3, 0, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        // Patches a fresh copy of the good file, so that the version bytes are the sole reason for
        // a failure.
        std::string bytes = good;
        bytes[21] = static_cast<char>(c.major);
        bytes[at::kMinor] = static_cast<char>(c.minor);
        DictionaryImpl target;
        EXPECT_EQ(Loads(target, bytes), c.loads) << int(c.major) << "." << int(c.minor);
        EXPECT_EQ(target.Contains("a"), c.loads);
    }
}

// A file with base 0 is compared with the store key by key: a known key gets the new text in its
// existing entry, and an unknown key brings a new entry.
TEST(BinaryDictionary, MergingWithBaseZeroOverridesAndAdds)
{
    DictionaryImpl store(true);
    Add(store, "a", u"old");
    Add(store, "keep", u"kept");

    DictionaryImpl file(true);
    Add(file, "a", u"new and longer");
    Add(file, "b", u"added");
    const std::string bytes = Binary(file);
    ASSERT_TRUE(Loads(store, bytes));
    EXPECT_EQ(Text(store, "a"), u"new and longer");
    EXPECT_EQ(Text(store, "b"), u"added");
    EXPECT_EQ(Text(store, "keep"), u"kept");
    // Two entries of the store and two of the file. The file's "a" keeps its number 2 as a dead
    // entry, which is why "b" is number 3 and not 2.
    EXPECT_EQ(store.Array().EntryCount(), 4u);  // "a" of the file was dropped, "b" kept
    EXPECT_EQ(store.Array().LiveCount(), 3u);

    // The same file again finds every key present: nothing is added.
    ASSERT_TRUE(Loads(store, bytes));
    EXPECT_EQ(store.Array().EntryCount(), 4u);
    // One chunk for the store's own entries and one for the first load. The second load must not
    // leave behind a chunk without live entries.
    EXPECT_EQ(store.Array().Chunks().size(), 2u);
    EXPECT_EQ(Text(store, "b"), u"added");

    // Later additions are numbered after the loaded chunk.
    const std::u16string later = u"later";
    // Numbers 0 to 3 are taken, dead ones included, so the next is 4.
    EXPECT_EQ(store.AddEntry("c", later.data(), uint32_t(later.size())), 4u);
    EXPECT_EQ(std::u16string(store.GetStringByNumber(3).View()), u"added");
    EXPECT_EQ(std::u16string(store.GetStringByNumber(4).View()), u"later");
}

// A base equal to the store's entry count marks the file as a continuation. Its entries are
// appended as they are, even if that puts a key in twice.
TEST(BinaryDictionary, FileNamingTheEntryCountIsAppendedWithoutComparison)
{
    DictionaryImpl store(true);
    Add(store, "a", u"first");
    DictionaryImpl file(true);
    Add(file, "a", u"second");
    ASSERT_TRUE(Loads(store, Binary(file, 1, 1)));
    EXPECT_EQ(store.Array().EntryCount(), 2u);
    EXPECT_EQ(Text(store, "a"), u"first");  // the earlier entry is found first
    // The second "a" is hidden from lookups by key but can be reached by its number.
    EXPECT_EQ(std::u16string(store.GetStringByNumber(1).View()), u"second");

    // A base that contradicts the store fails and changes nothing.
    EXPECT_FALSE(Loads(store, Binary(file, 1, 7)));
    // The earlier successful load does not keep the flag up once a load has failed.
    EXPECT_FALSE(store.IsLoaded());
    EXPECT_EQ(store.Array().EntryCount(), 2u);
}

// The two keys are 1,101 bytes long and differ in one byte, so a comparison that stops early would
// take one for the other.
TEST(BinaryDictionary, MergingComparesLongKeysWhole)
{
    // Same length, same bucket, same first 1,050 bytes: only byte 1,050 differs.
    const std::string x = std::string(1050, 'p') + "x" + std::string(50, 'p');
    const std::string y = std::string(1050, 'p') + "y" + std::string(50, 'p');
    // A precondition of the test: in different buckets the keys would not be compared with each
    // other at all.
    ASSERT_EQ(HashKeyBytes(reinterpret_cast<const uint8_t*>(x.data()), uint32_t(x.size())),
              HashKeyBytes(reinterpret_cast<const uint8_t*>(y.data()), uint32_t(y.size())));
    DictionaryImpl store(true);
    Add(store, x, u"x");
    DictionaryImpl file(true);
    // The similar key comes first in the file, so a match on a prefix would put "y" into the entry
    // of x and show up in both lookups.
    Add(file, y, u"y");
    Add(file, x, u"x2");
    ASSERT_TRUE(Loads(store, Binary(file)));
    EXPECT_EQ(Text(store, x.c_str()), u"x2");
    EXPECT_EQ(Text(store, y.c_str()), u"y");
    EXPECT_EQ(store.Array().LiveCount(), 2u);
}

// Keys of one length that agree in every byte the bucket hash samples: all in one bucket.
std::vector<std::string> CollidingKeys(int count, int first = 0)
{
    // Takes count consecutive numbers from first. Two calls with overlapping ranges yield the same
    // strings for the shared numbers.
    std::vector<std::string> keys;
    for (int i = first; i < first + count; ++i) {
        std::string key = "/app/Colliding/KeyNumber00000";  // 29 bytes: bytes 0, 5, 10, 15, 20, 25 sampled
        // Writes the digits from the right and skips positions divisible by 5, which the hash
        // reads. For 1500 the digits go to 28, 27, 26 and, past 25, to 24, so the key ends in
        // "10500". The sampled bytes stay the same, and up to 9999 the digits fit into the zeros.
        for (size_t at = key.size() - 1, n = size_t(i); n > 0; n /= 10) {
            if (at % 5 == 0)
                --at;
            key[at--] = char('0' + n % 10);
        }
        keys.push_back(key);
    }
    return keys;
}

TEST(BinaryDictionary, CraftedCollidingKeysMergeAndLookUpByWholeKey)
{
    // The stored keys cover 0 to 2999 and the incoming ones 1500 to 4499. Half of each set is
    // shared, and all of them sit in one bucket, so finding the right entry depends on comparing
    // whole keys.
    const std::vector<std::string> old = CollidingKeys(3000), incoming = CollidingKeys(3000, 1500);
    const auto bucket = [](const std::string& k) {
        return HashKeyBytes(reinterpret_cast<const uint8_t*>(k.data()), uint32_t(k.size()));
    };
    // Confirms that the keys really collide. If the hash sampled other bytes, the test would pass
    // without reaching the case it is meant for.
    ASSERT_EQ(bucket(old.front()), bucket(incoming.back()));
    DictionaryImpl store(true);
    for (const std::string& key : old)
        Add(store, key, u"old");
    DictionaryImpl file(true);
    for (const std::string& key : incoming)
        Add(file, key, u"new");
    ASSERT_TRUE(Loads(store, Binary(file)));
    EXPECT_EQ(store.Array().LiveCount(), 4500u);  // 1,500 keys were present and took the new text
    EXPECT_EQ(Text(store, old.front().c_str()), u"old");
    // The three lookups cover a key of the store alone, a shared key and a key of the file alone.
    EXPECT_EQ(Text(store, old.back().c_str()), u"new");
    EXPECT_EQ(Text(store, incoming.back().c_str()), u"new");
    // Takes an entry out of the crowded bucket and puts the same key back, so the chain has to
    // stay usable in both directions.
    store.RemoveEntry(old.back().c_str());
    EXPECT_FALSE(store.Contains(old.back().c_str()));
    Add(store, old.back(), u"again");
    EXPECT_EQ(Text(store, old.back().c_str()), u"again");
}

// A version 2 file whose locale name is empty: "02 01", then 35 zero bytes (no name, an empty chunk).
TEST(BinaryDictionary, EmptyLocaleNameLoads)
{
    DictionaryImpl d;
    // The 35 zeros are the flag, the byte order, a name length of 0, the base, the keys flag, five
    // counts and sizes, and the count of secondary texts: 1 + 1 + 4 + 4 + 1 + 20 + 4.
    ASSERT_TRUE(Loads(d, kMagic + std::string("\x02\x01", 2) + std::string(35, '\0')));
    // An empty name must come back as an empty string rather than a null pointer.
    ASSERT_NE(d.LocaleName(), nullptr);
    EXPECT_STREQ(d.LocaleName(), "");
    EXPECT_EQ(d.Array().EntryCount(), 0u);
}

// Entries loaded from a file without keys are reached by number; writing the store beside keyed
// entries must keep them alive.
TEST(BinaryDictionary, EntriesWithoutKeysSurviveBesideKeyedOnes)
{
    DictionaryImpl store(true);
    Small(store);
    DictionaryImpl file(true);
    Add(file, "x", u"by number");
    Add(file, "y", u"also");
    // The file has base 0 but no keys to compare, so both entries are added, as numbers 2 and 3
    // after the two of the store.
    ASSERT_TRUE(Loads(store, Binary(file, 1, 0, DictionaryImpl::kFormBinaryWithoutKeys)));
    ASSERT_EQ(std::u16string(store.GetStringByNumber(2).View()), u"by number");

    for (int byteOrder : {0, 1}) {
        DictionaryImpl copy;
        ASSERT_TRUE(Loads(copy, Binary(store, byteOrder)));
        // Two entries with keys and two without. The writer must not take an entry for dead
        // because no key leads to it.
        EXPECT_EQ(copy.Array().LiveCount(), 4u);
        for (uint32_t n = 0; n < 4; ++n)
            EXPECT_EQ(std::u16string(copy.GetStringByNumber(n).View()), std::u16string(store.GetStringByNumber(n).View()))
                << n;
        EXPECT_EQ(Text(copy, "bb"), u"22");
        // The entry has come back without a key; it must not have gained one on the way.
        EXPECT_FALSE(copy.Contains("x"));
    }
}

TEST(BinaryDictionary, DamagedFilesFailAndLeaveTheStoreAsItWas)
{
    DictionaryImpl small(true);
    const std::string good = Binary(Small(small));
    // Each case overwrites one field of the good file, at the given offset and with a width of 2
    // or 4 bytes. In "key past its data" the second key is moved from offset 1 to 2; with its
    // length of 2 it would end at 4, but there are 3 bytes of keys. In "value past its data" the
    // second value starts at 2 and grows to 6 bytes, which passes the end at 6. The highest valid
    // bucket number is 1020.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int width;
    } cases[] = {
        {"name longer than the file", at::kNameLength, 0xFFFFFFF0u, 4},
        {"huge entry count", at::kEntries, 0xFFFFFFFFu, 4},
        {"entry count past the arrays", at::kEntries, 3, 4},
        {"live count above the keys", at::kLive, 3, 4},
        {"live count below the keys", at::kLive, 1, 4},
        {"more used buckets than exist", at::kBuckets, 1022, 4},
        {"key size past the end", at::kKeySize, 0x7FFFFFFF, 4},
        {"value size odd", at::kValueSize, 7, 4},
        {"key past its data", at::kKeyOffsets + 4, 2, 4},
        {"key offset wraps", at::kKeyOffsets + 4, 0xFFFFFFFFu, 4},
        {"value past its data", at::kValueLengths + 2, 6, 2},
        {"odd value length", at::kValueLengths, 1, 2},
        {"odd value offset", at::kValueOffsets + 4, 3, 4},
        {"bucket number 1021", at::kBucketNumbers, 1021, 2},
        {"bucket list longer than the file", at::kBucketCounts, 0x40000000, 4},
        {"bucket entry index out of the chunk", at::kBucketLists, 2, 4},
        {"secondary texts without their data", at::kSecondaryCount, 1, 4},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        if (c.width == 4)
            PutU32(bytes, c.offset, c.value);
        else
            PutU16(bytes, c.offset, c.value);
        for (bool stream : {false, true}) {
            // The store has its own text for "a", a key the damaged file also holds. A loader that
            // merged before it had checked everything would replace it, or leave "bb" behind.
            DictionaryImpl store(true);
            Add(store, "a", u"mine");
            EXPECT_FALSE(Loads(store, bytes, stream)) << c.what;
            EXPECT_FALSE(store.IsLoaded());
            EXPECT_EQ(Text(store, "a"), u"mine") << c.what;
            EXPECT_FALSE(store.Contains("bb")) << c.what;
            // No entry may be added either, dead ones included, since that would shift the numbers
            // of later additions.
            EXPECT_EQ(store.Array().EntryCount(), 1u);
            // The next good load succeeds on its own.
            EXPECT_TRUE(Loads(store, good, stream)) << c.what;
            // The good file has base 0, so its text now replaces "mine". The failed attempt has
            // left nothing behind that gets in the way.
            EXPECT_EQ(Text(store, "a"), u"1");
        }
    }
    // Every truncation fails cleanly.
    for (size_t length = 25; length < good.size(); ++length) {
        DictionaryImpl store;
        EXPECT_FALSE(Loads(store, good.substr(0, length))) << length;
        // The same store takes the second attempt, this time from a stream.
        std::istringstream in(good.substr(0, length));
        store.LoadFromStream(&in);
        EXPECT_FALSE(store.Contains("a")) << length;
    }
}

// The section names its entries by index, and the indices have to rise strictly.
TEST(BinaryDictionary, SecondaryTextsMustAscend)
{
    DictionaryImpl d(true);
    const std::u16string s = u"s";
    d.AddEntry("a", u"1", 1, s.data(), 1);
    d.AddEntry("b", u"2", 1, s.data(), 1);
    std::string bytes = Binary(d);
    // Index array of the two secondary texts: after X and the data size, at the end minus
    // 2 * (4 + 4 + 2) + 2 * 2 bytes.
    const size_t index = bytes.size() - 2 * 10 - 4;
    // Makes sure the computed offset really hits the index array before it is patched.
    ASSERT_EQ(bytes.substr(index, 8), U32(0) + U32(1));
    // Turns the indices 0, 1 into 0, 0, so the file names one entry twice.
    PutU32(bytes, index + 4, 0);
    DictionaryImpl target;
    EXPECT_FALSE(Loads(target, bytes));
    EXPECT_FALSE(target.Contains("a"));
}

// The binary form stores lengths in 16 bits, so a key or value above 65,535 bytes cannot be
// written. The writer has to find that out before the first byte goes out, or a useless beginning
// would be left in the stream.
TEST(BinaryDictionary, TooLongForTheFormWritesNothing)
{
    for (bool arrayMode : {true, false}) {
        DictionaryImpl d(arrayMode);
        const std::u16string longText(40000, u'x');  // 80,000 bytes
        if (arrayMode)
            Add(d, "k", longText);
        else
            d.ParseLine(u"k=" + longText);
        std::ostringstream out;
        EXPECT_EQ(d.SaveBinaryOrText(out, DictionaryImpl::kFormBinary, nullptr, 1, 0), 0u);
        // The caller learns of it in two ways: the returned size is 0 and the stream is put into
        // its failed state.
        EXPECT_TRUE(out.fail());
        EXPECT_TRUE(out.str().empty());
        // The text form has no such limit.
        std::ostringstream text;
        EXPECT_GT(d.Save(text, false, nullptr), 80000u);
    }
    DictionaryImpl key(true);
    // The limit applies to keys as well: 70,000 bytes under a value of one character.
    Add(key, std::string(70000, 'k'), u"v");
    std::ostringstream out;
    EXPECT_EQ(key.Save(out, true, nullptr), 0u);
}

TEST(BinaryDictionary, Version10EntriesChainInFileOrderBeforeOlderOnes)
{
    // An entry of this version: key length, key, value length in bytes, value, with nothing
    // between entries.
    auto entry = [](const std::string& key, std::u16string_view value) {
        const std::string v = Utf16LE(value);
        return U32(uint32_t(key.size())) + key + U32(uint32_t(v.size())) + v;
    };
    // Two entries with one key in one bucket. The first in the file has to win the lookup, so the
    // loader must keep their order when it chains them.
    const std::string bucketA = entry("k", u"new") + entry("k", u"shadowed");
    const std::string bucketB = entry("other", u"zwei");
    const uint32_t hk = HashKeyBytes(reinterpret_cast<const uint8_t*>("k"), 1);
    const uint32_t ho = HashKeyBytes(reinterpret_cast<const uint8_t*>("other"), 5);
    // Offsets in one running coordinate that need not start at 0.
    const uint32_t start = 100;
    std::string file = kMagic + std::string("\x01\x00\x00", 3) + U16(3);
    file += U16(hk) + U32(start);
    file += U16(ho) + U32(start + uint32_t(bucketA.size()));
    // The last of the three records has no entries of its own; its offset marks where the bucket
    // before it ends.
    file += U16(0) + U32(start + uint32_t(bucketA.size() + bucketB.size()));
    file += bucketA + bucketB;

    DictionaryImpl d;
    // Puts an older "k" into the table first, to show that loaded entries go in front of it.
    d.ParseLine(u"k=older");
    ASSERT_TRUE(Loads(d, file));
    EXPECT_EQ(Text(d, "k"), u"new");
    EXPECT_EQ(Text(d, "other"), u"zwei");
    EXPECT_FALSE(d.IsArrayMode());

    // Short or out-of-range data fails; what was chained already stays.
    std::string cut = file.substr(0, file.size() - 3);
    DictionaryImpl partial;
    EXPECT_FALSE(Loads(partial, cut));
    EXPECT_EQ(Text(partial, "k"), u"new");
    EXPECT_FALSE(partial.Contains("other"));
    std::string badBucket = file;
    // After 21 bytes of magic, 3 of version and flag, and 2 for the record count comes the first
    // bucket number. 5000 is beyond the table.
    PutU16(badBucket, 21 + 3 + 2, 5000);
    DictionaryImpl bad;
    EXPECT_FALSE(Loads(bad, badBucket));
    std::string hugeKey = file;
    // The three records of 6 bytes end 18 bytes further on, where the first entry's key length
    // stands.
    PutU32(hugeKey, 21 + 3 + 2 + 18, 0xFFFFFFFFu);
    EXPECT_FALSE(Loads(bad, hugeKey));
}

TEST(BinaryDictionary, Version15BodyReadsBackInBothValueForms)
{
    DictionaryImpl table;
    // The lines include a value outside ASCII, an empty one and an escaped newline, which
    // ParseLine turns into one character.
    for (const char16_t* line : {u"/A=Hallo", u"/B=caf\u00E9", u"/C=", u"/D=x\\ny"})
        table.ParseLine(line);
    const uint32_t utf8 = 1;
    for (const uint32_t* encoding : {static_cast<const uint32_t*>(nullptr), &utf8}) {
        std::ostringstream body;
        // The result is not the size of the body: it adds the number of entries to the bytes of
        // keys and values, 36 for UTF-16 and 25 for UTF-8.
        const size_t counted = table.WriteVersion15Body(body, encoding);
        // WriteVersion15Body leaves out the header, so the magic, the version 1.5 and the encoding
        // flag are put in front here. The body then begins at byte 24.
        const std::string file = kMagic + std::string("\x01\x05", 2) + char(encoding ? 1 : 0) + body.str();
        // 4 entries of 2 key bytes each; values in UTF-16 or UTF-8.
        EXPECT_EQ(counted, encoding ? 4 + 8 + 5 + 5 + 0 + 3 : 4 + 8 + 10 + 8 + 0 + 6);
        DictionaryImpl d;
        ASSERT_TRUE(Loads(d, file)) << (encoding != nullptr);
        for (const char* key : {"/A", "/B", "/C", "/D"})
            EXPECT_EQ(Text(d, key), Text(table, key)) << key;

        // Damaged running totals or lengths fail.
        std::string bad = file;
        PutU32(bad, 24 + 4, 3);  // an odd total
        DictionaryImpl broken;
        EXPECT_FALSE(Loads(broken, bad));
        bad = file;
        // An even number this time, so it has to be refused for its size and not for being odd.
        PutU32(bad, 24 + 4, 0xFFFFFFFEu);
        EXPECT_FALSE(Loads(broken, bad));
    }
    // Multibyte values that do not convert fail the load without throwing.
    std::string body = U32(1) + U32(2) + U32(1) + U32(1) + U16(HashKeyBytes(reinterpret_cast<const uint8_t*>("k"), 1)) +
                       "k\xFF";
    // The byte FF does not occur in valid UTF-8. The lengths in the file are all consistent, so
    // nothing but the conversion can fail.
    DictionaryImpl d;
    EXPECT_FALSE(Loads(d, kMagic + std::string("\x01\x05\x01", 3) + body));
}

// Feeds one holder a bad file, a good one and bad text in turn, and expects each answer to concern
// that load alone.
TEST(VernilDictionaryHolder, TryLoadReportsEachLoadOnItsOwn)
{
    auto holder = app::VernilDictionaryHolder::Create();
    DictionaryImpl small(true);
    const std::string good = Binary(Small(small));
    // 60 of the file's 116 bytes, which ends just inside the key offsets.
    std::istringstream bad(good.substr(0, 60)), ok(good), text("/B=\xFF\n");
    EXPECT_FALSE(holder->TryLoadFromStream(bad));
    EXPECT_TRUE(holder->TryLoadFromStream(ok));
    // The successful load does not make up for the failed one before it: this flag speaks for the
    // loads so far, while the result of TryLoadFromStream speaks for one.
    EXPECT_FALSE(holder->IsLoaded());
    EXPECT_FALSE(holder->TryLoadFromStream(text));  // unconvertible text fails, no exception
    // Entries from the good load are still there after the failure that followed it.
    EXPECT_TRUE(holder->Contains("bb"));
}
