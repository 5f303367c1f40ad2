#!/usr/bin/env bash
# The derive's own cost at the user's compile time: `cargo check` of N derived structs against the same
# crate with the expansions already written out as source by bufkit-expand (built here with CMake). The
# difference per derive is what the generator and the exchange with the compiler cost.
# Usage: bench/expand-cost.sh [N] [--rounds R]   (N defaults to 200)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/tools/expand_cost.py" "$@"
