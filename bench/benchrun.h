// How the benchmarks were asked to run.
#pragma once

namespace benchrun {

// A brief run (bench-check: --benchmark_min_time of 0.1 s or less), whose
// numbers mean nothing: benchmarks that run for wall-clock seconds run
// shorter then.
inline bool brief = false;

} // namespace benchrun
