# The fuzz targets, built with clang, each over its seeds and a short run.
set -euo pipefail
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSASHIROK_FUZZ=ON -DSASHIROK_TESTS=OFF
cmake --build build-fuzz --parallel "$(nproc)"
ctest --test-dir build-fuzz -L fuzz --output-on-failure
