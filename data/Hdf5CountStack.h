#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A stack of 16-bit counts too large to be made in memory, written frame
// by frame into one contiguous /exchange/data [frame, y, x] beside
// /exchange/data_white, /exchange/data_dark and /exchange/energy (eV), the
// layout Hdf5Stack reads by default. The file is made beside its name and
// renamed over it when complete.
struct CountStack
{
    int width = 0;
    int height = 0;
    std::vector<double> energies;                   // one per frame
    std::vector<std::vector<std::uint16_t>> white;  // flat frames, width x height each
    std::vector<std::vector<std::uint16_t>> dark;
    // Fills frame k (width x height values); called for k = 0, 1, ... in order.
    std::function<void(int k, std::vector<std::uint16_t>& frame)> frameAt;
};

bool writeCountStack(const QString& path, const CountStack& stack, QString& error);
