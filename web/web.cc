#include "web/web.h"

// Placeholder until the server lands.
namespace quantomat::web {
std::optional<std::string> serve(const server_options&) { return "not built yet"; }
}  // namespace quantomat::web
