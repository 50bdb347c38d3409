#pragma once
// The glyph image built into the program for the director's statistics
// lines: a PNG file of 999 x 54 RGBA pixels holding the characters '.' to '~'
// in code order, one every 12 pixels across the top 32 rows.

extern unsigned char gx_fps_images_png[];
// The number of bytes in gx_fps_images_png.
extern "C" unsigned int gx_fps_images_len();
