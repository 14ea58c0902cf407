#pragma once

// Pixels' doubles side by side, for the map loops that apply the same
// operations to every pixel of a block. Each operation is the IEEE operation
// on each lane alone, so a pixel gets the bits it would get on its own.
#if defined(__GNUC__)
// may_alias: the blocks are filled through plain double pointers.
typedef double Lanes __attribute__((vector_size(16), may_alias));
inline Lanes lanes(double v) { return Lanes{v, v}; }
#else
struct Lanes
{
    double v[2];
    double& operator[](int k) { return v[k]; }
    double operator[](int k) const { return v[k]; }
};
inline Lanes lanes(double s) { return Lanes{{s, s}}; }
inline Lanes operator+(Lanes a, Lanes b) { for (int k = 0; k < 2; ++k) a.v[k] = a.v[k] + b.v[k]; return a; }
inline Lanes operator-(Lanes a, Lanes b) { for (int k = 0; k < 2; ++k) a.v[k] = a.v[k] - b.v[k]; return a; }
inline Lanes operator*(Lanes a, Lanes b) { for (int k = 0; k < 2; ++k) a.v[k] = a.v[k] * b.v[k]; return a; }
inline Lanes operator/(Lanes a, Lanes b) { for (int k = 0; k < 2; ++k) a.v[k] = a.v[k] / b.v[k]; return a; }
#endif

constexpr int kLanes = 2;

// Storage for blocks of lanes, aligned for them.
struct alignas(16) LaneStore
{
    double v[kLanes];
};
