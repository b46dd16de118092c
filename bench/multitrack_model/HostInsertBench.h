#pragma once
// Filling one track through hvhost: 10,000 clips beside 1,000, each run a whole hvhost process.

namespace hostinsert {

/// Makes the run folder and the short source file; false, with a message, when it cannot.
bool SetUp();
/// Runs the pairs and records insert_10k_s and insert_growth.
void Run();

/// Removes the run folder and everything the runs left in it.
void TearDown();

} // namespace hostinsert
