// What identifies a dialog on the screen as the one of a template: the
// template's caption and the ids of its controls, read from the loaded
// item library's resources. The runner never links the item, so it learns
// which dialog is open only by comparing the window with the template.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ce/types.h"

namespace scenario {

struct DialogIdentity {
  std::u16string caption;
  std::vector<uint16_t> controlIds;  // every control id but the static 0xFFFF
};

// Reads template `id` (RT_DIALOG) of `module`. False with a reason when the
// resource is missing or cut short.
bool ReadDialogIdentity(HMODULE module, int id, DialogIdentity* out, std::string* error);
// Parses a template in memory (the documented binary layout). False with a
// reason for a template that is cut short or malformed.
bool ParseDialogIdentity(const uint8_t* data, size_t size, DialogIdentity* out, std::string* error);
// The dialog window shows this template: same caption, every control there.
bool DialogMatches(HWND dialog, const DialogIdentity& identity);

}  // namespace scenario
