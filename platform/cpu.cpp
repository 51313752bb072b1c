#include "platform/cpu.h"

namespace terra {

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  // Static initialisers of other units may ask before the runtime filled in its processor table.
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
#else
  return false;
#endif
}

}  // namespace terra
