# Shared settings of the build scripts (sourced, not run). The checkout is
# found from this file's own place, so a shell that sources it by hand gets
# the same settings as the scripts.
# (bash names the sourced file in BASH_SOURCE; sh, which runs the scripts,
# names the script in $0.)
if [ -n "${BASH_VERSION:-}" ]; then
    eval 'here="${BASH_SOURCE[0]}"'
else
    here="$0"
fi
ROOT="$(cd "$(dirname "$here")/.." && pwd)"
cd "$ROOT"
# ccache: hash paths relative to the checkout, so that a fresh clone in
# another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
# Parallel jobs: JOBS from the environment (a shared machine), else every core.
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
