#!/usr/bin/env bash
# Builds the headless runner, renders a sample flow and prints where the pictures are.
# usage: scripts/demo.sh [vortex|saddle|mix]
set -euo pipefail
cd "$(dirname "$0")/.."
flow=${1:-mix}

scripts/install-deps.sh demo
cmake --preset demo
cmake --build --preset demo
build/demo/src/app/sample/fastlic-sample build/demo-run "$flow"
fastlic=$(pwd)/build/demo/src/app/fastlic/fastlic
cd build/demo-run
# The fixed run writes plain PPM to standard output; the options write any format, here PNG.
"$fastlic" > picture.ppm
"$fastlic" --vectors ps.vec.256.256.3 --texture noise.256.256 --size 256x256 -o picture.png
echo "pictures: $(pwd)/picture.ppm and $(pwd)/picture.png"
