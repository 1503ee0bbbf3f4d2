// The item's line of text as a host prints it: UTF-8, line breaks and other
// control characters shown as spaces, so one paint is one output line.
#pragma once

#include <string>
#include <string_view>

namespace today {

std::string TextLine(std::u16string_view text);

}  // namespace today
