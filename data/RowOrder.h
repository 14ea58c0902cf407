#pragma once

// Which way a map's rows run in the pictures and image files made of it.
// Detector frames come top row first, as cameras read them out and image
// viewers show them; text images count y upwards, as a plot does. Tables
// (result files, CSV) keep y = the row whichever way the map is drawn.
enum class RowOrder {
    BottomUp,  // row 0 at the bottom
    TopDown,   // row 0 at the top, as in the detector's file
};
