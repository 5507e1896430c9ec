# Compiler flags shared by the program's build and the fuzz build.

# Every float and double rounds where the arithmetic says it does.
set(VELINORA_COMPILE_OPTIONS -ffp-contract=off -fno-fast-math -fno-math-errno -Wall -Wextra)

# AddressSanitizer and UndefinedBehaviorSanitizer; any finding stops the program at once.
set(VELINORA_SANITIZE_FLAGS
  -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
