# Writes OUT, a C++ file defining serve::kPageHtml, kPageJs and kPageCss as
# the bytes of page.html, page.js and page.css in DIR (run by the build
# whenever one of them changes).
set(text "// Made by the build from host/serve/page.*: do not edit.\n#include \"host/serve/page_assets.h\"\n\nnamespace serve {\n")
foreach(pair "kPageHtml;page.html" "kPageJs;page.js" "kPageCss;page.css")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${DIR}/${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "@\\1" bytes "${hex}")
  string(REPLACE "@" "\\x" bytes "${bytes}")
  string(APPEND text "extern const char ${name}[] = \"${bytes}\";\n")
endforeach()
string(APPEND text "}  // namespace serve\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
