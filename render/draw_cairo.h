// Painting sheets with cairo and pango, for the pdf, png and svg surfaces.
#pragma once

#include <cairo.h>

#include <string>

#include "render/draw.h"

namespace quantomat::render {

// Paints one sheet onto cr, in points from the page's top left corner. Safe
// on several threads at once with a cairo_t each: every thread has its own
// pango font map.
void paint_sheet(cairo_t* cr, const sheet& s);

// A cairo write function that appends to the std::string in closure.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length);

// The fault of a cairo status, or empty for success; throws std::bad_alloc
// for CAIRO_STATUS_NO_MEMORY, as the library's own allocations do. Call it
// once the cairo objects are destroyed.
std::string cairo_fault(cairo_status_t status);

// The PNG of an RGB24 image surface, pixel for pixel, written fast (igzip's
// fastest level, indexed colour where there are at most 256 colours).
// Returns the bytes, or empty with the fault set.
std::string png_of_surface(cairo_surface_t* surface, std::string& fault);

// Ends the drawing: destroys cr, finishes and destroys its stream surface
// (which then has written its bytes). Returns the fault, or empty.
std::string finish_stream(cairo_t* cr, cairo_surface_t* surface);

}  // namespace quantomat::render
