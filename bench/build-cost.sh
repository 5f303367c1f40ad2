#!/usr/bin/env bash
# Clean dev-profile build of the derive (its C++ included) against a clean build of the minimal syn-based
# derive in bench/syn-baseline, both with two jobs, alternating, each run in a target directory of its own.
# Usage: bench/build-cost.sh [ROUNDS [OTHER_CHECKOUT]]   (default 5 rounds; another checkout's derive is raced in
# the same rounds, for a change's before and after)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/tools/build_cost.py" "$@"
