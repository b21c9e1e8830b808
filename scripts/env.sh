# Shared settings of the build scripts (sourced, not run).
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
# ccache: hash paths relative to the checkout, so that a fresh clone in
# another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
# Parallel jobs: JOBS from the environment (a shared machine), else every core.
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
