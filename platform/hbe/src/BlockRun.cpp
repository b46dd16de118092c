/*
 * Holds a sequence of audio pieces as a balanced binary tree ordered by position, so that
 * inserting and removing in the middle stay cheap for long runs. Positions are not stored: each
 * node keeps the sample total of its subtree, and a search derives them on the way down. Edits are
 * built from Split and Merge, which cut the tree in two and join trees again. Runs share nodes
 * after a copy, and an edit duplicates only the shared nodes on its path. Reading goes through
 * Visit, which hands out the pieces of a range in order.
 */
#include "BlockRun.h"

#include <algorithm>
#include <cstring>

#include "AudioFileRegion.h"

namespace hbe {

// One piece plus its subtree totals. A parent's priority is never lower than its children's, which
// with random priorities keeps the depth near the logarithm of the piece count.
struct BlockRun::Node {
    RunPiece piece;
    uint32_t priority;
    // Holders: parents and runs. Atomic, as a copy may be dropped on another thread.
    mutable std::atomic<uint32_t> holders{0};
    int64_t sum;   // samples in this subtree
    int64_t count; // pieces in this subtree
    NodePtr left, right;

    // The length is read from the member, not from the parameter, which has been moved from. This
    // works because piece is declared before sum and so is initialised first.
    Node(RunPiece p, uint32_t prio) : piece(std::move(p)), priority(prio), sum(piece.length), count(1) {}
    Node(const AudioBlockReference& r, uint32_t prio) : priority(prio), sum(r.length), count(1)
    {
        piece.block = r.block;
        piece.offset = r.offset;
        piece.length = r.length;
    }
    // The holder count is not copied, as nobody holds the new node yet. Copying left and right
    // adds a holder to each child, so the children now count as shared and Own will duplicate them
    // before they are changed.
    Node(const Node& other)
        : piece(other.piece), priority(other.priority), sum(other.sum), count(other.count), left(other.left),
          right(other.right)
    {
    }
};

// Relaxed is enough: a new holder is made from an existing one, so the node cannot vanish
// meanwhile.
void intrusive_ptr_add_ref(BlockRun::Node* n) noexcept { n->holders.fetch_add(1, std::memory_order_relaxed); }

// Release publishes this holder's last use and acquire lets the final one see all of them before
// deleting. The delete drops the children in turn.
void intrusive_ptr_release(BlockRun::Node* n) noexcept
{
    if (n->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete n;
}

// The seed must not be zero, as the shifts in NextPriority would keep it zero and all priorities
// would be equal.
BlockRun::BlockRun() : seed_(0x9E3779B97F4A7C15ull) {}
BlockRun::~BlockRun() = default;
// Takes constant time, as only the root is shared. The altered seed makes the copy draw other
// priorities than its source.
BlockRun::BlockRun(const BlockRun& other) : root_(other.root_), seed_(other.seed_ ^ 0xD1B54A32D192ED03ull) {}
BlockRun& BlockRun::operator=(const BlockRun& other)
{
    root_ = other.root_;
    seed_ = other.seed_ ^ 0xD1B54A32D192ED03ull;
    return *this;
}
BlockRun::BlockRun(BlockRun&&) noexcept = default;
BlockRun& BlockRun::operator=(BlockRun&&) noexcept = default;

// Returns a node that may be changed: n itself if nobody else holds it, else a copy. Callers move
// their pointer in, because one they kept would count as a second holder and force a needless
// copy.
BlockRun::NodePtr BlockRun::Own(NodePtr n)
{
    // Acquire: a holder that let go on another thread is done with the node before it is changed.
    // The caller holds the path down to n alone, so one holder here means n is this run's alone.
    if (n->holders.load(std::memory_order_acquire) == 1)
        return n;
    return NodePtr(new Node(*n));
}

int64_t BlockRun::SumOf(const NodePtr& n) { return n ? n->sum : 0; }
int64_t BlockRun::CountOf(const NodePtr& n) { return n ? n->count : 0; }

// Relies on the children's totals being right, so changes are repaired from the bottom up.
void BlockRun::Update(Node& n)
{
    n.sum = SumOf(n.left) + n.piece.length + SumOf(n.right);
    n.count = CountOf(n.left) + 1 + CountOf(n.right);
}

uint32_t BlockRun::NextPriority()
{
    // xorshift64*: the priorities only need to look random to keep the tree balanced.
    seed_ ^= seed_ >> 12;
    seed_ ^= seed_ << 25;
    seed_ ^= seed_ >> 27;
    return uint32_t((seed_ * 0x2545F4914F6CDD1Dull) >> 32);
}

int64_t BlockRun::Length() const { return SumOf(root_); }
int64_t BlockRun::Count() const { return CountOf(root_); }

// Puts the first pos samples into left and the rest into right. With pieces of 100 and 50 samples,
// a split at 120 steps past the first with 20 left over, then cuts the second into 20 and 30, the
// latter with its offset raised by 20. A position on a boundary cuts nothing.
void BlockRun::Split(NodePtr t, int64_t pos, NodePtr& left, NodePtr& right, BlockRun& run)
{
    if (!t) {
        left.reset();
        right.reset();
        return;
    }
    t = Own(std::move(t));
    int64_t leftLen = SumOf(t->left);
    if (pos <= leftLen) {
        NodePtr l;
        // The left child has been moved into the call, so the same field is free to receive the
        // part that stays under t.
        Split(std::move(t->left), pos, l, t->left, run);
        Update(*t);
        left = std::move(l);
        right = std::move(t);
    } else if (pos >= leftLen + t->piece.length) {
        NodePtr r;
        Split(std::move(t->right), pos - leftLen - t->piece.length, t->right, r, run);
        Update(*t);
        left = std::move(t);
        right = std::move(r);
    } else {
        // The position falls inside this piece: both halves keep its block or extent.
        int64_t k = pos - leftLen;
        RunPiece tail = t->piece;
        tail.offset += k;
        tail.length -= k;
        // Shortening in place is allowed because t was made this run's own above; other runs still
        // see the full piece.
        t->piece.length = k;
        NodePtr r = std::move(t->right);
        Update(*t);
        left = std::move(t);
        // The tail gets a fresh priority that may be lower than that of r, so it is merged in
        // rather than set on top.
        right = Merge(NodePtr(new Node(std::move(tail), run.NextPriority())), std::move(r));
    }
}

// Joins two trees where everything in a comes before everything in b. The root with the higher
// priority stays on top, and the other tree goes down its inner side, which keeps the order of the
// pieces.
BlockRun::NodePtr BlockRun::Merge(NodePtr a, NodePtr b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->priority > b->priority) {
        a = Own(std::move(a));
        a->right = Merge(std::move(a->right), std::move(b));
        Update(*a);
        return a;
    }
    b = Own(std::move(b));
    b->left = Merge(std::move(a), std::move(b->left));
    Update(*b);
    return b;
}

BlockRun::NodePtr BlockRun::Build(const AudioBlockReferences& refs)
{
    // Right-spine construction: linear in the number of references.
    std::vector<Node*> spine;
    NodePtr root;
    for (const auto& ref : refs) {
        if (ref.length <= 0)
            continue;
        NodePtr node(new Node(ref, NextPriority()));
        // Nodes with lower priority must end up below the new one. For priorities 9, 3, 5 the
        // third node pops the 3, takes it as its left child and becomes the right child of the 9.
        // Each node is pushed once and popped at most once.
        while (!spine.empty() && spine.back()->priority < node->priority) {
            spine.pop_back();
        }
        Node* raw = node.get();
        if (spine.empty()) {
            node->left = std::move(root);
            root = std::move(node);
        } else {
            node->left = std::move(spine.back()->right);
            spine.back()->right = std::move(node);
        }
        spine.push_back(raw);
    }
    // Sums bottom-up along the finished tree.
    struct Fix {
        static void Run(Node* n)
        {
            if (!n)
                return;
            Run(n->left.get());
            Run(n->right.get());
            Update(*n);
        }
    };
    // Until here each node counts only its own piece, as children were attached without Update.
    Fix::Run(root.get());
    return root;
}

// Positions outside the run are moved to its nearest end. An empty insertion returns before the
// split, so it does not cut a piece for nothing.
void BlockRun::InsertTree(int64_t pos, NodePtr middle)
{
    if (!middle)
        return;
    pos = std::clamp<int64_t>(pos, 0, Length());
    NodePtr l, r;
    Split(std::move(root_), pos, l, r, *this);
    root_ = Merge(Merge(std::move(l), std::move(middle)), std::move(r));
}

void BlockRun::Insert(int64_t pos, const AudioBlockReferences& refs) { InsertTree(pos, Build(refs)); }

// Adds a single piece however long the extent is. Its offset is a frame in the extent, where a
// block piece has an offset into its block; Split and Visit shift both alike.
void BlockRun::AppendExtent(const boost::intrusive_ptr<FileExtent>& extent, int channel, int64_t frame, int64_t length)
{
    if (!extent || length <= 0)
        return;
    RunPiece piece;
    piece.extent = extent;
    piece.channel = channel;
    piece.offset = frame;
    piece.length = length;
    InsertTree(Length(), NodePtr(new Node(std::move(piece), NextPriority())));
}

void BlockRun::Remove(int64_t from, int64_t to)
{
    from = std::clamp<int64_t>(from, 0, Length());
    // Clamping to from at the low end makes a reversed range empty, so it removes nothing.
    to = std::clamp<int64_t>(to, from, Length());
    if (from == to)
        return;
    NodePtr l, m, r;
    Split(std::move(root_), from, l, m, *this);
    NodePtr gone;
    // Positions now count from the start of m. Removing 30 to 50 from 100 samples leaves 30 in l
    // and 70 in m, and the second cut falls at 20.
    Split(std::move(m), to - from, gone, r, *this);
    root_ = Merge(std::move(l), std::move(r));
}

// Walks in order and enters a subtree only if the range reaches into it. The range stays in run
// positions while nodeStart carries where the subtree begins.
void BlockRun::Visit(const Node* n, int64_t nodeStart, int64_t from, int64_t to,
                     const std::function<void(const RunPiece&)>& visit)
{
    if (!n || from >= to)
        return;
    int64_t leftLen = SumOf(n->left);
    int64_t pieceStart = nodeStart + leftLen;
    int64_t pieceEnd = pieceStart + n->piece.length;
    if (from < pieceStart)
        Visit(n->left.get(), nodeStart, from, to, visit);
    int64_t a = std::max(from, pieceStart), b = std::min(to, pieceEnd);
    if (a < b) {
        if (a == pieceStart && b == pieceEnd) {
            visit(n->piece);
        } else {
            // Trims a copy, as the node may be shared. A piece at 200 to 300 with offset 10, asked
            // for 250 to 260, is passed on with offset 60 and length 10.
            RunPiece part = n->piece;
            part.offset += a - pieceStart;
            part.length = b - a;
            visit(part);
        }
    }
    if (to > pieceEnd)
        Visit(n->right.get(), pieceEnd, from, to, visit);
}

void BlockRun::ForEachPiece(int64_t from, int64_t to, const std::function<void(const RunPiece&)>& visit) const
{
    from = std::clamp<int64_t>(from, 0, Length());
    to = std::clamp<int64_t>(to, from, Length());
    Visit(root_.get(), 0, from, to, visit);
}

AudioBlockReferences BlockRun::Extract(int64_t from, int64_t to) const
{
    AudioBlockReferences out;
    ForEachPiece(from, to, [&](const RunPiece& piece) {
        if (piece.extent)
            piece.extent->AppendReferences(piece.channel, piece.offset, piece.length, out);
        else
            out.push_back({piece.block, piece.offset, piece.length});
    });
    return out;
}

// Passes the range on as consecutive spans, where a null pointer stands for silence. Parts outside
// the run are silent: with 100 samples, position -10 and count 130, there are 10 silent samples,
// the 100 of the run, then 20 silent ones.
void BlockRun::ForEachSpan(int64_t pos, int64_t count, const std::function<void(const float*, int64_t)>& span) const
{
    if (count <= 0)
        return;
    const int64_t length = Length();
    if (pos < 0) {
        const int64_t n = std::min(count, -pos);
        span(nullptr, n);
        pos += n;
        count -= n;
    }
    // A position past the end makes the difference negative; the clamp turns it into 0 and the
    // whole request becomes silent tail.
    const int64_t inside = std::clamp<int64_t>(length - pos, 0, count);
    ForEachPiece(pos, pos + inside, [&](const RunPiece& piece) {
        if (piece.extent) {
            piece.extent->ForEachSpan(piece.channel, piece.offset, piece.length, span);
        } else if (piece.block) {
            const BlockSamples samples = piece.block->GetSamples();
            span(samples.data() + piece.offset, piece.length);
        } else {
            span(nullptr, piece.length);
        }
    });
    if (count > inside)
        span(nullptr, count - inside);
}

void BlockRun::Read(int64_t pos, int64_t count, float* destination) const
{
    if (count <= 0)
        return;
    if (pos < 0) {
        const int64_t n = std::min(count, -pos);
        std::fill_n(destination, n, 0.0f);
        destination += n;
        pos += n;
        count -= n;
    }
    const int64_t inside = std::clamp<int64_t>(Length() - pos, 0, count);
    // Moves destination itself forward, so the pieces have to arrive in order. The branch that
    // reads straight into the destination must advance it too.
    const auto copy = [&](const float* data, int64_t n) {
        if (data)
            std::memcpy(destination, data, size_t(n) * sizeof(float));
        else
            std::fill_n(destination, n, 0.0f);
        destination += n;
    };
    ForEachPiece(pos, pos + inside, [&](const RunPiece& piece) {
        if (piece.extent) {
            piece.extent->ForEachSpan(piece.channel, piece.offset, piece.length, copy);
        } else if (piece.block) {
            // A derived block not in memory is made straight into the destination: a copy of it
            // would only be read once more, here.
            if (AudioFileRegion::ReadDerivedThrough(*piece.block, piece.offset, piece.length, destination)) {
                destination += piece.length;
                return;
            }
            const BlockSamples samples = piece.block->GetSamples();
            copy(samples.data() + piece.offset, piece.length);
        } else {
            copy(nullptr, piece.length);
        }
    });
    if (count > inside)
        std::fill_n(destination, count - inside, 0.0f);
}

// All or nothing: it fails with an empty list if the range leaves the run, a piece has neither
// block nor extent, or a span cannot be had. Unlike Read, it does not fill gaps with silence.
bool BlockRun::Spans(int64_t pos, int64_t count, std::vector<detail::BlockSpan>& out) const
{
    out.clear();
    if (pos < 0 || count <= 0 || pos + count > Length())
        return false;
    bool whole = true;
    ForEachPiece(pos, pos + count, [&](const RunPiece& piece) {
        // The walk cannot be stopped early, so the pieces after a failure are skipped here.
        if (!whole)
            return;
        if (piece.extent)
            whole = piece.extent->AppendSpans(piece.channel, piece.offset, piece.length, out);
        else if (!piece.block)
            whole = false;
        else if (!AudioFileRegion::IsDerivedAndAbsent(*piece.block))
            out.push_back({piece.block->GetSamples().From(piece.offset), piece.length, {}, false});
        else
            whole = AudioFileRegion::DerivedSpan(*piece.block, piece.offset, piece.length, out);
    });
    if (!whole)
        out.clear();
    return whole;
}

void BlockRun::Clear() { root_.reset(); }

BlockRun BlockRun::Clone() const { return *this; }

BlockRun BlockRun::Slice(int64_t from, int64_t to) const
{
    BlockRun part(*this);
    from = std::clamp<int64_t>(from, 0, Length());
    to = std::clamp<int64_t>(to, from, Length());
    // The tail goes first, so that from still names the same sample. Slicing 20 to 50 out of 100
    // leaves 50 samples, then 30. This run stays as it is, because the nodes are shared and the
    // edits work on copies.
    part.Remove(to, part.Length());
    part.Remove(0, from);
    return part;
}

} // namespace hbe
