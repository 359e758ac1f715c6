// Fault injection for tests: file and registry I/O go through the platform layer, so a test can
// make the Nth operation of a kind fail and check that nothing is lost or half-written.
#pragma once

namespace vok::fault {

enum class Site { FileWrite, FileCopy, FileMove, RegistryWrite, kCount };

// The n-th (1-based) next operation at site fails; 0 disarms.
void failNth(Site site, int n);
// Every operation at site fails until disarmed.
void failAlways(Site site, bool on);
// Called by the platform before an operation: true when it must fail.
bool shouldFail(Site site);
void reset();

}  // namespace vok::fault
