// norvane-today: the Today screen host on this machine.
#include <cstdio>

#include "core/meter_state.h"

int main() {
  std::printf("norvane-today: fstop %d toch %d\n", MeterState.fstop, MeterState.toch);
  return 0;
}
