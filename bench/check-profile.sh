#!/usr/bin/env bash
# Where the check time of the emitted code goes: the emitted items written out as source by bufkit-expand,
# checked with one family of items left out at a time (trait constraints, attribute checks, where clause,
# layout computation, uniform checks, `size` method, I/O impls), side by side, plus the compiler's slowest
# passes.
# Usage: bench/check-profile.sh [N] [--rounds R]   (N defaults to 200)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/tools/check_profile.py" "$@"
