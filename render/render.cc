#include "render/render.h"

// Placeholder until the renderer lands.
namespace quantomat::render {
document read_report(std::string_view) { return {}; }
std::optional<format> format_named(std::string_view) { return std::nullopt; }
std::optional<format> format_of_path(std::string_view) { return std::nullopt; }
drawing draw(const document&, format) { return {{}, "not built yet"}; }
std::string html_fragment(const document&) { return {}; }
}  // namespace quantomat::render
