#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/draw_cairo.h"

namespace quantomat::render {

namespace {

// Pages of text and lines on white compress well already at zlib's fastest
// level and without row filters; cairo's own writer takes the default
// level and tries every filter on every row, at ten times the cost of
// drawing the page.
constexpr int kCompressionLevel = 1;

struct png_sink {
  std::string* bytes;
  char message[128];
};

extern "C" void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    sink->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

extern "C" void flush_png(png_structp) {}

extern "C" void fail_png(png_structp png, png_const_charp message) {
  auto* sink = static_cast<png_sink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

extern "C" void ignore_png_warning(png_structp, png_const_charp) {}

// Writes rows of palette indices (with the palette) or of RGB24 pixels
// (with an empty palette) as a PNG into sink; returns false with the
// message in sink. Only trivial objects live here, as an error leaves by
// longjmp.
bool write_png(png_sink& sink, int width, int height, const std::vector<png_color>& palette,
               const std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, fail_png, ignore_png_warning);
  if (png == nullptr) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    if (info == nullptr) std::snprintf(sink.message, sizeof sink.message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, append_png_bytes, flush_png);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  if (palette.empty()) {
    // Rows of native 32-bit words 0xXXRRGGBB.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
  }
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The colours of an image of at most 256 colours, and each pixel's index.
class palette_image {
 public:
  // Indexes the RGB24 surface's pixels; false when it has more than 256
  // colours. Pixels are native 32-bit words 0xXXRRGGBB.
  bool index(const unsigned char* data, int width, int height, int stride) {
    slots_.fill(-1);
    count_ = 0;
    indices_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t last = 0;
    int last_index = -1;
    for (int y = 0; y < height; ++y) {
      const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      png_bytep to = indices_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      if (last_index >= 0 && is_uniform(row, width, last)) {
        // A row of one colour, as the margins and the space between lines.
        std::memset(to, last_index, static_cast<std::size_t>(width));
        continue;
      }
      for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * x, sizeof pixel);
        pixel &= 0xffffff;
        if (pixel != last || last_index < 0) {
          last = pixel;
          last_index = index_of(pixel);
          if (last_index < 0) return false;
        }
        to[x] = static_cast<png_byte>(last_index);
      }
    }
    return true;
  }

  const std::vector<png_byte>& indices() const { return indices_; }
  // The colours as PNG palette entries.
  std::vector<png_color> palette() const {
    std::vector<png_color> out;
    for (int i = 0; i < count_; ++i) {
      const std::uint32_t c = colours_[static_cast<std::size_t>(i)];
      out.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    }
    return out;
  }

 private:
  // Whether every pixel of the row has the colour; one pass without branches.
  static bool is_uniform(const unsigned char* row, int width, std::uint32_t colour) {
    std::uint32_t differ = 0;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, sizeof pixel);
      differ |= pixel ^ colour;
    }
    return (differ & 0xffffff) == 0;
  }

  // The index of the colour, added when new; -1 past 256 colours.
  int index_of(std::uint32_t colour) {
    std::size_t slot = (colour * 2654435761u) >> 22;  // 10 bits
    while (slots_[slot] >= 0) {
      if (colours_[static_cast<std::size_t>(slots_[slot])] == colour) return slots_[slot];
      slot = (slot + 1) % slots_.size();
    }
    if (count_ == 256) return -1;
    colours_[static_cast<std::size_t>(count_)] = colour;
    slots_[slot] = static_cast<std::int16_t>(count_);
    return count_++;
  }

  std::array<std::uint32_t, 256> colours_{};
  std::array<std::int16_t, 1024> slots_{};
  int count_ = 0;
  std::vector<png_byte> indices_;
};

// The PNG of an RGB24 image surface, pixel for pixel: indexed colour where
// it has at most 256 colours (as a page of text or a chart has), else
// 8-bit RGB. Empty with the fault set on failure. indexed is scratch.
std::string png_of(cairo_surface_t* surface, palette_image& indexed, std::string& fault) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<png_color> palette;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  if (indexed.index(data, width, height, stride)) {
    palette = indexed.palette();
    for (std::size_t y = 0; y < rows.size(); ++y) {
      rows[y] = const_cast<png_bytep>(indexed.indices().data() + y * static_cast<std::size_t>(width));
    }
  } else {
    // The surface's own rows, of bytes B, G, R, X on a little-endian
    // machine (X, R, G, B on a big-endian one), which libpng turns round.
    for (std::size_t y = 0; y < rows.size(); ++y) {
      rows[y] = const_cast<png_bytep>(data + static_cast<std::ptrdiff_t>(y) * stride);
    }
  }
  std::string bytes;
  png_sink sink{&bytes, {}};
  if (!write_png(sink, width, height, palette, rows)) {
    fault = std::string("drawing failed: ") + sink.message;
    return {};
  }
  return bytes;
}

}  // namespace

std::string png_of_surface(cairo_surface_t* surface, std::string& fault) {
  palette_image indexed;
  return png_of(surface, indexed, fault);
}

drawing draw_png(const sheets& s) {
  drawing out;
  const double scale = kPngDpi / 72;
  const int width = static_cast<int>(std::lround(kPageWidth * scale));
  const int height = static_cast<int>(std::lround(kPageHeight * scale));
  // One surface and one index for all sheets: pages of this size cost more
  // to map afresh than to paint over, and every sheet begins by painting
  // the whole page white.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  palette_image indexed;
  for (const sheet& one : s.order) {
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    paint_sheet(cr, one);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return {{}, cairo_fault(status)};
    }
    std::string fault;
    std::string bytes = png_of(surface, indexed, fault);
    if (!fault.empty()) {
      cairo_surface_destroy(surface);
      return {{}, fault};
    }
    out.files.push_back(std::move(bytes));
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace quantomat::render
