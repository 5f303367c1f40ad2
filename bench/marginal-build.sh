#!/usr/bin/env bash
# What adding bufkit costs a user's clean build: a project that already derives serde's traits and
# thiserror's errors (bench/marginal-build), built without and with its `bufkit` feature, at -j2 and at
# -j$(nproc), alternating, each run in a fresh target directory of its own.
# Usage: bench/marginal-build.sh [ROUNDS [OTHER_CHECKOUT]]   (default 5 rounds; another checkout's bufkit is
# raced in the same rounds, for a change's before and after)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/tools/marginal_build.py" "$@"
