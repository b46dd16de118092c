#include "CommandRunner.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

#include "hbe/AsyncQueueManager.h"
#include "zvcore/console/Console.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvhost {

namespace {

bool SomethingDue(const zvcore::threads::MainThreadQueue& queue)
{
    zvcore::threads::Clock::time_point due;
    return queue.NextDueTime(due) && due <= queue.Now();
}

/// Text for one of the program's files, each CR LF written as LF. A CR that ends one piece waits
/// for the next, which may begin with its LF.
class PlainLineEnds {
public:
    explicit PlainLineEnds(FILE* file) : file_(file) {}

    void Write(const zvcore::UTF16String& text)
    {
        std::string plain;
        const std::string utf8 = zvcore::UTF16to8(text);
        plain.reserve(utf8.size() + 1);
        for (const char c : utf8) {
            if (heldCR_ && c != '\n')
                plain += '\r';
            heldCR_ = c == '\r';
            if (!heldCR_)
                plain += c;
        }
        std::fputs(plain.c_str(), file_);
        std::fflush(file_);
    }

private:
    FILE* const file_;
    bool heldCR_ = false;
};

zvcore::UTF16OutputStream* errorOutput = nullptr;
bool quietRun = false;

/// Prints the progress of the first running operation, when due, and the end of the one followed
/// before.
void TellProgressOf(ProgressLines& lines)
{
    if (quietRun)
        return;
    const std::vector<hbe::AsyncOperationPtr> running = hbe::AsyncQueueManager::GetRunningOperations();
    if (running.empty() || !lines.Follows(*running.front())) {
        if (const std::string end = lines.Ended(); !end.empty()) {
            ErrorOutput() << zvcore::UTF8to16(end) << zvcore::endl;
            ErrorOutput().Flush();
        }
    }
    if (running.empty())
        return;
    const std::string line = lines.Look(*running.front());
    if (line.empty())
        return;
    ErrorOutput() << zvcore::UTF8to16(line) << zvcore::endl;
    ErrorOutput().Flush();
}

} // namespace

zvcore::UTF16OutputStream& StandardOutput()
{
    static PlainLineEnds file(stdout);
    static zvcore::UTF16OutputStream stream([](const zvcore::UTF16String& text) { file.Write(text); });
    return stream;
}

zvcore::UTF16OutputStream& StandardError()
{
    static PlainLineEnds file(stderr);
    static zvcore::UTF16OutputStream stream([](const zvcore::UTF16String& text) {
        // What was printed before a failure comes before the failure's line.
        StandardOutput().Flush();
        std::fflush(stdout);
        file.Write(text);
    });
    return stream;
}

zvcore::UTF16OutputStream& ErrorOutput() { return errorOutput ? *errorOutput : StandardError(); }

void SetErrorOutput(zvcore::UTF16OutputStream* stream) { errorOutput = stream; }

void Warn(const std::string& what)
{
    ErrorOutput() << u"warning: " << zvcore::UTF8to16(what) << zvcore::endl;
    ErrorOutput().Flush();
}

void SetQuiet(bool quiet) { quietRun = quiet; }

bool IsQuiet() { return quietRun; }

void TellProgress(int percent)
{
    if (quietRun)
        return;
    ErrorOutput() << u"progress " << percent << u"%" << zvcore::endl;
    ErrorOutput().Flush();
}

std::string ProgressLines::Look(const hbe::AsyncOperation& operation)
{
    if (&operation != followed_) {
        followed_ = &operation;
        told_ = 0;
    }
    if (operation.GetDurationOfOperationInSeconds() <= 1.0)
        return {};
    const float percent = operation.GetProgress();
    const int tenth = percent >= 0.0f && percent < 100.0f ? int(percent / 10.0f) : 0;
    if (tenth <= told_)
        return {};
    told_ = tenth;
    return "progress " + std::to_string(10 * tenth) + "%";
}

std::string ProgressLines::Ended()
{
    const bool told = followed_ && told_ > 0;
    followed_ = nullptr;
    told_ = 0;
    return told ? "progress 100%" : std::string();
}

ItemProgress::ItemProgress(size_t total, bool soon)
    : total_(total), soon_(soon), started_(std::chrono::steady_clock::now())
{
}

void ItemProgress::Tell(size_t done)
{
    if (quietRun || total_ == 0 || done >= total_)
        return;
    const int percent = int(done * 100 / total_);
    if (percent < told_ + 10 || (!soon_ && std::chrono::steady_clock::now() - started_ < std::chrono::seconds(1)))
        return;
    told_ = percent - percent % 10;
    TellProgress(told_);
}

void ItemProgress::End()
{
    if (told_ > 0)
        TellProgress(100);
    told_ = 0;
}

void Settle()
{
    zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
    ProgressLines progress;
    auto settled = [&queue, &progress] {
        TellProgressOf(progress);
        return !SomethingDue(queue) && hbe::AsyncQueueManager::IsIdle();
    };
    // A job may take as long as it takes; the bound only keeps each wait short.
    while (!queue.RunUntil(settled, std::chrono::minutes(1))) {
    }
    // The work followed last has ended by now.
    if (const std::string end = quietRun ? std::string() : progress.Ended(); !end.empty()) {
        ErrorOutput() << zvcore::UTF8to16(end) << zvcore::endl;
        ErrorOutput().Flush();
    }
}

void Idle(double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
    queue.RunUntil([until] { return std::chrono::steady_clock::now() >= until; },
                   std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)) +
                       std::chrono::milliseconds(1));
    Settle();
}

HeldOutput& HeldOutput::Make()
{
    static std::deque<std::unique_ptr<HeldOutput>> kept;
    return *kept.emplace_back(new HeldOutput);
}

void HeldOutput::Take(const zvcore::UTF16String& text)
{
    if (!decided_) {
        held_ += text;
    } else if (to_) {
        *to_ << text;
        to_->Flush();
    }
}

void HeldOutput::SendTo(zvcore::UTF16OutputStream* to)
{
    stream_.Flush();
    decided_ = true;
    to_ = to;
    if (to_ && !held_.empty()) {
        *to_ << held_;
        to_->Flush();
    }
    held_.clear();
}

bool RunCommands(const std::vector<std::string>& commands, zvcore::UTF16OutputStream& out)
{
    // What a command prints is held until it is known whether it ran: a failure's text goes to the
    // error output, and so does what its work prints later.
    bool allRan = true;
    for (const std::string& command : commands) {
        HeldOutput& printed = HeldOutput::Make();
        const bool ran = zvcore::console::CommandRegistry::ExecuteLine(zvcore::UTF8to16(command), printed.Stream());
        printed.SendTo(ran ? &out : &ErrorOutput());
        allRan = allRan && ran;
        // Completions and notifications of one command come before the next command starts.
        Settle();
        printed.Stream().Flush();
        out.Flush();
    }
    return allRan;
}

} // namespace hvhost
