#pragma once
// The back end's side of a benchmark: a sequence read in place from a file, and an operation run
// from the back end's queue to its end.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"

namespace hbe {
class AudioSourceSequence;
}

namespace hvbench {

/// The audio file at `path` as a sequence read in place; null, with a message on stderr, when it
/// cannot be opened.
boost::intrusive_ptr<hbe::AudioSourceSequence> OpenFileSequence(const std::string& path);

/// Queues the operation and pumps the main thread until its end has been delivered. False, with
/// the operation's error on stderr, when it could not be queued or did not complete.
bool RunQueued(const hbe::AsyncOperationPtr& op);

} // namespace hvbench
