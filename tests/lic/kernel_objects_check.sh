#!/bin/bash
# Checks the compiled engine for two faults that the differential tests cannot see on a processor
# that has every instruction set:
#  - a fused multiply-add anywhere (it rounds once where the method rounds twice, so a picture
#    would change on processors where that code path runs);
#  - a function in an instruction-set target's object that is not in that target's own namespace:
#    the linker keeps one copy of each inline function, and a copy compiled for AVX-512 reached
#    from the portable path would crash processors without it.
# Usage: kernel_objects_check.sh OBJDUMP NM AR LIBRARY
set -u
objdump=$1
nm=$2
ar=$3
library=$4
status=0

fused=$("$objdump" -d --no-show-raw-insn "$library" | grep -Ei '\svf(n)?m(add|sub)' | head -5)
if [ -n "$fused" ]; then
  echo "fused multiply-add instructions in $library:"
  echo "$fused"
  status=1
fi

for target in portable sse2 avx2 avx512; do
  member="target_$target.cpp.o"
  if ! "$ar" t "$library" | grep -qx "$member"; then
    [ "$target" = portable ] && { echo "missing $member in $library"; status=1; }
    continue
  fi
  foreign=$("$nm" -C --defined-only "$library" 2>/dev/null |
    awk -v m="$member:" '/:$/ { inside = ($0 == m); next } inside && $2 ~ /^[TWVu]$/' |
    grep -v "targets::$target" || true)
  if [ -n "$foreign" ]; then
    echo "$member defines code outside fastlic::targets::$target:"
    echo "$foreign"
    status=1
  fi
done
[ $status -eq 0 ] && echo "no fused multiply-add; every target's code in its own namespace"
exit $status
