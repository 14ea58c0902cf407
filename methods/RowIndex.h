#pragma once

// A reference-row or energy-point-row index that names no row: no used
// reference, no V point, no fitted reference of that number.
constexpr int kNoRow = -1;
