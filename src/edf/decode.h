// The inner loop of a whole read: one signal's 16-bit samples of one data
// record converted to physical float32 values. Internal to the reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plm::edfdetail {

// Converts n little-endian 16-bit two's-complement values at src into
// gain * v + offset (in double, stored as float32). A value below lo or
// above hi becomes NaN, and so does a result that is not finite as a float32
// (a huge physical range or gain), so that no infinity ever reaches a
// consumer.
void decodeSamples(const unsigned char* src, size_t n, float* dst, double gain,
                   double offset, int32_t lo, int32_t hi);

// Fills n values with NaN (the samples of an unusable signal).
void fillNaN(float* dst, size_t n);

// Copies n little-endian 16-bit two's-complement values at src as they are.
void copyDigital(const unsigned char* src, size_t n, int16_t* dst);

}  // namespace plm::edfdetail
