#pragma once

#include <QString>

// The fault seam of the file layer: tests make the n-th write or read from now fail, so that
// failure paths can be driven also when the tests run as root. Process-wide.
//
// A child process can be armed through the environment: HOXLEY_FAIL_WRITE=<n> and
// HOXLEY_FAIL_READ=<n> are read once, at the first write or read, in a build configured with
// HOXLEY_TEST_HOOKS only (the tests' build); the program as shipped never reads them.
namespace vb::faults {

// The n-th write from now fails (1: the next one) with error 61; 0 disarms.
void failNthWrite(int n);
// The n-th read from now fails (1: the next one) with error 57; 0 disarms.
void failNthRead(int n);
// Disarms both and sets the counters back to 0.
void reset();

// Writes seen since the last reset (every Put, every piece FileCopy writes).
int writesSeen();

// Called by the file layer before each write / read; raises vb::Error when this one must fail.
void beforeWrite(const QString &path);
void beforeRead(const QString &path);

}  // namespace vb::faults
