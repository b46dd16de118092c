#pragma once
// Which document each clip of a session plays, and how many of its clips play each document: the
// documents in use and whether one still is are known without a walk over every clip, which a
// busy check after each edit or a removal of each clip would otherwise make.

#include <cstddef>
#include <map>

namespace app::utility {

/// `Clip` and `Document` are intrusive_ptrs. A clip may be listed with no document; only clips
/// with one count.
template <typename Clip, typename Document>
class ClipDocumentMap {
public:
    using Map = std::map<Clip, Document>;
    using const_iterator = typename Map::const_iterator;

    const_iterator begin() const { return mByClip.begin(); }
    const_iterator end() const { return mByClip.end(); }
    const_iterator find(const Clip& clip) const { return mByClip.find(clip); }
    size_t count(const Clip& clip) const { return mByClip.count(clip); }
    size_t size() const { return mByClip.size(); }
    bool empty() const { return mByClip.empty(); }

    /// The clip plays `document` from now on (null: none).
    void Set(const Clip& clip, const Document& document)
    {
        auto [it, made] = mByClip.try_emplace(clip, document);
        if (!made) {
            if (it->second == document)
                return;
            Uncount(it->second);
            it->second = document;
        }
        if (document)
            ++mCounts[document];
    }
    void erase(const_iterator it)
    {
        Uncount(it->second);
        mByClip.erase(it);
    }
    size_t erase(const Clip& clip)
    {
        const auto it = mByClip.find(clip);
        if (it == mByClip.end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }

    /// How many listed clips play the document.
    size_t ClipCount(const Document& document) const
    {
        const auto it = mCounts.find(document);
        return it == mCounts.end() ? 0 : it->second;
    }
    /// The documents some clip plays, each once in order, with their clip counts.
    const std::map<Document, size_t>& Documents() const { return mCounts; }

private:
    void Uncount(const Document& document)
    {
        if (!document)
            return;
        const auto it = mCounts.find(document);
        if (it != mCounts.end() && --it->second == 0)
            mCounts.erase(it);
    }

    Map mByClip;
    std::map<Document, size_t> mCounts;
};

} // namespace app::utility
