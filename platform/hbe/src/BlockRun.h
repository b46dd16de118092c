#pragma once
// A channel's audio as an ordered run of block references, kept in a balanced tree (a treap keyed
// by position) so that finding a position, inserting, removing and copying a range cost
// O(log n + k) for n references and k references touched: an edit in the middle of an hour costs
// what it costs in a minute.

#include <cstdint>
#include <memory>

#include "hbe/AudioSourceBlock.h"

namespace hbe {

class BlockRun {
public:
    BlockRun();
    ~BlockRun();
    BlockRun(const BlockRun&) = delete;
    BlockRun& operator=(const BlockRun&) = delete;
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
    BlockRun Clone() const;

private:
    struct Node;
    using NodePtr = std::unique_ptr<Node>;
    static void Split(NodePtr t, int64_t pos, NodePtr& left, NodePtr& right, BlockRun& run);
    static NodePtr Merge(NodePtr a, NodePtr b);
    static void Update(Node& n);
    static int64_t SumOf(const NodePtr& n);
    static int64_t CountOf(const NodePtr& n);
    static void Collect(const Node* n, int64_t nodeStart, int64_t from, int64_t to, AudioBlockReferences& out);
    static NodePtr CloneNode(const Node* n);
    NodePtr Build(const AudioBlockReferences& refs);
    uint32_t NextPriority();

    NodePtr root_;
    uint64_t seed_;
};

} // namespace hbe
