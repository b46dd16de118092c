#pragma once
// A channel's audio as an ordered run of block references, kept in a balanced tree (a treap keyed
// by position) so that finding a position, inserting, removing and copying a range cost
// O(log n + k) for n references and k references touched: an edit in the middle of an hour costs
// what it costs in a minute.
//
// The tree is persistent: its nodes are shared between copies, so a copy of a whole run costs the
// same for a minute as for an hour. An edit changes a node in place only while this run alone
// holds it (and every node above it); a shared node is copied first, so the other holders never
// see the change. A run may therefore be copied on the main thread and the copy read, or dropped,
// on another thread while the original is edited.

#include <atomic>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceBlock.h"

namespace hbe {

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
    int64_t Count() const;
    /// Inserts at pos (0 <= pos <= Length()).
    void Insert(int64_t pos, const AudioBlockReferences& refs);
    void Append(const AudioBlockReferences& refs) { Insert(Length(), refs); }
    /// Removes [from, to), both clamped to the run.
    void Remove(int64_t from, int64_t to);
    /// The references of [from, to), clamped to the run.
    AudioBlockReferences Extract(int64_t from, int64_t to) const;
    /// count samples from pos; outside the run, silence.
    void Read(int64_t pos, int64_t count, float* destination) const;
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
    static void Collect(const Node* n, int64_t nodeStart, int64_t from, int64_t to, AudioBlockReferences& out);
    /// The node itself when this run alone holds it, else a copy of it to change instead.
    static NodePtr Own(NodePtr n);
    NodePtr Build(const AudioBlockReferences& refs);
    uint32_t NextPriority();

    NodePtr root_;
    uint64_t seed_;
};

void intrusive_ptr_add_ref(BlockRun::Node* n) noexcept;
void intrusive_ptr_release(BlockRun::Node* n) noexcept;

} // namespace hbe
