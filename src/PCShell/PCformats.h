#pragma once
// Surface format codes of the hardware description (Hardware.INI) and the
// renderer: the numbers of the Direct3D 9 format list, which the settings
// and the renderer exchange.

#include <cstdint>

constexpr uint32_t D3DFMT_A8R8G8B8 = 21;
constexpr uint32_t D3DFMT_X8R8G8B8 = 22;
constexpr uint32_t D3DFMT_R5G6B5 = 23;
constexpr uint32_t D3DFMT_X1R5G5B5 = 24;
constexpr uint32_t D3DFMT_A1R5G5B5 = 25;
constexpr uint32_t D3DFMT_P8 = 41;
constexpr uint32_t D3DFMT_D32 = 71;
constexpr uint32_t D3DFMT_D24S8 = 75;
constexpr uint32_t D3DFMT_D24X8 = 77;
constexpr uint32_t D3DFMT_D16 = 80;
// Four-character codes.
constexpr uint32_t D3DFMT_DXT1 = 0x31545844;  // "DXT1"
constexpr uint32_t D3DFMT_DXT3 = 0x33545844;  // "DXT3"
constexpr uint32_t D3DFMT_DXT5 = 0x35545844;  // "DXT5"
