// The web page's routes: the page and its script and style, the JSON API
// the page reads (/api/status, /api/history, /api/sessions) and the charts
// (/chart.svg). Read-only: GET and HEAD only (405 for the rest), nothing
// served from a path a request names, every answer with a strict content
// policy; behind a token when one is set.
#pragma once

#include <string>

#include <httplib.h>

#include "host/serve/source.h"

namespace serve {

// The headers every answer carries.
httplib::Headers SecurityHeaders();
// Adds the routes to `server`; `token` empty: no token asked for.
void AddRoutes(httplib::Server& server, const Source& source, const std::string& token);

}  // namespace serve
