#pragma once

namespace tarv::app::AllocatorSettings {

// Keeps freed memory in the process for the next parse instead of handing it
// back to the system at once. Parsing a large status, history page or diff
// builds tens of megabytes of small values; on the virtual machines this
// runs on, touching fresh pages costs about 4 µs each, so a parse that gets
// fresh memory every time spends most of its time in page faults. Measured
// on 200,000 parsed diff lines built on a new thread per parse, as the
// effect jobs do: about 200 ms each with the allocator's defaults, 13 ms
// with these settings (engine_reads_bench --retained-heap: status of 100,000
// files 80 ms -> 16 ms, diff of 200,000 lines 105 ms -> 21 ms).
//
// - Blocks up to 64 MiB come from the heap (not a fresh mapping each time).
// - Free memory at the top of a heap is given back only beyond 128 MiB.
// - One arena for every thread, so job threads share the retained memory
//   and a replaced large listing can be handed back (ListingMemory). The
//   allocator hands back free memory at the top of another arena only past
//   the trim threshold, and malloc_trim does not reach it: with 4 arenas
//   each status read of 500,000 files left its parse's memory resident in
//   whichever arena its job thread had, so the resident size grew reload
//   after reload (69 to 152 MB over five reloads, peaks 161 to 228 MB);
//   with one it stays at the listing's own size (peaks steady at 161 MB).
//   Small values come from each thread's cache without the arena's lock.
//
// Called once, first thing in the interactive process and the gallery.
void retainFreedMemory();

}  // namespace tarv::app::AllocatorSettings
