// Which document each clip plays, and how many clips play each document.

#include <map>

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include "Multitrack/Document/ClipDocumentMap.h"
#include "zvcore/utility/RefCountedObject.h"

namespace {

// Bare reference-counted objects stand for both clips and documents, because the map is tested on
// identity alone: entries are set, repeated, moved, set to null and erased, and the counts are
// compared after the changes.
class Thing : public zvcore::utility::RefCountedObject {};
using ThingPtr = boost::intrusive_ptr<Thing>;
using Map = app::utility::ClipDocumentMap<ThingPtr, ThingPtr>;

// Whole maps are compared, so a document left behind with a count of zero would show as an extra
// entry.
std::map<ThingPtr, size_t> Counts(const Map& map) { return map.Documents(); }

TEST(ClipDocumentMap, CountsTheClipsOfEachDocumentThroughEveryChange)
{
    const ThingPtr a(new Thing), b(new Thing), c(new Thing), one(new Thing), two(new Thing);
    Map map;
    map.Set(a, one);
    map.Set(b, one);
    map.Set(c, nullptr);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(Counts(map), (std::map<ThingPtr, size_t>{{one, 2}}));
    EXPECT_EQ(map.ClipCount(nullptr), 0u) << "a clip of no document counts for none";

    map.Set(a, one); // the same again: no second count
    EXPECT_EQ(map.ClipCount(one), 2u);
    map.Set(b, two);
    map.Set(c, two);
    EXPECT_EQ(Counts(map), (std::map<ThingPtr, size_t>{{one, 1}, {two, 2}}));
    // The last clip of this document leaves it, so its count goes from 1 to gone, while the clip
    // itself stays as a key with a null document.
    map.Set(a, nullptr);
    EXPECT_EQ(Counts(map), (std::map<ThingPtr, size_t>{{two, 2}}));
    EXPECT_EQ(map.find(a)->second, nullptr);

    EXPECT_EQ(map.erase(b), 1u);
    // Erasing a missing clip must not lower a count again: the document stays at 1, not 0.
    EXPECT_EQ(map.erase(b), 0u);
    EXPECT_EQ(map.ClipCount(two), 1u);
    // Erasing by iterator has to lower the count just as erasing by key does.
    map.erase(map.find(c));
    EXPECT_TRUE(Counts(map).empty());
    map.erase(map.find(a));
    EXPECT_TRUE(map.empty());
}

} // namespace
