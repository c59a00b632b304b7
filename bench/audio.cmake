# audio benchmarks
