#pragma once

#include <cmath>
#include <cstdint>

// Counter-based random numbers: every draw is a pure function of the seed and
// of where it is used (stream, image, pixel), so a dataset comes out the same
// whatever the number of threads or the order in which they run.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed)
        : key(mix(seed ^ 0x6f737472612d6465ULL))
    {
    }

    // Uniform in the open interval (0, 1).
    double uniform(std::uint64_t stream, std::uint64_t a, std::uint64_t b) const
    {
        const std::uint64_t h = mix(mix(mix(key ^ stream) ^ a) ^ b);
        return (static_cast<double>(h >> 11) + 0.5) * 0x1.0p-53;
    }

    // Two independent standard normal deviates (Box-Muller).
    void normalPair(std::uint64_t stream, std::uint64_t a, std::uint64_t b, double& z1, double& z2) const
    {
        const double r = std::sqrt(-2.0 * std::log(uniform(stream, a, 2 * b)));
        const double phi = 6.283185307179586 * uniform(stream, a, 2 * b + 1);
        z1 = r * std::cos(phi);
        z2 = r * std::sin(phi);
    }

    double normal(std::uint64_t stream, std::uint64_t a, std::uint64_t b) const
    {
        double z1, z2;
        normalPair(stream, a, b, z1, z2);
        return z1;
    }

private:
    // The splitmix64 finaliser.
    static std::uint64_t mix(std::uint64_t z)
    {
        z += 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t key;
};
