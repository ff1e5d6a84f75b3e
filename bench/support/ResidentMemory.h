#pragma once
// The resident memory of this process, in kilobytes, as the benchmarks report it.

#include <fstream>
#include <string>

namespace vn::bench {

inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    std::getline(status, key);
  }
  return 0;
}

}  // namespace vn::bench
