/*
 * Reads the command line into a DemoOptions and holds the help text. parse works on a local copy
 * in two passes: a loop that takes the arguments one by one and checks each value's own range,
 * then checks on how the options combine, which need the final values and so cannot run inside the
 * loop. The caller's options are assigned only when everything has passed, so after Help or Bad
 * they are as they were.
 */
#include "DemoOptions.h"

namespace {

// Accepts only a whole number within from and to, both included. Text such as 12x, an empty string
// or a number too large for int fails the conversion, and out then keeps its value.
bool readInt(const QString& text, int from, int to, int& out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < from || v > to)
        return false;
    out = v;
    return true;
}

}  // namespace

QString DemoOptions::usage()
{
    // Each arg call fills the lowest numbered marker still left, so the calls below must stay in
    // the order %1 to %7. Limits that have no marker, such as 4 to 8 energies and 1e9 counts, are
    // typed into the text and must be changed here as well as where they are checked.
    return QStringLiteral(
               "usage: ostra-demo [--size N] [--layout plain|pair|2ddata|all|tiff|tiffstack|hdf5] [--seed S]\n"
               "                  [--energies N] [--drift D] [--fixed-pattern P] [--defects N] [--counts C]\n"
               "                  [--frames N] [--threads T]\n"
               "                  [--acquire DIR|FILE.h5 [--interval S] [--partial]] OUTDIR\n"
               "Writes a synthetic XAFS imaging dataset (reference and target spectra, images at the\n"
               "energy points, the true maps and a session file) into OUTDIR.\n"
               "  --size N      image width and height in pixels, %1 to %2 (default 256)\n"
               "  --layout L    image files: plain text, intensity pairs, 2dData absorbance, or all\n"
               "                three (default plain); or detector counts: TIFF frames, one multi-page\n"
               "                TIFF stack with its energy list, or an HDF5 file (/exchange/data with\n"
               "                data_white, data_dark and energy), each with flat and dark fields\n"
               "  --seed S      noise seed, a non-negative integer (default 1)\n"
               "  --energies N  energy points, 4 to 8 (default 8)\n"
               "  --drift D     pixels the sample moves between energy points, 0 to %3: at point k\n"
               "                it stands at (k * D, -k * D / 2) (default 0)\n"
               "  --fixed-pattern P\n"
               "                a gain pattern of relative size P (0 to %4) in the beam, the same in the\n"
               "                flat and the sample frames and fixed on the detector (default 0)\n"
               "  --defects N   N dead and hot pixels, half each, fixed on the detector (detector\n"
               "                layouts): dead ones read about 0, hot ones read high in the dark and\n"
               "                sample frames (default 0)\n"
               "  --counts C    a steady beam of C photons per pixel and frame (1 to 1e9) at the centre\n"
               "                of its profile, every count a Poisson draw and nothing else: the\n"
               "                counting statistics the program's errors are checked against\n"
               "  --frames N    with --layout hdf5 or tiffstack: a full stack of N energies, %5 to %6,\n"
               "                from 8200 to 8650 eV, 16-bit counts, and a session that analyses it;\n"
               "                --drift D then moves the sample by (k * D, -k * D / 2) at frame k\n"
               "  --threads T   worker threads (default: one per core); the output does not depend on it\n"
               "  --acquire DIR|FILE.h5\n"
               "                with --layout tiff (the default then) or hdf5: the frames are written one\n"
               "                by one in the order of their energies, as a scan writes them, into DIR\n"
               "                (each under a temporary name, then renamed) or appended to FILE.h5 in\n"
               "                HDF5's single-writer/multiple-reader mode, flushed after each frame;\n"
               "                the rest, and a session naming the frames, go to OUTDIR first; with\n"
               "                --frames N and --layout hdf5, the full stack is so appended\n"
               "  --interval S  seconds between two frames, 0 to %7 (default 1)\n"
               "  --partial     TIFF frames written in place, in four pieces a tenth of a second apart\n")
        .arg(minSize)
        .arg(maxSize)
        .arg(maxDrift)
        .arg(maxFixedPattern)
        .arg(minFrames)
        .arg(maxFrames)
        .arg(maxInterval);
}

// An option given twice keeps its last value. Arguments are judged from left to right, so a bad
// one before --help gives Bad and one after it is not looked at.
DemoOptions::Parsed DemoOptions::parse(const QStringList& arguments, DemoOptions& options, QString& error)
{
    DemoOptions o;
    QStringList positional;
    for (int k = 0; k < arguments.size(); ++k) {
        QString name = arguments[k];
        if (name == QLatin1String("-h") || name == QLatin1String("--help"))
            return Help;
        // A lone dash counts as a positional argument, not as an option.
        if (!name.startsWith(QLatin1Char('-')) || name == QLatin1String("-")) {
            positional.append(name);
            continue;
        }
        // Handled before a value is fetched, because this switch takes none and would otherwise
        // swallow the argument after it, often OUTDIR.
        if (name == QLatin1String("--partial")) {
            o.partial = true;
            continue;
        }
        if (!name.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(name);
            return Bad;
        }
        QString value;
        // Both --size=64 and --size 64 are accepted. The split is at the first equals sign, so
        // --acquire=a=b gives the value a=b.
        const int eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        } else if (k + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so --drift -1 reaches the range
            // check and is reported as a bad value, not as an unknown option.
            value = arguments[++k];
        } else {
            error = QStringLiteral("%1 needs a value").arg(name);
            return Bad;
        }
        bool ok = true;
        if (name == QLatin1String("--size")) {
            ok = readInt(value, minSize, maxSize, o.size);
        } else if (name == QLatin1String("--energies")) {
            ok = readInt(value, 4, 8, o.energies);
        } else if (name == QLatin1String("--frames")) {
            ok = readInt(value, minFrames, maxFrames, o.frames);
        } else if (name == QLatin1String("--threads")) {
            ok = readInt(value, 1, 1024, o.threads);
        } else if (name == QLatin1String("--drift")) {
            o.drift = value.toDouble(&ok);
            // Written as conditions that must hold, so that a NaN, which fails every comparison,
            // is refused. The same goes for the other floating-point options.
            ok = ok && o.drift >= 0 && o.drift <= maxDrift;
        } else if (name == QLatin1String("--fixed-pattern")) {
            o.fixedPattern = value.toDouble(&ok);
            ok = ok && o.fixedPattern >= 0 && o.fixedPattern <= maxFixedPattern;
        } else if (name == QLatin1String("--counts")) {
            o.counts = value.toDouble(&ok);
            ok = ok && o.counts >= 1.0 && o.counts <= maxCounts;
        } else if (name == QLatin1String("--defects")) {
            ok = readInt(value, 0, 1000000, o.defects);
        } else if (name == QLatin1String("--acquire")) {
            o.acquire = value;
            // An empty path is refused because an empty acquire means no scan in the checks
            // further down.
            ok = !value.isEmpty();
        } else if (name == QLatin1String("--interval")) {
            o.interval = value.toDouble(&ok);
            ok = ok && o.interval >= 0 && o.interval <= maxInterval;
        } else if (name == QLatin1String("--seed")) {
            o.seed = value.toULongLong(&ok);
        } else if (name == QLatin1String("--layout")) {
            // Each name replaces the whole set of layouts. Only all sets more than one bit, 1 + 2
            // + 4 = 7, which lets the checks below compare with a single layout instead of testing
            // bits.
            if (value == QLatin1String("plain"))
                o.layouts = Plain;
            else if (value == QLatin1String("pair"))
                o.layouts = Pair;
            else if (value == QLatin1String("2ddata"))
                o.layouts = Processed;
            else if (value == QLatin1String("all"))
                o.layouts = Plain | Pair | Processed;
            else if (value == QLatin1String("tiff"))
                o.layouts = Tiff;
            else if (value == QLatin1String("tiffstack"))
                o.layouts = TiffStack;
            else if (value == QLatin1String("hdf5"))
                o.layouts = Hdf5;
            else
                ok = false;
        } else {
            error = QStringLiteral("unknown option %1").arg(name);
            return Bad;
        }
        if (!ok) {
            error = QStringLiteral("bad value for %1: %2").arg(name, value);
            return Bad;
        }
    }
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("no OUTDIR given")
                                     : QStringLiteral("more than one OUTDIR given");
        return Bad;
    }
    // Without --layout the set is still Plain here, so --frames needs its layout spelled out even
    // together with --acquire, whose own default is applied only later.
    if (o.frames > 0 && o.layouts != Hdf5 && o.layouts != TiffStack) {
        error = QStringLiteral("--frames needs --layout hdf5 or --layout tiffstack");
        return Bad;
    }
    // The default Plain looks the same as a --layout plain that was asked for, so the arguments
    // are searched for the option in both its spellings. With --acquire the first becomes Tiff and
    // the second is an error.
    bool layoutGiven = arguments.contains(QLatin1String("--layout"));
    for (const QString& a : arguments)
        layoutGiven = layoutGiven || a.startsWith(QLatin1String("--layout="));
    if (!o.acquire.isEmpty() && !layoutGiven)
        o.layouts = Tiff;
    if (!o.acquire.isEmpty() && o.layouts != Tiff && o.layouts != Hdf5) {
        error = QStringLiteral("--acquire needs --layout tiff or --layout hdf5");
        return Bad;
    }
    // Must follow the default set above: --acquire DIR --partial OUTDIR names no layout and passes
    // only because layouts is Tiff by now.
    if (o.partial && (o.acquire.isEmpty() || o.layouts != Tiff)) {
        error = QStringLiteral("--partial needs --acquire with TIFF frames");
        return Bad;
    }
    o.outDir = positional.first();
    options = o;
    return Run;
}
