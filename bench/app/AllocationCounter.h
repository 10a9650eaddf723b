#pragma once
// The frame harness's view of the shared allocation counter (tests/support/CountingAllocator.h):
// windows over which allocations are counted on every thread and told apart by call stack into
// ours and other libraries' (the GL driver's, SDL's, OpenAL's), and the heap's high-water mark.

namespace Orvex::Bench {

/// True when this build counts allocations and tells whose they are (glibc, no sanitizer).
bool CountingAllocations();

struct AllocationWindow {
    long Calls = 0; ///< allocations counted inside the windows so far
    long Own = 0;   ///< of those, made by our own code
    void Open();
    void Close();

private:
    long callsAtOpen = 0, ownAtOpen = 0;
};

/// Bytes of heap in use now (every thread) and at the high-water mark since ResetHeapPeak.
long long HeapBytesNow();
long long HeapBytesPeak();
void ResetHeapPeak();

} // namespace Orvex::Bench
