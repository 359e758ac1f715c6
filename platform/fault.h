// Fault injection for tests: file and registry I/O go through the platform layer, so a test can
// make the Nth operation of a kind fail and check that nothing is lost or half-written.
#pragma once

#include <string>

namespace vok::fault {

// FileWrite: the write stores nothing and fails. FileWriteShort: the write stores part of its
// data (at least one byte of two or more) and then fails, as a write that meets a full disk
// does. Both fail with ENOSPC.
enum class Site { FileWrite, FileWriteShort, FileCopy, FileMove, RegistryWrite, kCount };

// The n-th (1-based) next operation at site fails; 0 disarms.
void failNth(Site site, int n);
// Every operation at site fails until disarmed.
void failAlways(Site site, bool on);
// Limits the site's faults to operations on files whose path contains part ("" again: every
// file). Operations on other files neither fail nor count towards the n-th.
void onlyFor(Site site, std::string part);
// Called by the platform before an operation: true when it must fail.
bool shouldFail(Site site);
// As shouldFail, for an operation on the open file fd (the path filter applies).
bool shouldFailOn(Site site, int fd);
void reset();

}  // namespace vok::fault
