#pragma once

#include <QString>
#include <QStringList>

// What ostra-demo is asked to write.
struct DemoOptions
{
    enum Layout { Plain = 1, Pair = 2, Processed = 4, Tiff = 8, TiffStack = 16, Hdf5 = 32 };
    static constexpr int textLayouts = Plain | Pair | Processed;
    static constexpr double maxDrift = 20.0;
    enum Parsed { Run, Help, Bad };

    static constexpr int minSize = 32;
    static constexpr int maxSize = 4096;

    int size = 256;  // pixels per side
    int layouts = Plain;
    quint64 seed = 1;
    int energies = 8;  // energy points, the program's six defaults first
    int threads = 0;   // 0: one per core
    // Pixels the sample moves between energy points: at point k it stands
    // at (k * drift, -k * drift / 2) from where it stood at the first.
    double drift = 0.0;
    // A camera's faults: the beam's fixed gain pattern (its relative RMS,
    // in every layout) and dead and hot pixels (detector layouts only).
    double fixedPattern = 0.0;
    int defects = 0;
    static constexpr double maxFixedPattern = 0.2;
    // A full stack of this many energies for the HDF5 or TIFF stack
    // layout, in place of the energy points; 0: none.
    int frames = 0;
    // A steady beam of this many photons per pixel and frame, counted with
    // Poisson statistics alone; 0: the default beam of some 1e5 counts with
    // its drifts.
    double counts = 0.0;
    static constexpr double maxCounts = 1e9;
    static constexpr int minFrames = 10;
    static constexpr int maxFrames = 1000;
    // A scan written frame by frame into this folder (TIFF) or HDF5 file,
    // one frame every `interval` seconds; the rest goes to outDir as usual,
    // its session naming the frames where they will be.
    QString acquire;
    double interval = 1.0;
    static constexpr double maxInterval = 3600.0;
    bool partial = false;  // TIFF frames written in place, in pieces
    QString outDir;

    // arguments without the program name; error says what is wrong for Bad.
    static Parsed parse(const QStringList& arguments, DemoOptions& options, QString& error);
    static QString usage();
};
