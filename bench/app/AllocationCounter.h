#pragma once
// Counts every malloc-family call (malloc, calloc, realloc, the aligned ones and every operator
// new) the harness's main thread makes inside an open window. Other threads (the GL driver's
// rasterisers, the audio mixer) are not counted. Only where the C library lets an executable
// replace malloc (glibc); elsewhere CountingAllocations() is false and nothing is counted.

namespace Orvex::Bench {

/// True when this build counts allocations.
bool CountingAllocations();

struct AllocationWindow {
    long Calls = 0; ///< allocations counted inside the windows so far
    void Open();
    void Close();
};

/// Bytes of the heap in use by this thread's counted allocations now and at the high-water mark
/// (every thread's allocations; glibc only, else 0).
long long HeapBytesNow();
long long HeapBytesPeak();
void ResetHeapPeak();

} // namespace Orvex::Bench
