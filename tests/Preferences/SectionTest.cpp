/*
 * Checks a tree of named sections, each holding typed key/value entries and an ordered chain of
 * children. The tests build a tree under a root on the stack, change it, then compare the sibling
 * chain or single lookups with what the change should leave. References from AppendChild are held
 * across later appends, so the tests rely on a section keeping its address until it is destroyed.
 * The last two tests repeat their lookups at several widths, because an index then has to agree
 * with the chain and the entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Preferences/Section.h"

using app::Section;

namespace {

// Follows the sibling links instead of a lookup, so the result shows the real order and keeps
// duplicate names. A section without children gives an empty vector.
std::vector<zvcore::UTF16String> ChildNames(const Section& section)
{
    std::vector<zvcore::UTF16String> names;
    for (Section* c = section.GetFirstChild_(); c; c = c->GetNextSibling_())
        names.push_back(c->GetName());
    return names;
}

} // namespace

TEST(Section, ChildrenKeepTheirOrderAndLookupTakesTheFirstMatch)
{
    Section root;
    EXPECT_TRUE(root.IsRoot());
    Section& a = root.AppendChild(u"A");
    root.AppendChild(u"B");
    Section& a2 = root.AppendChild(u"A");
    EXPECT_EQ(ChildNames(root), (std::vector<zvcore::UTF16String>{u"A", u"B", u"A"}));
    // Two children are called "A", so only the address tells which one was found. Lookup is also
    // case-sensitive: "a" matches neither.
    EXPECT_EQ(root.FindChild(u"A"), &a);
    EXPECT_NE(root.FindChild(u"A"), &a2);
    EXPECT_EQ(root.FindChild(u"a"), nullptr);
    EXPECT_EQ(a.GetParent(), &root);
    EXPECT_FALSE(a.IsRoot());
}

TEST(Section, ValuesKeepTheirType)
{
    Section s;
    zvcore::UTF16String value = u"untouched", type = u"untouched";
    EXPECT_FALSE(s.GetValue(u"k", value, type));
    // The preset text proves that a failed read leaves the caller's value alone instead of
    // clearing it.
    EXPECT_EQ(value, u"untouched");
    EXPECT_TRUE(s.SetValue(u"k", u"1", u"int32"));
    // The first set fixes the key's type as int32, so a set or append with another type is refused
    // and the stored text stays. An append of the same type joins text and does not add numbers:
    // "1" then "2" reads back as "12".
    EXPECT_FALSE(s.SetValue(u"k", u"x", u"string"));
    EXPECT_FALSE(s.AppendValue(u"k", u"x", u"string"));
    EXPECT_TRUE(s.AppendValue(u"k", u"2", u"int32"));
    EXPECT_TRUE(s.AppendValue(u"new", u"n", u"string"));
    ASSERT_TRUE(s.GetValue(u"k", value, type));
    EXPECT_EQ(value, u"12");
    EXPECT_EQ(type, u"int32");
    // Emptying keeps the key and its type, so the next read succeeds with empty text. Removal,
    // further down, makes the read fail.
    EXPECT_TRUE(s.SetEmptyValue(u"k", u"int32"));
    ASSERT_TRUE(s.GetValue(u"k", value, type));
    EXPECT_EQ(value, u"");
    s.RemoveKey(u"k");
    s.RemoveKey(u"absent");
    EXPECT_FALSE(s.GetValue(u"k", value, type));
    // One entry is left, "new", which AppendValue created; removing "absent" changed nothing.
    EXPECT_EQ(std::distance(s.Begin(), s.End()), 1);
}

TEST(Section, DestroyingAChildTakesItsFollowingSiblings)
{
    Section root;
    Section& a = root.AppendChild(u"A");
    Section& b = root.AppendChild(u"B");
    root.AppendChild(u"C");
    b.AppendChild(u"B1");
    // This takes B, its child B1 and the following sibling C, so the reference b dangles from here
    // on.
    root.DestroyChildAndFollowing(b);
    EXPECT_EQ(ChildNames(root), (std::vector<zvcore::UTF16String>{u"A"}));
    // A is the last child now, so its link must be null, or a walk would run on into destroyed
    // sections.
    EXPECT_EQ(a.GetNextSibling_(), nullptr);
    root.AppendChild(u"D"); // appending still links after the new last child
    EXPECT_EQ(ChildNames(root), (std::vector<zvcore::UTF16String>{u"A", u"D"}));
    // Starting at the first child empties the parent. The append that follows must then set up the
    // chain from nothing.
    root.DestroyChildAndFollowing(a);
    EXPECT_EQ(root.GetFirstChild_(), nullptr);
    root.AppendChild(u"E");
    EXPECT_EQ(ChildNames(root), (std::vector<zvcore::UTF16String>{u"E"}));
}

TEST(Section, DeletingASectionUnlinksIt)
{
    Section root;
    root.AppendChild(u"A");
    Section* b = new Section(root, u"B");
    root.AppendChild(u"C");
    // A plain delete reaches as far as DestroyChildAndFollowing: C was appended after B and goes
    // with it, leaving A.
    delete b;
    EXPECT_EQ(ChildNames(root), (std::vector<zvcore::UTF16String>{u"A"}));
}

TEST(Section, DepthWalkVisitsInPreOrderWithDepthChanges)
{
    Section root;
    Section& a = root.AppendChild(u"A");
    Section& a1 = a.AppendChild(u"A1");
    a1.AppendChild(u"A1x");
    a.AppendChild(u"A2");
    root.AppendChild(u"B");
    std::vector<std::pair<zvcore::UTF16String, int>> walk;
    int change = 0;
    // The walk starts at the root and reports each depth relative to the section visited before.
    // Adding up 1, 1, 1, -1, -1 gives the depths 1, 2, 3, 2, 1, so A2 is a step up from A1x and B
    // a step up from A2.
    for (Section* s = root.DepthWalkToNextSection(change); s; s = s->DepthWalkToNextSection(change))
        walk.emplace_back(s->GetName(), change);
    EXPECT_EQ(walk, (std::vector<std::pair<zvcore::UTF16String, int>>{
                        {u"A", 1}, {u"A1", 1}, {u"A1x", 1}, {u"A2", -1}, {u"B", -1}}));
}

TEST(Section, MakeSameAsCopiesDeeplyAndKeepsTheName)
{
    Section source;
    source.SetValue(u"top", u"1", u"int32");
    Section& x = source.AppendChild(u"X");
    x.SetValue(u"k", u"v", u"string");
    x.AppendChild(u"Y").AppendChild(u"Z");
    source.AppendChild(u"W");

    Section root;
    Section& target = root.AppendChild(u"Target");
    target.AppendChild(u"Old");
    target.SetValue(u"old", u"o", u"string");
    // The old child and key must go, while the target keeps its own name and its place under root.
    target.MakeSameAs(source);
    EXPECT_EQ(target.GetName(), u"Target");
    EXPECT_EQ(ChildNames(target), (std::vector<zvcore::UTF16String>{u"X", u"W"}));
    zvcore::UTF16String value, type;
    EXPECT_FALSE(target.GetValue(u"old", value, type));
    EXPECT_TRUE(target.GetValue(u"top", value, type));
    Section* copyX = target.FindChild(u"X");
    ASSERT_NE(copyX, &x);
    ASSERT_TRUE(copyX->GetValue(u"k", value, type));
    EXPECT_EQ(value, u"v");
    ASSERT_NE(copyX->FindChild(u"Y"), nullptr);
    EXPECT_NE(copyX->FindChild(u"Y")->FindChild(u"Z"), nullptr);
    EXPECT_EQ(copyX->GetParent(), &target);
    // An append after the copy shows that the end of the new chain is known: the section must land
    // behind W.
    target.AppendChild(u"After");
    EXPECT_EQ(ChildNames(target).back(), u"After");
}

TEST(Section, MakeSameAsItselfOrADescendant)
{
    Section root;
    Section& a = root.AppendChild(u"A");
    a.SetValue(u"k", u"v", u"string");
    Section& inner = a.AppendChild(u"Inner");
    inner.AppendChild(u"Leaf");
    // Copying a section onto itself must not drop the children before they have been read.
    a.MakeSameAs(a);
    EXPECT_EQ(ChildNames(a), (std::vector<zvcore::UTF16String>{u"Inner"}));
    a.MakeSameAs(inner); // the source dies with the old children; the copy was taken first
    // The children of inner now hang directly under a, and inner itself is gone, so its reference
    // must not be used again.
    EXPECT_EQ(ChildNames(a), (std::vector<zvcore::UTF16String>{u"Leaf"}));
}

TEST(Section, HugeWideAndDeepTreesAreDestroyedWithoutRecursion)
{
    constexpr int kCount = 200000;
    {
        Section root;
        for (int i = 0; i < kCount; ++i)
            root.AppendChild(u"s");
    }
    {
        Section root;
        Section* node = &root;
        // Each pass steps into the child just made, giving one chain 200000 levels deep. Copying
        // or destroying it with a call per level could exhaust the stack.
        for (int i = 0; i < kCount; ++i)
            node = &node->AppendChild(u"d");
        Section copy;
        copy.MakeSameAs(root);
    }
    // There is no value to compare; getting past both scopes, where the destructors run, is the
    // result.
    SUCCEED();
}

// Wide sections are searched through an index of names and keys: it must answer as the plain
// search did through appends, removals, copies and clearing, at every width.
TEST(Section, WideSectionsFindChildrenAndKeysThroughEveryChange)
{
    auto name = [](int i) { return u"Name" + zvcore::AsciiToUTF16(std::to_string(i)); };
    for (int width : {3, 4, 5, 9, 40, 300}) {
        SCOPED_TRACE(width);
        Section root;
        std::vector<Section*> children;
        for (int i = 0; i < width; ++i)
            children.push_back(&root.AppendChild(name(i)));
        // A later child of a taken name is never found while the earlier one lives.
        root.AppendChild(name(0));
        for (int i = 0; i < width; ++i)
            EXPECT_EQ(root.FindChild(name(i)), children[size_t(i)]);
        // "Name" is a prefix of every child's name and name(width) lies one past the last, so a
        // loose match would show up here.
        EXPECT_EQ(root.FindChild(u"Name"), nullptr);
        EXPECT_EQ(root.FindChild(name(width)), nullptr);

        // Removing the second half (and the twin after it) leaves the first half findable.
        const int kept = width / 2;
        // Deleting one child takes its following siblings too, so the pointers from children[kept]
        // on dangle and are not compared below. With width 5, kept is 2: Name0 and Name1 survive,
        // and a stale index entry for Name2 would return a destroyed section.
        delete children[size_t(kept)];
        for (int i = 0; i < width; ++i)
            EXPECT_EQ(root.FindChild(name(i)), i < kept ? children[size_t(i)] : nullptr);
        // Names freed by the removal can be taken again, and the newcomers are found.
        Section& again = root.AppendChild(name(width - 1));
        EXPECT_EQ(root.FindChild(name(width - 1)), &again);
        if (kept == 0) {
            Section& first = root.AppendChild(name(0));
            EXPECT_EQ(root.FindChild(name(0)), &first);
        } else {
            EXPECT_EQ(root.FindChild(name(0)), children[0]);
        }

        // Keys: set, overwrite, remove, copy, clear.
        Section& s = root.AppendChild(u"Keys");
        for (int i = 0; i < width; ++i)
            ASSERT_TRUE(s.SetValue(name(i), zvcore::AsciiToUTF16(std::to_string(i)), u"int32"));
        EXPECT_FALSE(s.SetValue(name(0), u"x", u"string"));
        // Even keys go and odd ones stay: with width 5, keys 0, 2 and 4 are removed while 1 and 3
        // keep the values "1" and "3".
        for (int i = 0; i < width; i += 2)
            s.RemoveKey(name(i));
        for (int i = 0; i < width; ++i) {
            const auto* entry = s.FindEntry(name(i));
            if (i % 2 == 0) {
                EXPECT_EQ(entry, nullptr);
            } else {
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(entry->first, zvcore::AsciiToUTF16(std::to_string(i)));
            }
        }
        // The key held an int32 before its removal and now accepts a string, so removing a key
        // also forgets its type.
        EXPECT_TRUE(s.SetValue(name(0), u"back", u"string"));
        ASSERT_NE(s.FindEntry(name(0)), nullptr);
        EXPECT_EQ(s.FindEntry(name(0))->first, u"back");

        // A deep copy answers for its own children and keys, not the source's.
        Section copy;
        copy.MakeSameAs(root);
        for (int i = 0; i < kept; ++i) {
            Section* found = copy.FindChild(name(i));
            ASSERT_NE(found, nullptr);
            EXPECT_NE(found, children[size_t(i)]);
            EXPECT_EQ(found->GetParent(), &copy);
        }
        Section* keys = copy.FindChild(u"Keys");
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(keys->FindEntry(name(0)), nullptr);
        EXPECT_NE(keys->FindEntry(name(0)), s.FindEntry(name(0)));
        // Key 1 is odd and so still present in both trees; clearing the copy must leave the
        // source's entry in place.
        keys->ClearEntries();
        EXPECT_EQ(keys->FindEntry(name(1)), nullptr);
        EXPECT_NE(s.FindEntry(name(1)), nullptr);

        // The pointer keys dangles after this. The names must leave the index as well, or the next
        // lookup would return a destroyed child.
        copy.DestroyChildren();
        EXPECT_EQ(copy.FindChild(name(0)), nullptr);
        Section& fresh = copy.AppendChild(name(0));
        EXPECT_EQ(copy.FindChild(name(0)), &fresh);
    }
}

TEST(Section, KeysSetWithoutTheIndexAreFoundBeforeAndAfterIndexing)
{
    auto name = [](int i) { return u"Key" + zvcore::AsciiToUTF16(std::to_string(i)); };
    for (int width : {3, 4, 5, 9, 40}) {
        SCOPED_TRACE(width);
        Section s;
        // Half through the index, then the rest without it, as a reader filling a section does.
        for (int i = 0; i < width / 2; ++i)
            ASSERT_TRUE(s.SetValue(name(i), zvcore::AsciiToUTF16(std::to_string(i)), u"int32"));
        for (int i = width / 2; i < width; ++i)
            ASSERT_TRUE(s.SetValueUnindexed(name(i), zvcore::AsciiToUTF16(std::to_string(i)), u"int32"));
        // Skipping the index does not skip the type check: the key is already stored as int32, so
        // a string is refused.
        EXPECT_FALSE(s.SetValueUnindexed(name(0), u"x", u"string"));
        // The first pass looks keys up while some were stored without the index, the second after
        // IndexEntries. The call at the end of the second pass indexes an already indexed section,
        // which must do no harm to the changes below.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "before indexing" : "after indexing");
            for (int i = 0; i < width; ++i) {
                const auto* entry = s.FindEntry(name(i));
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(entry->first, zvcore::AsciiToUTF16(std::to_string(i)));
                EXPECT_EQ(entry->second, u"int32");
            }
            EXPECT_EQ(s.FindEntry(name(width)), nullptr);
            s.IndexEntries();
        }
        // Changes after indexing keep the index right.
        ASSERT_TRUE(s.SetValue(name(width), u"last", u"string"));
        s.RemoveKey(name(0));
        EXPECT_EQ(s.FindEntry(name(0)), nullptr);
        ASSERT_NE(s.FindEntry(name(width)), nullptr);
        EXPECT_EQ(s.FindEntry(name(width))->first, u"last");
    }
}
