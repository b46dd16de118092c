#pragma once
// A channel's audio as an ordered run of pieces, kept in a balanced tree (a treap keyed by
// position) so that finding a position, inserting, removing and copying a range cost
// O(log n + k) for n pieces and k pieces touched: an edit in the middle of an hour costs what it
// costs in a minute.
//
// A piece is part of a block, silence, or frames of one channel of a file extent (a file read in
// place or a temporary file, referred to as one stretch): a whole file is one piece per channel
// until edits cut it, and its blocks are made only where it is read or its references are asked
// for (Extract). Everything that walks the pieces themselves (serialization, the peak scan's
// plan) makes no block.
//
// The tree is persistent: its nodes are shared between copies, so a copy of a whole run costs the
// same for a minute as for an hour. An edit changes a node in place only while this run alone
// holds it (and every node above it); a shared node is copied first, so the other holders never
// see the change. A run may therefore be copied on the main thread and the copy read, or dropped,
// on another thread while the original is edited.

#include <atomic>
#include <cstdint>
#include <functional>

#include <boost/intrusive_ptr.hpp>

#include "FileExtent.h"
#include "hbe/AudioSourceBlock.h"

namespace hbe {

/// A stretch of a run: `length` samples of a block from `offset`; with no block, either silence
/// or, with an extent, `length` frames of the extent file's `channel` from frame `offset`.
struct RunPiece {
    boost::intrusive_ptr<AudioSourceBlock> block;
    boost::intrusive_ptr<FileExtent> extent;
    int channel = 0;
    int64_t offset = 0;
    int64_t length = 0;
};

class BlockRun {
public:
    BlockRun();
    ~BlockRun();
    /// Shares the whole tree: constant time.
    BlockRun(const BlockRun&);
    BlockRun& operator=(const BlockRun&);
    BlockRun(BlockRun&&) noexcept;
    BlockRun& operator=(BlockRun&&) noexcept;

    int64_t Length() const;
    /// The pieces of the run.
    int64_t Count() const;
    /// Inserts at pos (0 <= pos <= Length()).
    void Insert(int64_t pos, const AudioBlockReferences& refs);
    void Append(const AudioBlockReferences& refs) { Insert(Length(), refs); }
    /// Appends frames [frame, frame + length) of the channel of the extent's file.
    /// @pre they lie within the extent.
    void AppendExtent(const boost::intrusive_ptr<FileExtent>& extent, int channel, int64_t frame, int64_t length);
    /// Removes [from, to), both clamped to the run.
    void Remove(int64_t from, int64_t to);
    /// The references of [from, to), clamped to the run (extents' blocks made where needed).
    AudioBlockReferences Extract(int64_t from, int64_t to) const;
    /// Calls visit for the pieces of [from, to), clamped to the run, in order, each cut to the
    /// range. Makes no block.
    void ForEachPiece(int64_t from, int64_t to, const std::function<void(const RunPiece&)>& visit) const;
    /// Calls `span(data, n)` for consecutive spans that together cover [pos, pos + count); data
    /// is null where the audio is silence (silent pieces, and everything outside the run).
    void ForEachSpan(int64_t pos, int64_t count, const std::function<void(const float*, int64_t)>& span) const;
    /// count samples from pos; outside the run, silence.
    void Read(int64_t pos, int64_t count, float* destination) const;
    /// Samples [pos, pos + count) in place as consecutive parts, one per block or region they lie
    /// in: what Read would copy, without the copy; a derived block not in memory is its source's
    /// samples with the transform to apply. False, with `out` cleared, for silence in the range, a
    /// derived block of silence, or a range outside the run.
    bool Spans(int64_t pos, int64_t count, std::vector<detail::BlockSpan>& out) const;
    void Clear();
    /// A copy sharing every node: constant time.
    BlockRun Clone() const;
    /// The run of [from, to), both clamped, sharing this run's nodes: O(log n) for the whole
    /// range or any part of it.
    BlockRun Slice(int64_t from, int64_t to) const;

    struct Node;
    using NodePtr = boost::intrusive_ptr<Node>;

private:
    static void Split(NodePtr t, int64_t pos, NodePtr& left, NodePtr& right, BlockRun& run);
    static NodePtr Merge(NodePtr a, NodePtr b);
    static void Update(Node& n);
    static int64_t SumOf(const NodePtr& n);
    static int64_t CountOf(const NodePtr& n);
    static void Visit(const Node* n, int64_t nodeStart, int64_t from, int64_t to,
                      const std::function<void(const RunPiece&)>& visit);
    /// The node itself when this run alone holds it, else a copy of it to change instead.
    static NodePtr Own(NodePtr n);
    void InsertTree(int64_t pos, NodePtr middle);
    NodePtr Build(const AudioBlockReferences& refs);
    uint32_t NextPriority();

    NodePtr root_;
    uint64_t seed_;
};

void intrusive_ptr_add_ref(BlockRun::Node* n) noexcept;
void intrusive_ptr_release(BlockRun::Node* n) noexcept;

} // namespace hbe
