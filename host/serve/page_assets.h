// The page, its script and its style sheet, built into the program from
// page.html, page.js and page.css beside this file.
#pragma once

namespace serve {

extern const char kPageHtml[];
extern const char kPageJs[];
extern const char kPageCss[];

}  // namespace serve
