# The rules must give the same frames on every processor, so no compiler may pick a rounding of
# its own: GCC and Clang fuse a multiply and an add into one rounding wherever the processor can
# (arm64 always, x86-64 only with -mfma), unless told not to. Excess precision, the other way an
# expression's rounding can differ, is refused at compile time in src/update.cpp.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffp-contract=off)
endif()
