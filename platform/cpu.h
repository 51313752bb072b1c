#pragma once
// What the processor offers beyond the build's baseline. The lane loops compiled for AVX2 are
// chosen at run time by this one check; their results are the same bits as the plain loops.
namespace terra {

// True when the processor runs AVX2 (false off x86). Safe in static initialisers.
bool CpuHasAvx2();

}  // namespace terra
