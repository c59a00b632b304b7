# library benchmarks
