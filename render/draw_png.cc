#include <isa-l/igzip_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "render/draw_cairo.h"

namespace quantomat::render {

namespace {

// The image data of a PNG is one zlib stream of its rows, each row a
// filter byte and its pixels. Pages of text and lines on white compress
// well without row filters (type 0, none) and at the fastest level that
// still looks for matches; igzip's level 1 does that about five times as
// fast as zlib's level 1 and to about the same size. Cairo's own writer
// takes zlib's default level and tries every filter on every row.
constexpr int kDeflateLevel = 1;

// The compressed image data is written in IDAT chunks of at most this many
// bytes (a chunk may hold up to 2^31 - 1).
constexpr std::size_t kImageChunkSize = std::size_t{1} << 20;

// Rows are laid out and compressed in bands of about this many bytes, which
// stay in the cache from one step to the next; no image-sized buffer is
// needed beside the surface.
constexpr std::size_t kBandSize = std::size_t{64} << 10;

constexpr png_byte kIdat[5] = {'I', 'D', 'A', 'T', '\0'};
constexpr png_byte kIend[5] = {'I', 'E', 'N', 'D', '\0'};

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

// The rows of an RGB24 image surface as PNG rows of 8-bit samples, each a
// filter byte 0 (none) and the row's samples, in one of three forms: palette
// indices of the 256 greys (a page of text), palette indices of the image's
// colours where it has at most 256 (a chart of few years), and RGB. Pixels
// are native 32-bit words 0xXXRRGGBB.
class png_rows {
 public:
  enum class form { greys, colours, rgb };

  // Starts laying out the surface's rows in the form.
  void start(form f, const unsigned char* data, int width, int height, int stride) {
    form_ = f;
    data_ = data;
    width_ = static_cast<std::size_t>(width);
    height_ = static_cast<std::size_t>(height);
    stride_ = stride;
    slots_.fill(-1);
    count_ = 0;
    last_index_ = -1;
  }

  int colour_type() const { return form_ == form::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE; }
  // The bytes of a laid out row.
  std::size_t row_bytes() const { return (form_ == form::rgb ? 3 * width_ : width_) + 1; }
  std::size_t height() const { return height_; }

  // The rows from first on, count of them, into band; false if a pixel does
  // not fit the form (a colour among the greys, a 257th colour).
  bool lay_out(std::size_t first, std::size_t count, std::vector<unsigned char>& band) {
    band.resize(count * row_bytes());
    for (std::size_t y = first; y < first + count; ++y) {
      const unsigned char* row = data_ + static_cast<std::ptrdiff_t>(y) * stride_;
      unsigned char* to = band.data() + (y - first) * row_bytes();
      *to++ = 0;
      switch (form_) {
        case form::greys:
          if (!grey_indices(row, width_, to)) return false;
          break;
        case form::colours:
          if (!colour_indices(row, width_, to)) return false;
          break;
        case form::rgb:
          rgb(row, width_, to);
          break;
      }
    }
    return true;
  }

  // The palette of the rows laid out; empty for RGB.
  std::vector<png_color> palette() const {
    std::vector<png_color> out;
    if (form_ == form::greys) {
      for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<png_byte>(255 - i);
        out.push_back({grey, grey, grey});
      }
    } else if (form_ == form::colours) {
      for (int i = 0; i < count_; ++i) {
        const std::uint32_t c = colours_[static_cast<std::size_t>(i)];
        out.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
      }
    }
    return out;
  }

 private:
  static std::uint32_t pixel_at(const unsigned char* row, std::size_t x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, sizeof pixel);
    return pixel;
  }

  // Index 255 - g for the grey g of each pixel: white is index 0 like the
  // filter byte, so that a row of white and the next row's filter byte are
  // one run. One pass without branches.
  static bool grey_indices(const unsigned char* row, std::size_t width, unsigned char* to) {
    std::uint32_t differ = 0;  // red against green, green against blue
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = pixel_at(row, x);
      differ |= pixel ^ (pixel >> 8);
      to[x] = static_cast<unsigned char>(~pixel);
    }
    return (differ & 0xffff) == 0;
  }

  // Each pixel's index among the colours in order of appearance.
  bool colour_indices(const unsigned char* row, std::size_t width, unsigned char* to) {
    if (last_index_ >= 0 && is_uniform(row, width, last_)) {
      // A row of one colour, as the margins and the space between lines.
      std::memset(to, last_index_, width);
      return true;
    }
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = pixel_at(row, x) & 0xffffff;
      if (pixel != last_ || last_index_ < 0) {
        last_ = pixel;
        last_index_ = index_of(pixel);
        if (last_index_ < 0) return false;
      }
      to[x] = static_cast<unsigned char>(last_index_);
    }
    return true;
  }

  // Red, green and blue of each pixel.
  static void rgb(const unsigned char* row, std::size_t width, unsigned char* to) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = pixel_at(row, x);
      to[3 * x] = static_cast<unsigned char>(pixel >> 16);
      to[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
      to[3 * x + 2] = static_cast<unsigned char>(pixel);
    }
  }

  // Whether every pixel of the row has the colour; one pass without branches.
  static bool is_uniform(const unsigned char* row, std::size_t width, std::uint32_t colour) {
    std::uint32_t differ = 0;
    for (std::size_t x = 0; x < width; ++x) differ |= pixel_at(row, x) ^ colour;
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

  form form_ = form::rgb;
  const unsigned char* data_ = nullptr;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
  int stride_ = 0;
  std::array<std::uint32_t, 256> colours_{};
  std::array<std::int16_t, 1024> slots_{};
  int count_ = 0;
  std::uint32_t last_ = 0;
  int last_index_ = -1;
};

// A zlib stream compressor (igzip), kept for the images of one drawing.
class deflater {
 public:
  deflater() : stream_(std::make_unique<isal_zstream>()), level_buffer_(ISAL_DEF_LVL1_DEFAULT) {}

  // Starts a stream into out, which it empties.
  void start(std::vector<unsigned char>& out) {
    isal_deflate_init(stream_.get());
    stream_->level = kDeflateLevel;
    stream_->level_buf = level_buffer_.data();
    stream_->level_buf_size = static_cast<std::uint32_t>(level_buffer_.size());
    stream_->gzip_flag = IGZIP_ZLIB;
    stream_->flush = NO_FLUSH;
    out_ = &out;
    out.resize(std::size_t{64} << 10);
  }

  // Compresses the bytes, which may be reused then; with last, the stream
  // ends after them. False if the library fails.
  bool add(const std::vector<unsigned char>& bytes, bool last) {
    isal_zstream& z = *stream_;
    std::vector<unsigned char>& out = *out_;
    z.next_in = const_cast<std::uint8_t*>(bytes.data());
    z.avail_in = static_cast<std::uint32_t>(bytes.size());
    z.end_of_stream = last ? 1 : 0;
    do {
      if (out.size() == z.total_out) out.resize(2 * out.size());
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<std::uint32_t>(out.size() - z.total_out);
      if (isal_deflate(&z) != COMP_OK) return false;
    } while (z.avail_out == 0);
    if (!last) return true;
    out.resize(z.total_out);
    return z.internal_state.state == ZSTATE_END;
  }

 private:
  std::unique_ptr<isal_zstream> stream_;  // 80 KiB
  std::vector<std::uint8_t> level_buffer_;
  std::vector<unsigned char>* out_ = nullptr;
};

// Writes the PNG of the laid out rows, with their compressed stream, into
// sink; returns false with the message in sink. Only trivial objects live
// here, as an error leaves by longjmp.
bool write_png(png_sink& sink, int width, int height, int colour_type, const std::vector<png_color>& palette,
               const std::vector<unsigned char>& data) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (std::size_t at = 0; at < data.size(); at += kImageChunkSize) {
    png_write_chunk(png, kIdat, data.data() + at, std::min(kImageChunkSize, data.size() - at));
  }
  png_write_chunk(png, kIend, nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return true;
}

// What writing PNGs keeps from one image to the next.
struct png_scratch {
  png_rows rows;
  deflater compressor;
  std::vector<unsigned char> band;
  std::vector<unsigned char> data;
};

// The compressed rows of the surface in the form, into scratch.data; false
// if the image does not fit the form, with fault set if compressing failed.
bool compress_rows(cairo_surface_t* surface, png_rows::form f, png_scratch& scratch, std::string& fault) {
  png_rows& rows = scratch.rows;
  rows.start(f, cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
             cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
  // The compressor counts in 32 bits.
  if (rows.row_bytes() * rows.height() > std::numeric_limits<std::uint32_t>::max() / 2) {
    fault = "drawing failed: image too large";
    return false;
  }
  const std::size_t band_rows = std::max<std::size_t>(1, kBandSize / rows.row_bytes());
  scratch.compressor.start(scratch.data);
  std::size_t y = 0;
  do {
    const std::size_t count = std::min(band_rows, rows.height() - y);
    if (!rows.lay_out(y, count, scratch.band)) return false;
    y += count;
    if (!scratch.compressor.add(scratch.band, y == rows.height())) {
      fault = "drawing failed: image compression failed";
      return false;
    }
  } while (y < rows.height());
  return true;
}

// The PNG of an RGB24 image surface, pixel for pixel: in the first form of
// png_rows that fits it. Empty with the fault set on failure.
std::string png_of(cairo_surface_t* surface, png_scratch& scratch, std::string& fault) {
  cairo_surface_flush(surface);
  for (const png_rows::form f : {png_rows::form::greys, png_rows::form::colours, png_rows::form::rgb}) {
    if (compress_rows(surface, f, scratch, fault)) break;
    if (!fault.empty()) return {};
  }
  std::string bytes;
  png_sink sink{&bytes, {}};
  if (!write_png(sink, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                 scratch.rows.colour_type(), scratch.rows.palette(), scratch.data)) {
    fault = std::string("drawing failed: ") + sink.message;
    return {};
  }
  return bytes;
}

}  // namespace

std::string png_of_surface(cairo_surface_t* surface, std::string& fault) {
  png_scratch scratch;
  return png_of(surface, scratch, fault);
}

drawing draw_png(const sheets& s) {
  drawing out;
  const double scale = kPngDpi / 72;
  const int width = static_cast<int>(std::lround(kPageWidth * scale));
  const int height = static_cast<int>(std::lround(kPageHeight * scale));
  // One surface and one scratch for all sheets: pages of this size cost
  // more to map afresh than to paint over, and every sheet begins by
  // painting the whole page white.
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  png_scratch scratch;
  for (const sheet& one : s.order) {
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    paint_sheet(cr, one);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) return {{}, cairo_fault(status)};
    std::string fault;
    std::string bytes = png_of(surface.get(), scratch, fault);
    if (!fault.empty()) return {{}, fault};
    out.files.push_back(std::move(bytes));
  }
  return out;
}

}  // namespace quantomat::render
