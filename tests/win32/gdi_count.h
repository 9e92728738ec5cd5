// Counting the GDI objects that this process holds, on Windows and under Wine.
#pragma once

#include <windows.h>

#include <cstddef>

namespace tovarin_test {

// Live GDI objects of this process: GetGuiResources where it answers, else (under Wine,
// where it always answers 0) the used entries of the process's GDI handle table.
std::size_t LiveGdiObjects();

// Bytes of private memory committed by this process.
std::size_t PrivateBytes();

}  // namespace tovarin_test
