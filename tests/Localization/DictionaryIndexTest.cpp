// Look-ups go through an in-memory key index instead of walking the stored buckets; they must find
// exactly what a walk of the buckets finds.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Localization/Dictionary/private/DictionaryImpl.h"
#include "Localization/Dictionary/private/KeyHash.h"
#include "zvcore/UTF16String.h"

using dorvix_private::DictionaryImpl;
using dorvix_private::HashKeyBytes;

namespace {

const std::string kMagic = "Vernils Binary Format";

uint32_t Bucket(const std::string& key)
{
    return HashKeyBytes(reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()));
}

std::u16string Text(const DictionaryImpl& d, const std::string& key)
{
    return std::u16string(d.GetString(("$$$" + key).c_str(), nullptr).View());
}

void Add(DictionaryImpl& d, const std::string& key, std::u16string_view value)
{
    ASSERT_NE(d.AddEntry(key.c_str(), value.data(), uint32_t(value.size())), DictionaryImpl::kNotFound);
}

std::string Binary(const DictionaryImpl& d, uint32_t base = 0)
{
    std::ostringstream out;
    d.SaveBinaryOrText(out, DictionaryImpl::kFormBinary, nullptr, 1, base);
    return out.str();
}

bool Loads(DictionaryImpl& d, const std::string& bytes)
{
    const uint32_t failures = d.FailureCount();
    d.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return d.FailureCount() == failures;
}

std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string U16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// A version 1.0 entry: key bytes, then the value in UTF-16 little-endian.
std::string Entry10(const std::string& key, std::u16string_view value)
{
    std::string v;
    for (char16_t u : value)
        v += U16(u);
    return U32(uint32_t(key.size())) + key + U32(uint32_t(v.size())) + v;
}

// A version 1.0 file of the given buckets, each with its entries in chain order.
std::string Version10(const std::vector<std::pair<uint32_t, std::string>>& buckets)
{
    std::string file = kMagic + std::string("\x01\x00\x00", 3) + U16(uint32_t(buckets.size() + 1));
    uint32_t at = 0;
    for (const auto& [bucket, entries] : buckets) {
        file += U16(bucket) + U32(at);
        at += uint32_t(entries.size());
    }
    file += U16(0) + U32(at);
    for (const auto& bucket : buckets)
        file += bucket.second;
    return file;
}

// Keys of one length that agree in every byte the bucket hash samples: all in one bucket.
std::vector<std::string> CollidingKeys(int count)
{
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string key = "/wave/Colliding/KeyNumber0000";  // 29 bytes: bytes 0, 5, 10, 15, 20, 25 sampled
        for (size_t at = key.size() - 1, n = size_t(i); n > 0; n /= 10) {
            if (at % 5 == 0)
                --at;
            key[at--] = char('0' + n % 10);
        }
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(DictionaryIndex, BucketHashTakesItsModulusOnceWithTheSameResult)
{
    // The hash as stored files define it: the modulus after every sampled byte.
    const auto perByte = [](const std::string& key, uint32_t modulus) {
        const auto length = uint32_t(key.size());
        uint32_t step = length / 5 ? length / 5 : 1, h = 0;
        for (uint32_t i = 0; i < length; i += step)
            h = (h * 32 + static_cast<uint8_t>(key[i])) % modulus;
        return h;
    };
    for (uint32_t modulus : {1u, 7u, 1021u, 65521u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (size_t length = 0; length <= 60; ++length) {
            std::string key;
            for (size_t i = 0; i < length; ++i)
                key.push_back(static_cast<char>(0xFF - (i * 37) % 256));
            EXPECT_EQ(HashKeyBytes(reinterpret_cast<const uint8_t*>(key.data()), uint32_t(length), modulus),
                      perByte(key, modulus))
                << "length " << length << " modulus " << modulus;
        }
    }
}

TEST(DictionaryIndex, EntryTableFindsEachKeysChainHeadInItsOwnBucket)
{
    const std::string k = "k", other = "other";
    ASSERT_NE(Bucket(k), Bucket(other));
    // "k" twice in its own bucket (the first in the file is the head), and once misplaced.
    const std::string file = Version10({{Bucket(k), Entry10(k, u"new") + Entry10(k, u"shadowed")},
                                        {Bucket(other), Entry10(other, u"zwei") + Entry10(k, u"misplaced")}});
    DictionaryImpl d;
    d.ParseLine(u"k=older");
    ASSERT_TRUE(Loads(d, file));
    EXPECT_EQ(Text(d, k), u"new");
    EXPECT_EQ(Text(d, other), u"zwei");
    ASSERT_EQ(d.BucketChain(Bucket(k)).size(), 3u);

    // A later line replaces the head only; the new line is found.
    d.ParseLine(u"k=replaced");
    EXPECT_EQ(Text(d, k), u"replaced");
    EXPECT_EQ(d.BucketChain(Bucket(k)).size(), 3u);

    // Only a misplaced "k": never found, though it is kept and written.
    DictionaryImpl misplaced;
    ASSERT_TRUE(Loads(misplaced, Version10({{Bucket(other), Entry10(k, u"misplaced")}})));
    EXPECT_FALSE(misplaced.Contains("k"));
    EXPECT_EQ(Text(misplaced, "k"), u"");
    EXPECT_EQ(misplaced.BucketChain(Bucket(other)).size(), 1u);
}

TEST(DictionaryIndex, CraftedCollisionsInBothStoresFindTheLastText)
{
    const std::vector<std::string> keys = CollidingKeys(3000);
    ASSERT_EQ(Bucket(keys.front()), Bucket(keys.back()));
    for (bool arrayMode : {false, true}) {
        SCOPED_TRACE(arrayMode ? "array store" : "entry table");
        DictionaryImpl d(arrayMode);
        // Every key, then every third key again with a new text: the index grows under both.
        for (const std::string& key : keys)
            d.ParseLine(zvcore::UTF8to16(key + "=first " + key));
        for (size_t i = 0; i < keys.size(); i += 3)
            d.ParseLine(zvcore::UTF8to16(keys[i] + "=again"));
        if (!arrayMode) {
            EXPECT_EQ(d.BucketChain(Bucket(keys.front())).size(), keys.size());
        }
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(Text(d, keys[i]), i % 3 == 0 ? u"again" : zvcore::UTF8to16("first " + keys[i])) << keys[i];
        EXPECT_FALSE(d.Contains("/wave/Colliding/KeyNumber9999"));

        // The written form reads back with the same look-ups.
        std::ostringstream text;
        d.SaveText(text);
        for (const std::string& written : {Binary(d), text.str()}) {
            DictionaryImpl back;
            std::istringstream in(written);
            back.LoadFromStream(&in);
            ASSERT_TRUE(back.IsLoaded());
            for (size_t i = 0; i < keys.size(); i += 7)
                EXPECT_EQ(Text(back, keys[i]), Text(d, keys[i])) << keys[i];
        }
    }
}

TEST(DictionaryIndex, ArrayStoreFindsTheFirstListedOfEqualKeysAfterGrowth)
{
    DictionaryImpl store(true);
    Add(store, "a", u"first");
    DictionaryImpl file(true);
    Add(file, "a", u"second");
    // A file naming the store's entry count is appended without comparison: "a" twice.
    ASSERT_TRUE(Loads(store, Binary(file, 1)));
    ASSERT_EQ(store.Array().EntryCount(), 2u);
    for (int i = 0; i < 5000; ++i)
        Add(store, "/grow/" + std::to_string(i), u"x");
    EXPECT_EQ(Text(store, "a"), u"first");

    // Removing the first uncovers the second; removing that leaves none.
    EXPECT_EQ(store.RemoveEntry("a"), 0u);
    EXPECT_EQ(Text(store, "a"), u"second");
    EXPECT_EQ(store.RemoveEntry("a"), 1u);
    EXPECT_FALSE(store.Contains("a"));
    EXPECT_EQ(store.RemoveEntry("a"), DictionaryImpl::kNotFound);
    // A new "a" gets a new number and is found.
    Add(store, "a", u"third");
    EXPECT_EQ(store.Array().Find("a"), 5002u);
    EXPECT_EQ(Text(store, "a"), u"third");
    EXPECT_EQ(Text(store, "/grow/4999"), u"x");
}

TEST(DictionaryIndex, ArrayStoreFindsOnlyEntriesListedUnderTheirOwnBucket)
{
    DictionaryImpl source(true);
    Add(source, "a", u"1");
    Add(source, "bb", u"22");
    ASSERT_NE(Bucket("a"), Bucket("bb"));
    std::string bytes = Binary(source);
    // Swap the two bucket numbers (at 92 and 94): each entry is then listed under the other's bucket.
    std::swap(bytes[92], bytes[94]);
    std::swap(bytes[93], bytes[95]);
    DictionaryImpl d;
    ASSERT_TRUE(Loads(d, bytes));
    ASSERT_EQ(d.Array().LiveCount(), 2u);
    EXPECT_FALSE(d.Contains("a"));
    EXPECT_FALSE(d.Contains("bb"));
    EXPECT_EQ(std::u16string(d.GetStringByNumber(1).View()), u"22");
    // Added again, a key is listed where it belongs and found.
    Add(d, "a", u"new");
    EXPECT_EQ(Text(d, "a"), u"new");
    EXPECT_EQ(d.Array().EntryCount(), 3u);
}

TEST(DictionaryIndex, KeysLongerThanTheMultilinearRangeAndKeysThatDifferLate)
{
    // Lengths around the switch from the multilinear hash to SipHash, and keys differing only in the
    // last byte or only in length.
    DictionaryImpl table, store(true);
    std::vector<std::string> keys;
    for (size_t length : {1u, 7u, 8u, 9u, 247u, 248u, 249u, 256u, 1000u}) {
        keys.push_back(std::string(length, 'q'));
        keys.push_back(std::string(length - 1, 'q') + "r");
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::u16string value = zvcore::UTF8to16(std::to_string(i));
        table.ParseLine(zvcore::UTF8to16(keys[i]) + u"=" + value);
        Add(store, keys[i], value);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::u16string value = zvcore::UTF8to16(std::to_string(i));
        EXPECT_EQ(Text(table, keys[i]), value) << keys[i].size();
        EXPECT_EQ(Text(store, keys[i]), value) << keys[i].size();
    }
    EXPECT_FALSE(table.Contains(std::string(10, 'q').c_str()));
    EXPECT_FALSE(store.Contains(std::string(250, 'q').c_str()));
}
