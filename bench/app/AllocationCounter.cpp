/*
 * Turns the running totals in Testing into per-window sums; all windows share one counting switch,
 * so closing one also stops the count for another still open.
 */
#include "AllocationCounter.h"

#include <cstdlib>

#include "../../tests/support/CountingAllocator.h"

namespace Orvex::Bench {

#if defined(ORVEX_COUNT_ATTRIBUTES) && !defined(ORVEX_COUNT_THROUGH_ASAN) // glibc, replaced
bool CountingAllocations() { return true; }
#else
bool CountingAllocations() { return false; }
#endif

void AllocationWindow::Open() {
    // Runs once per process, at the first Open and before counting is switched on.
    static const bool trace = [] {
        if (std::getenv("ORVEX_ALLOC_TRACE")) Testing::TraceOwn = 200;
        return true;
    }();
    (void)trace;
    callsAtOpen = Testing::Allocations;
    ownAtOpen = Testing::OwnAllocations;
    Testing::AttributeAllocations = true;
    Testing::CountAllocations = true;
}

void AllocationWindow::Close() {
    Testing::CountAllocations = false;
    // Adds the growth since Open: totals of 100 then 107 add 7.
    Calls += Testing::Allocations - callsAtOpen;
    Own += Testing::OwnAllocations - ownAtOpen;
}

long long HeapBytesNow() { return Testing::HeapBytesNow(); }
long long HeapBytesPeak() { return Testing::HeapBytesPeak(); }
void ResetHeapPeak() { Testing::ResetHeapPeak(); }

} // namespace Orvex::Bench
