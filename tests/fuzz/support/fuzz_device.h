// A simulated device booted once per fuzzing process, on a fresh folder that
// is removed at exit, and a fresh record for each input.
#pragma once

#include <string>

#include "core/meter_state.h"
#include "today/item.h"

// The record the targets work on: the one the item owns.
inline MeterStateRecord& rec = OwnedRecord();

// Boots the device (first call only); aborts when it cannot.
void BootFuzzDevice();
// The host path of a device-relative path ("windows/nv.need").
std::string FuzzHostPath(const std::string& rel);
// Puts the record back to its load-time values.
void ResetFuzzMeterState();
// Writes bytes to a host file, replacing it; aborts on failure.
void WriteFuzzFile(const std::string& path, const std::string& bytes);
std::string ReadFuzzFile(const std::string& path);
