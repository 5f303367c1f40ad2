#!/usr/bin/env bash
# The generator's own time per struct, flat tokens in to flat tokens out through the exchange's C++ entry,
# for N generated structs, with the C++ compiled at -O2 (as the crate builds it), -O1 and -O0.
# Usage: bench/generator-cost.sh [N] [--runs R]   (N defaults to 1000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/tools/generator_cost.py" "$@"
