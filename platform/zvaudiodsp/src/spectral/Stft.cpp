#include "zvaudiodsp/spectral/Stft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "zvaudiodsp/Fft.h"

namespace dsp::spectral {

namespace {

// About 32768 samples of output per piece, and as many pieces per round as keep a machine's
// workers busy while the round's results are handed on.
constexpr int64_t kPieceSamples = 32768;
constexpr size_t kPiecesPerRound = 32;
constexpr int64_t kMaxLength = int64_t(1) << 50;

struct Windows {
    std::vector<float> analysis;  // sin(pi n / N)
    std::vector<float> synthesis; // sin(pi n / N), with the inverse transform's 1/N and the 1/2 of the overlap
    std::vector<float> pass;      // analysis * synthesis * N: what an unchanged frame adds

    explicit Windows(int size)
    {
        analysis.resize(size_t(size));
        synthesis.resize(size_t(size));
        pass.resize(size_t(size));
        // Squared, the periodic window is Hann; four of them a hop apart sum to 2.
        const double scale = 1.0 / (2.0 * size);
        for (int i = 0; i < size; ++i) {
            const double w = std::sin(std::numbers::pi * double(i) / double(size));
            analysis[size_t(i)] = float(w);
            synthesis[size_t(i)] = float(w * scale);
            pass[size_t(i)] = float(w * w * 0.5);
        }
    }
};

// What a piece works with: made once per worker taking part, not per piece, since making a
// plan takes the process-wide plan lock.
struct Workspace {
    std::unique_ptr<fft::RealFft> fft;
    std::vector<float> scratch;
};

class WorkspacePool {
public:
    explicit WorkspacePool(int size) : size_(size) {}
    std::unique_ptr<Workspace> Take()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                auto w = std::move(free_.back());
                free_.pop_back();
                return w;
            }
        }
        auto w = std::make_unique<Workspace>();
        w->fft = std::make_unique<fft::RealFft>(size_);
        w->scratch.resize(size_t(size_ / 2 + 1));
        return w;
    }
    void Give(std::unique_ptr<Workspace> w)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(w));
    }

private:
    int size_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Workspace>> free_;
};

struct Piece {
    int channel = 0;
    int64_t firstFrame = 0;
    int64_t frames = 0;
    std::vector<float> input;  // (frames - 1) * hop + size samples from the first frame's start
    std::vector<float> output; // frames * hop + size - hop samples, summed over the piece's frames
    bool failed = false;
};

} // namespace

struct StftPieceRunner {
    int size = 0;
    const Windows* windows = nullptr;
    fft::RealFft* fft = nullptr;

    void Transform(Frame& frame)
    {
        float* t = fft->Time();
        const float* x = frame.input_;
        const float* w = windows->analysis.data();
        for (int i = 0; i < size; ++i)
            t[i] = x[i] * w[i];
        fft->Forward();
        frame.transformed_ = true;
    }

    void Run(Piece& piece, int64_t gridStart, int hop, int sampleRate, const FrameEdit& edit, float* scratch)
    {
        std::fill(piece.output.begin(), piece.output.end(), 0.0f);
        Frame frame;
        frame.channel_ = piece.channel;
        frame.size_ = size;
        frame.sampleRate_ = sampleRate;
        frame.scratch_ = scratch;
        frame.runner_ = this;
        const float* pass = windows->pass.data();
        const float* synthesis = windows->synthesis.data();
        for (int64_t f = 0; f < piece.frames; ++f) {
            const size_t offset = size_t(f * hop);
            frame.start_ = gridStart + (piece.firstFrame + f) * hop;
            frame.input_ = piece.input.data() + offset;
            frame.transformed_ = false;
            if (edit)
                edit(frame);
            float* out = piece.output.data() + offset;
            if (frame.transformed_) {
                fft->Inverse();
                const float* t = fft->Time();
                for (int i = 0; i < size; ++i)
                    out[i] += t[i] * synthesis[i];
            } else {
                const float* x = frame.input_;
                for (int i = 0; i < size; ++i)
                    out[i] += x[i] * pass[i];
            }
        }
    }
};

std::complex<float>* Frame::Bins()
{
    if (!transformed_)
        runner_->Transform(*this);
    return runner_->fft->Spectrum();
}

int StftFrameSize(int sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    const int steps = int(std::lround(std::log2(double(sampleRate) / 48000.0)));
    const int shift = std::clamp(11 + steps, 8, 14);
    return 1 << shift;
}

FrameEdit GainEdit(CellGains gains)
{
    if (!gains)
        return {};
    return [gains = std::move(gains)](Frame& frame) {
        const int bins = frame.BinCount();
        float* g = frame.Scratch();
        if (!gains(frame.Channel(), frame.Centre(), g, bins))
            return;
        std::complex<float>* b = frame.Bins();
        for (int k = 0; k < bins; ++k)
            b[k] *= g[k];
    };
}

bool RenderStft(const StftSettings& settings, const FrameEdit& edit, const SourceReader& reader,
                const RenderSink& sink, const ScanControl& control)
{
    const int size = StftFrameSize(settings.sampleRate);
    if (size == 0 || settings.channelCount <= 0 || settings.channelCount > 1024 || settings.start < 0 ||
        settings.length < 0 || settings.length > kMaxLength || settings.sourceLength < 0 ||
        settings.start > kMaxLength || !reader || !sink)
        return false;
    if (settings.length == 0)
        return true;
    const int hop = StftHop(size);
    const int64_t start = settings.start;
    const int64_t end = start + settings.length;
    // Frame m starts at gridStart + m * hop; the first four cover the range's first sample.
    const int64_t gridStart = start - size + hop;
    const int64_t frameCount = (settings.length - 1 + size - hop) / hop + 1;
    const int64_t framesPerPiece = std::max<int64_t>(8, kPieceSamples / hop);
    const size_t channels = size_t(settings.channelCount);
    const int64_t piecesPerChannel = std::max<int64_t>(1, int64_t(kPiecesPerRound / channels));
    const int64_t framesPerRound = piecesPerChannel * framesPerPiece;
    const int overlap = size - hop;

    const Windows windows(size);
    WorkspacePool workspaces(size);
    // Pieces are numbered in the order they are handed on: round by round (framesPerRound frames
    // of every channel), channel by channel, front to back. Workers take them in that order and
    // never wait for a round to end; the pieces of two rounds are in flight at most, a piece
    // reusing the slot of the one two rounds before it once that one has been handed on.
    const size_t perRound = size_t(piecesPerChannel) * channels;
    const int64_t roundCount = (frameCount + framesPerRound - 1) / framesPerRound;
    const int64_t taskCount = roundCount * int64_t(perRound);
    const int64_t slotCount = 2 * int64_t(perRound);
    std::vector<Piece> slots(static_cast<size_t>(slotCount));
    std::vector<std::vector<float>> carry(channels, std::vector<float>(size_t(overlap), 0.0f));

    std::mutex mutex;
    std::condition_variable handedOn;
    std::vector<int64_t> ready(size_t(slotCount), -1); // the piece computed in each slot
    int64_t emitNext = 0;                              // pieces before it are handed on
    bool emitting = false;
    bool failed = false;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> next{0};

    // Sets a slot up for piece t; false for a piece past the last frame (nothing to do).
    auto prepare = [&](Piece& piece, int64_t t) {
        const int64_t round = t / int64_t(perRound);
        const int64_t i = t % int64_t(perRound);
        const int64_t first = round * framesPerRound + (i % piecesPerChannel) * framesPerPiece;
        piece.channel = int(i / piecesPerChannel);
        piece.firstFrame = first;
        piece.failed = false;
        if (first >= frameCount) {
            piece.frames = 0;
            return false;
        }
        piece.frames = std::min(framesPerPiece, frameCount - first);
        piece.input.resize(size_t((piece.frames - 1) * hop + size));
        piece.output.resize(size_t(piece.frames * hop + overlap));
        return true;
    };

    auto compute = [&](Piece& piece) {
        if (stop.load(std::memory_order_relaxed) || (control.isCancelled && control.isCancelled())) {
            piece.failed = true;
            return;
        }
        // The piece's input, silence outside the source.
        const int64_t from = gridStart + piece.firstFrame * hop;
        const int64_t to = from + int64_t(piece.input.size());
        const int64_t readFrom = std::clamp<int64_t>(from, 0, settings.sourceLength);
        const int64_t readTo = std::clamp<int64_t>(to, 0, settings.sourceLength);
        float* in = piece.input.data();
        if (readTo <= readFrom) {
            std::fill(piece.input.begin(), piece.input.end(), 0.0f);
        } else {
            std::fill(in, in + (readFrom - from), 0.0f);
            if (!reader(piece.channel, readFrom, readTo - readFrom, in + (readFrom - from))) {
                piece.failed = true;
                return;
            }
            std::fill(in + (readTo - from), in + (to - from), 0.0f);
        }
        std::unique_ptr<Workspace> workspace = workspaces.Take();
        StftPieceRunner runner{size, &windows, workspace->fft.get()};
        try {
            runner.Run(piece, gridStart, hop, settings.sampleRate, edit, workspace->scratch.data());
        } catch (...) {
            workspaces.Give(std::move(workspace));
            throw;
        }
        workspaces.Give(std::move(workspace));
    };

    // Sums the overlapping start of a computed piece with what the piece before it in its
    // channel left, and hands its finished samples on.
    auto emit = [&](Piece& piece) {
        if (piece.frames == 0)
            return true;
        std::vector<float>& tail = carry[size_t(piece.channel)];
        float* out = piece.output.data();
        for (int k = 0; k < overlap; ++k)
            out[k] += tail[size_t(k)];
        const int64_t from = gridStart + piece.firstFrame * hop;
        const bool last = piece.firstFrame + piece.frames == frameCount;
        const int64_t finished = last ? int64_t(piece.output.size()) : piece.frames * hop;
        const int64_t emitFrom = std::max(from, start);
        const int64_t emitTo = std::min(from + finished, end);
        if (emitTo > emitFrom && !sink(piece.channel, emitFrom, emitTo - emitFrom, out + (emitFrom - from)))
            return false;
        if (!last)
            std::copy(out + piece.frames * hop, out + piece.frames * hop + overlap, tail.begin());
        return true;
    };

    auto fail = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
            stop = true;
        }
        handedOn.notify_all();
    };

    // Whoever finishes a piece hands on, in order, every computed piece no one hands on yet: a
    // run of them at a time, so the lock is taken and the waiting workers woken once per run.
    auto handOn = [&] {
        for (;;) {
            int64_t from = 0, to = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                from = to = emitNext;
                while (!stop && to < taskCount && ready[size_t(to % slotCount)] == to)
                    ++to;
                if (to == from) {
                    emitting = false;
                    return;
                }
            }
            for (int64_t e = from; e < to; ++e) {
                if (!emit(slots[size_t(e % slotCount)])) {
                    fail();
                    return;
                }
                if (control.progress && (e + 1) % int64_t(perRound) == 0)
                    control.progress(double(std::min(frameCount, (e + 1) / int64_t(perRound) * framesPerRound)) /
                                     double(frameCount));
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                emitNext = to;
            }
            handedOn.notify_all();
        }
    };

    auto work = [&](size_t) {
        try {
            for (;;) {
                const int64_t t = next.fetch_add(1);
                if (t >= taskCount || stop)
                    return;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    handedOn.wait(lock, [&] { return stop || emitNext > t - slotCount; });
                    if (stop)
                        return;
                }
                Piece& piece = slots[size_t(t % slotCount)];
                if (prepare(piece, t))
                    compute(piece);
                if (piece.failed) {
                    fail();
                    return;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ready[size_t(t % slotCount)] = t;
                    if (emitting)
                        continue;
                    emitting = true;
                }
                handOn();
            }
        } catch (...) {
            fail();
            throw;
        }
    };

    if (control.isCancelled && control.isCancelled())
        return false;
    // As many workers as could have pieces in flight; those the pool cannot run at once start
    // later and find the work taken.
    RunPieces(control.parallelFor, size_t(std::min(taskCount, slotCount)), work);
    std::lock_guard<std::mutex> lock(mutex);
    return !failed && emitNext == taskCount;
}

// --- the stream

struct StftStream::State {
    int size = 0;
    int hop = 0;
    int channel = 0;
    int sampleRate = 0;
    int64_t gridStart = 0;
    FrameEdit edit;
    std::unique_ptr<Windows> windows;
    std::unique_ptr<fft::RealFft> fft;
    std::vector<float> scratch;
    bool started = false;
    int64_t framesDone = 0;
    std::vector<float> input; // from the start of the next frame to compute
    std::vector<float> carry; // the overlap the frames done leave from there
    std::vector<float> ready; // finished output not handed out yet
    Piece piece;
};

StftStream::StftStream(int sampleRate, int channel, FrameEdit edit, int64_t first) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.size = StftFrameSize(sampleRate);
    if (s.size == 0)
        return;
    s.hop = StftHop(s.size);
    s.channel = channel;
    s.sampleRate = sampleRate;
    s.gridStart = first - s.size + s.hop;
    s.edit = std::move(edit);
    if (s.edit) {
        s.windows = std::make_unique<Windows>(s.size);
        s.fft = std::make_unique<fft::RealFft>(s.size);
        s.scratch.resize(size_t(s.size / 2 + 1));
        s.carry.assign(size_t(s.size - s.hop), 0.0f);
    }
    // The look-behind starts as silence; the output before it is silence too.
    s.input.assign(size_t(s.size - s.hop), 0.0f);
    s.ready.assign(size_t(s.hop - 1), 0.0f);
}

StftStream::~StftStream() = default;

bool StftStream::IsValid() const { return state_->size > 0; }
int StftStream::LookBehind() const { return state_->size - state_->hop; }
int StftStream::Latency() const { return state_->size > 0 ? state_->size - 1 : 0; }

bool StftStream::PreRoll(const float* samples, int64_t count)
{
    State& s = *state_;
    if (s.size == 0 || s.started || count < 0 || (count > 0 && !samples))
        return false;
    const int64_t used = std::min<int64_t>(count, int64_t(s.input.size()));
    std::copy(samples + (count - used), samples + count, s.input.end() - used);
    return true;
}

bool StftStream::Process(const float* in, float* out, int64_t count)
{
    State& s = *state_;
    if (s.size == 0 || count < 0 || (count > 0 && (!in || !out)))
        return false;
    s.started = true;
    s.input.insert(s.input.end(), in, in + count);
    if (!s.edit) {
        // Nothing to change: the input itself, delayed.
        s.ready.insert(s.ready.end(), s.input.begin(), s.input.end());
        s.input.clear();
    } else if (int64_t(s.input.size()) >= s.size) {
        // Every frame the input now covers, as one piece.
        const int overlap = s.size - s.hop;
        Piece& piece = s.piece;
        piece.channel = s.channel;
        piece.firstFrame = s.framesDone;
        piece.frames = (int64_t(s.input.size()) - s.size) / s.hop + 1;
        const size_t span = size_t((piece.frames - 1) * s.hop + s.size);
        piece.input.assign(s.input.begin(), s.input.begin() + std::ptrdiff_t(span));
        piece.output.resize(size_t(piece.frames * s.hop + overlap));
        StftPieceRunner runner{s.size, s.windows.get(), s.fft.get()};
        runner.Run(piece, s.gridStart, s.hop, s.sampleRate, s.edit, s.scratch.data());
        float* o = piece.output.data();
        for (int k = 0; k < overlap; ++k)
            o[k] += s.carry[size_t(k)];
        const size_t finished = size_t(piece.frames * s.hop);
        s.ready.insert(s.ready.end(), o, o + finished);
        std::copy(o + finished, o + finished + size_t(overlap), s.carry.begin());
        s.input.erase(s.input.begin(), s.input.begin() + std::ptrdiff_t(finished));
        s.framesDone += piece.frames;
    }
    // The latency keeps at least `count` samples finished.
    const std::ptrdiff_t available = std::min<std::ptrdiff_t>(std::ptrdiff_t(s.ready.size()), std::ptrdiff_t(count));
    std::copy(s.ready.begin(), s.ready.begin() + available, out);
    std::fill(out + available, out + count, 0.0f);
    s.ready.erase(s.ready.begin(), s.ready.begin() + available);
    return true;
}

} // namespace dsp::spectral
