#pragma once

// Pixels' doubles side by side, for the map loops that apply the same
// operations to every pixel of a block. Each operation is the IEEE operation
// on each lane alone, so a pixel gets the bits it would get on its own.
// OSTRA_PLAIN_LANES selects the plain-array form that other compilers get;
// the build makes a second methods library with it, which the tests run.
#if defined(__GNUC__) && !defined(OSTRA_PLAIN_LANES)
// may_alias: the blocks are filled through plain double pointers.
typedef double Lanes __attribute__((vector_size(16), may_alias));
typedef long long LaneBits __attribute__((vector_size(16)));

inline Lanes lanes(double v)
{
    return Lanes{v, v};
}
// All bits set in the lanes where the comparison holds; false for NaN.
inline LaneBits greater(Lanes a, Lanes b)
{
    return (LaneBits)(a > b);
}
inline LaneBits equal(Lanes a, Lanes b)
{
    return (LaneBits)(a == b);
}
inline LaneBits below(Lanes a, Lanes b)
{
    return (LaneBits)(a < b);
}
// a where m is set, b elsewhere, bit for bit.
inline Lanes select(LaneBits m, Lanes a, Lanes b)
{
    return (Lanes)(((LaneBits)a & m) | ((LaneBits)b & ~m));
}
#else
struct Lanes
{
    double v[2];
    double& operator[](int k) { return v[k]; }
    double operator[](int k) const { return v[k]; }
};
struct LaneBits
{
    bool v[2];
};
inline Lanes lanes(double s)
{
    return Lanes{{s, s}};
}
inline Lanes operator+(Lanes a, Lanes b)
{
    for (int k = 0; k < 2; ++k)
        a.v[k] = a.v[k] + b.v[k];
    return a;
}
inline Lanes operator-(Lanes a, Lanes b)
{
    for (int k = 0; k < 2; ++k)
        a.v[k] = a.v[k] - b.v[k];
    return a;
}
inline Lanes operator-(Lanes a)
{
    for (int k = 0; k < 2; ++k)
        a.v[k] = -a.v[k];
    return a;
}
inline Lanes operator*(Lanes a, Lanes b)
{
    for (int k = 0; k < 2; ++k)
        a.v[k] = a.v[k] * b.v[k];
    return a;
}
inline Lanes operator/(Lanes a, Lanes b)
{
    for (int k = 0; k < 2; ++k)
        a.v[k] = a.v[k] / b.v[k];
    return a;
}
inline Lanes operator+(Lanes a, double b)
{
    return a + lanes(b);
}
inline Lanes operator-(Lanes a, double b)
{
    return a - lanes(b);
}
inline Lanes operator*(Lanes a, double b)
{
    return a * lanes(b);
}
inline Lanes operator*(double a, Lanes b)
{
    return lanes(a) * b;
}
inline Lanes operator/(Lanes a, double b)
{
    return a / lanes(b);
}
inline Lanes operator/(double a, Lanes b)
{
    return lanes(a) / b;
}
inline LaneBits greater(Lanes a, Lanes b)
{
    return LaneBits{{a.v[0] > b.v[0], a.v[1] > b.v[1]}};
}
inline LaneBits equal(Lanes a, Lanes b)
{
    return LaneBits{{a.v[0] == b.v[0], a.v[1] == b.v[1]}};
}
inline LaneBits below(Lanes a, Lanes b)
{
    return LaneBits{{a.v[0] < b.v[0], a.v[1] < b.v[1]}};
}
inline Lanes select(LaneBits m, Lanes a, Lanes b)
{
    return Lanes{{m.v[0] ? a.v[0] : b.v[0], m.v[1] ? a.v[1] : b.v[1]}};
}
#endif

constexpr int kLanes = 2;

// Storage for blocks of lanes, aligned for them.
struct alignas(16) LaneStore
{
    double v[kLanes];
};
