#pragma once
// Recovering a session of 10,000 clips through hvhost beside opening its file, each run a whole
// hvhost process.

namespace hostrecover {

/// Makes the session, its file and the recovery record a killed run leaves; false, with a
/// message, when it cannot.
bool SetUp();
/// Runs the pairs and records recover_vs_open.
void Run();
/// Removes the run folder and everything the runs left in it.
void TearDown();

} // namespace hostrecover
