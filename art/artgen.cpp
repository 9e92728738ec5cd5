// tovarin-artgen OUTDIR: writes the frame bitmaps and icons for the resources.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  std::string error;
  if (!tovarin::art::WriteArtwork(argv[1], &error)) {
    std::fprintf(stderr, "tovarin-artgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
