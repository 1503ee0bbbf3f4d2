// Reading dialog templates: the documented DLGTEMPLATE / DLGITEMTEMPLATE
// layout and its extended form (DLGTEMPLATEEX), into plain records. Internal
// to the dialog manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ce/dialog.h"

namespace ce::user {

struct TemplateItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int id = 0;
  std::u16string className;  // the class atoms turned into their names
  std::u16string title;      // empty when the title is a resource number
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu;
  std::u16string className;
  std::u16string title;
  int pointSize = 8;
  std::u16string face;
  std::vector<TemplateItem> items;
};

// Parses a template that starts at `data`. A template has no length of its
// own, so every field is checked against `maxSize` bytes (resources pass
// their size; the caller of the API, which passes none, gets a generous
// bound) and against sane limits (item count, text lengths). False for a
// template that is cut short or out of those limits.
bool ParseDialogTemplate(const void* data, size_t maxSize, DialogTemplate* out);

}  // namespace ce::user
