#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One body per reader: it feeds the bytes to the reader's in-memory entry
// point and checks what must hold for any input, most of it against a
// straightforward reader written from the file layouts alone. A body returns
// false, after naming the broken property on stderr, when something does not
// hold; the fuzzers abort on that, the regression test fails on it.
namespace fuzz {

using Body = bool (*)(const uint8_t* data, size_t size);

struct Harness
{
    const char* name;  // also the folder of its seeds and regression inputs
    Body body;
};

bool columnSpectrum(const uint8_t* data, size_t size);
bool spectrum9809(const uint8_t* data, size_t size);
bool plainImage(const uint8_t* data, size_t size);
bool pairImage(const uint8_t* data, size_t size);
bool parallelImage(const uint8_t* data, size_t size);
bool tdData0(const uint8_t* data, size_t size);
bool takeItemWalk(const uint8_t* data, size_t size);
bool sessionFile(const uint8_t* data, size_t size);
bool tiffStack(const uint8_t* data, size_t size);
bool csvTable(const uint8_t* data, size_t size);
bool hdf5Layouts(const uint8_t* data, size_t size);  // FuzzHdf5Layouts.cpp

const std::vector<Harness>& harnesses();

// Debug messages off (the readers log per file; at fuzzing rates that is
// most of the time spent) and a UTF-8 locale codec, so that every run
// decodes text the same way.
void setUp();

}  // namespace fuzz
