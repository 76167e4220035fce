#!/bin/sh
# Usage: no_fused_multiply_add.sh OBJDUMP PROGRAM...
# Fails when the machine code of a program holds a fused multiply-add
# (x86's vfmadd..., vfnmsub..., AArch64's fmadd, fmsub, fnmadd, fnmsub, fmla,
# fmls): -ffp-contract=off must reach every file of every build, so that each
# a * b + c of the pressure and of the field editing is rounded twice, as
# written. (A contracting build of the pressure alone gave AArch64 21 of them.)
set -e
objdump=$1
shift
code=$("$objdump" -d "$@")
# The disassembler read the programs: thousands of instructions.
[ "$(printf '%s\n' "$code" | wc -l)" -gt 10000 ] || { echo "no machine code read"; exit 2; }
fused=$(printf '%s\n' "$code" | grep -E '\s(v?fn?m(add|sub)|fml[as])[a-z0-9.]*\s' || true)
if [ -n "$fused" ]; then
  printf '%s\n' "$fused" | head -20
  exit 1
fi
