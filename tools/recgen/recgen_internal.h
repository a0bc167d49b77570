#pragma once
// Shared between the generator's source files.

#include <cstdint>
#include <string>

namespace nv::recgen {

// Paints frame `index` of a camera into a YUV 4:2:0 picture.
void PaintFrame(std::uint8_t* y, int yStride, std::uint8_t* u, int uStride, std::uint8_t* v,
                int vStride, int width, int height, std::uint32_t colour, int index, int total,
                bool detailed = false);

}  // namespace nv::recgen
