#pragma once
// The readers and writers of rgbconv's five storage layouts.
//
// An image is width x height pixels of three 8-bit samples. With P = width * height,
// channel k (0 red, 1 green, 2 blue), row r counted from the top and column c from
// the left, the sample of channel k of pixel (r, c) lies at:
//
//   layout                 file            byte of sample k of pixel (r, c)
//   planar image           .rgb            k*P + r*width + c
//   plane files            .r .g .b        r*width + c, in the file of channel k
//   pixel interleave       .cpi            (r*width + c)*3 + k
//   line interleave        .cli            (3*r + k)*width + c
//   24-bit BMP             .bmp            54 + (height-1-r)*stride + c*3 + (2-k)
//
// None of the raw layouts has a header; the typed size is the only size. A BMP file
// is a 54-byte header and rows stored bottom-up, each pixel blue, green, red, each
// row padded with zero bytes to stride = (3*width + 3) / 4 * 4. The formulas are
// coded once, in layouts.hpp.
//
// Every operation takes the planar image (3*P bytes, owned by the caller), its size
// and a base name without extension, to which it appends its own extension. It
// returns 0 on success and -1 when a buffer cannot be allocated, a file cannot be
// opened, a read fails other than by reaching the end of the file, a write does not
// complete or a close fails. It prints nothing and keeps nothing after it returns.
//
// Readers fill the image. A short input file is not an error: the bytes it does not
// supply are zero. Bytes past those needed are ignored.
// Writers only read the image. They create or truncate their file; one that needs a
// scratch buffer fills it before opening the file, so a memory failure touches no file.

namespace rgbconv {

int read_rgb(unsigned char* image, int width, int height, const char* base_name);
int write_rgb(const unsigned char* image, int width, int height, const char* base_name);

// .r, .g and .b in that order; stops at the first plane file that fails.
int read_planes(unsigned char* image, int width, int height, const char* base_name);
int write_planes(const unsigned char* image, int width, int height, const char* base_name);

int read_cpi(unsigned char* image, int width, int height, const char* base_name);
int write_cpi(const unsigned char* image, int width, int height, const char* base_name);

int read_cli(unsigned char* image, int width, int height, const char* base_name);
int write_cli(const unsigned char* image, int width, int height, const char* base_name);

// The reader examines nothing in the 54-byte header. Pixel data of exactly 3*P bytes
// (unpadded rows, as written by earlier versions) is read without padding.
int read_bmp(unsigned char* image, int width, int height, const char* base_name);
int write_bmp(const unsigned char* image, int width, int height, const char* base_name);

}  // namespace rgbconv
