#pragma once
// Fuzz input as a recording file: the parser and the engine open files by path.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace nv::fuzz {

inline std::string WriteInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/nv-fuzz-" + std::to_string(::getpid()) + ".mp4";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace nv::fuzz
