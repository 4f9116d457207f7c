#!/bin/sh
# The geodesy's tests built by clang and run on an emulated processor without FMA or
# AVX (Nehalem: SSE4.2): the plain multiply-add form of the fast kernel end to end, in
# single points and in the SSE4 and SSSE3 lanes, and no fused instruction anywhere but
# in the targets that have one (clang once put them in every caller). A few minutes.
# Usage: tests/cross/nehalem.sh [build directory]   (default build/nehalem)
set -eu
cd "$(dirname "$0")/../.."
. scripts/packages.sh
ensure_packages clang qemu-user cmake pkg-config libncurses-dev libgtest-dev libvterm-dev libhwy-dev \
    libcli11-dev
build=${1:-build/nehalem}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DMAPCONV_BENCH=OFF -DMAPCONV_TOOLS=OFF \
    -DMAPCONV_PYTHON=OFF -DMAPCONV_MAN=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(build_jobs)}" --target geodesy_tests >/dev/null

# The random shards but one are the same comparison over more points: one is enough
# at the emulator's speed. The portable extended type against the x87 has no fused
# operation in it and runs in the plain build.
qemu-x86_64 -cpu Nehalem "$build/tests/unit/geodesy/geodesy_tests" --gtest_brief=1 \
    --gtest_filter='-Shards/RandomPoints.*/1:Shards/RandomPoints.*/2:Shards/RandomPoints.*/3:Shards/RandomPoints.*/4:Shards/RandomPoints.*/5:Shards/RandomPoints.*/6:Shards/RandomPoints.*/7:Shards/PortableRandomPoints.*'
