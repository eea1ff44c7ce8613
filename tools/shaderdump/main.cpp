// shaderdump: prints shader texts and their GLSL translation.
//   shaderdump vs KEY [--caps WORD]   the vs_1_1 text generated for a shader key
//   shaderdump vs water               the water shader's text
//   shaderdump ps SLOT                the ps.1.1 text of pixel-shader slot 1-9
//   shaderdump glsl FILE              the GLSL program of a vs_1_1 or ps.1.1 text
// A text the translator cannot take: the reason with its line number on
// standard error, exit status 1.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "Platform/Graphics/ShaderPrograms.h"
#include "Platform/Graphics/ShaderTranslator.h"
#include "TextVerbs.h"

namespace {

int Usage() {
    std::cerr << "usage: shaderdump vs KEY [--caps WORD] | vs water | ps SLOT | glsl FILE\n";
    return 2;
}

int DumpGlsl(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "shaderdump: cannot open " << path << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    gfx::TranslatedShader shader;
    std::string error;
    if (!gfx::TranslateShader(text.str(), shader, error)) {
        std::cerr << path << ": " << error << "\n";
        return 1;
    }
    if (shader.pixel) {
        std::cout << gfx::FragmentProgramSource(&shader, gfx::FragmentKey{});
    } else {
        std::cout << gfx::VertexProgramSource(shader);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string_view verb = argv[1];
    if (verb == "glsl") {
        if (argc != 3) return Usage();
        return DumpGlsl(argv[2]);
    }
    if (verb == "vs") return DumpVertexShaderText(argc - 1, argv + 1);
    if (verb == "ps") return DumpPixelShaderText(argc - 1, argv + 1);
    return Usage();
}
