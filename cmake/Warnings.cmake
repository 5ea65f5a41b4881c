# Flags shared by every target of both trees: warnings are errors, and the
# arithmetic keeps the written order of operations (no contraction into fused
# multiply-add, no fast-math), so native and cross builds give the same bits.
# -Wno-psabi (native trees, which alone build four lanes): the four-lane
# maths (maths/pairs.h) is always inlined into functions compiled for AVX2,
# so the note on passing 32-byte vectors out of line without AVX concerns no
# call that is made.
add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  $<$<NOT:$<BOOL:${CMAKE_CROSSCOMPILING}>>:-Wno-psabi>
  -Werror -ffp-contract=off -fno-fast-math)

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELMORA_FUZZ)
  # Coverage for libFuzzer everywhere; the targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELMORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
