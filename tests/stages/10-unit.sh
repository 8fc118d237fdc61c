# The unit, program and terminal tests, built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cmake -S . -B build-test -DSASHIROK_SANITIZE=ON
cmake --build build-test --parallel "$(nproc)"
ctest --test-dir build-test --output-on-failure --parallel 8 --no-tests=error
