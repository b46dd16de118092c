#pragma once
// The one-clip edits on a long track, beside the same track ten times shorter.

namespace longtrack {

/// Makes the two sessions (after the main thread is known) and the preferences in memory.
void SetUp();
/// Declares the goals and registers the benchmarks.
void Register();
void TearDown();

} // namespace longtrack
