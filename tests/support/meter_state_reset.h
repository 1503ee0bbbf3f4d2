// Puts the one MeterState back to the values it has when the library loads,
// so that every test starts from a fresh record.
#pragma once

void ResetMeterState();
