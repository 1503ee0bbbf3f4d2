// Text as the web page and its API hand it out: escaped for HTML and XML,
// and JSON that stays inert wherever a browser might meet it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace serve {

// `text` with & < > " ' as character references, for HTML and SVG text and
// attribute values.
std::string HtmlEscape(const std::string& text);
// The document as compact JSON whose < > & are \u escapes (so no name can
// end a script or open a tag even in a document sniffed as HTML); invalid
// UTF-8 is replaced, never thrown on.
std::string SafeJson(const nlohmann::json& doc);

}  // namespace serve
