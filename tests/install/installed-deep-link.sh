#!/usr/bin/env bash
# Installs the build to a prefix of its own, registers its desktop entry as the handler of tarvik: links the way
# a desktop does, and checks in a desktop session of its own that xdg-open hands a link to the running program
# (installed_deep_link_test.py).
set -euo pipefail
cmake=${1:?the cmake program}
here=$(cd "$(dirname "$0")" && pwd)
source "$TARVIK_SOURCE_DIR/tests/lib/test-run.sh"
start_test_run install
prefix=$work/prefix
"$cmake" --install "${TARVIK_BUILD_DIR:?}" --prefix "$prefix" >/dev/null

# As for an install to /usr/local: the prefix's programs are on the path and its share folder among the data dirs.
export PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share:/usr/local/share:/usr/share TARVIK_PREFIX=$prefix
update-desktop-database "$prefix/share/applications"
xdg-mime default tarvik-desktop.desktop x-scheme-handler/tarvik
run_desktop "$here/installed_deep_link_test.py"
