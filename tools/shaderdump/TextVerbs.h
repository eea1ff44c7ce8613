#pragma once
// The verbs of shaderdump that print the renderer's own shader texts.
//   shaderdump vs KEY [--caps WORD]   the vs_1_1 text generated for a shader key
//   shaderdump vs water               the water shader's text
//   shaderdump ps SLOT                the ps.1.1 text of pixel-shader slot 1-9
// KEY and WORD are hexadecimal (with or without 0x); WORD defaults to 0.

// argv[0] is the verb. Return the exit status: 0, or 2 for a usage error.
int DumpVertexShaderText(int argc, char** argv);
int DumpPixelShaderText(int argc, char** argv);
