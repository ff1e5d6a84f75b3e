// One libFuzzer program per target: VN_FUZZ_ENTRY names the entry function.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vn::fuzz::VN_FUZZ_ENTRY(data, size);
}
