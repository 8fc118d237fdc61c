#!/usr/bin/env bash
# Every test of the project: each stage in tests/stages/ in name order, from
# the source tree's root. A stage that fails stops the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
for stage in tests/stages/*.sh; do
  name=$(basename "$stage" .sh)
  echo "== $name"
  start=$SECONDS
  bash "$stage"
  echo "== $name: passed in $((SECONDS - start)) s"
done
