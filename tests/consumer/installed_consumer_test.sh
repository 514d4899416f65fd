#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs the consumer project against it:
# find_package(fastlic) must work, fastlic::core must carry the exact-arithmetic flags, and the
# installed programs, headers, man page and desktop entry must be where a user looks for them.
# usage: installed_consumer_test.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for file in bin/fastlic bin/fastlic-sample include/fastlic/output/render.h \
            include/fastlic/grid/reg_grid.h share/man/man1/fastlic.1 \
            lib/cmake/fastlic/fastlicConfig.cmake; do
  [ -e "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# The engine's internals stay private: no batch kernel, lookup table, check or buffer header.
for file in include/fastlic/lic/batch_kernel.h include/fastlic/lic/flow_table.h \
            include/fastlic/grid/check.h include/fastlic/grid/run_buffer.h \
            include/fastlic/app; do
  [ ! -e "$work/prefix/$file" ] || { echo "installed, but private: $file"; exit 1; }
done
if [ -e "$build/src/app/gui/fastlic-gui" ]; then
  for file in bin/fastlic-gui share/applications/fastlic-gui.desktop \
              share/icons/hicolor/64x64/apps/fastlic-gui.png; do
    [ -e "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
  done
fi

cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --verbose > "$work/build.log" || { cat "$work/build.log"; exit 1; }
grep -q -- '-ffp-contract=off' "$work/build.log" ||
  { echo "the consumer was compiled without -ffp-contract=off"; cat "$work/build.log"; exit 1; }
# One include root: the headers reach each other as <fastlic/...> from include/ alone.
! grep -q -- "include/fastlic " "$work/build.log" ||
  { echo "the consumer needs a second include root"; cat "$work/build.log"; exit 1; }

"$work/build/app" > "$work/picture.ppm"
[ "$(head -n 1 "$work/picture.ppm")" = "$(printf 'P3\t7\t5\t255')" ] ||
  { echo "unexpected picture header"; exit 1; }
[ "$(wc -l < "$work/picture.ppm")" -eq 36 ] || { echo "unexpected pixel count"; exit 1; }
echo "consumer built against the installed fastlic and rendered its field"
