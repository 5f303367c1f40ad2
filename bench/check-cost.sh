#!/usr/bin/env bash
# `cargo check` of a generated crate of N structs with `#[derive(bufkit::ShaderType)]` against the same
# structs with `#[derive(Debug, Clone, PartialEq, Default)]`: compiler wall time and peak memory.
# Usage: bench/check-cost.sh [N] [--rounds R] [--keep]   (N defaults to 200; 1000 for the record)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/tools/check_cost.py" "$@"
