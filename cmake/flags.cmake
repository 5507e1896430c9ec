# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler flags shared by the program's build and the fuzz build.

# Every float and double rounds where the arithmetic says it does. Maths
# keeps errno too: without it GCC may rewrite cos(atan(x)) as 1 / sqrt(1 + x^2),
# which rounds otherwise.
set(VELINORA_COMPILE_OPTIONS -ffp-contract=off -fno-fast-math -Wall -Wextra)

# AddressSanitizer and UndefinedBehaviorSanitizer; any finding stops the program at once.
set(VELINORA_SANITIZE_FLAGS
  -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
