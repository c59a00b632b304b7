# terminal benchmarks
