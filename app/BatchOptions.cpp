#include "BatchOptions.h"

QString BatchOptions::usage()
{
    return QStringLiteral(
        "usage: ostra-batch [--write FILE] [--fields] [--timing] [--threads N] SESSION.ostra\n"
        "Loads the session into the analysis panel without a window, runs the full\n"
        "recalculation and prints the lines it adds to the message log.\n"
        "  --write FILE  write the result map (and its two histogram files) to FILE;\n"
        "                without it the session's own result file is written, if it names one\n"
        "  --fields      print the result and key fields as NAME<TAB>TEXT lines\n"
        "  --timing      print the seconds spent loading, in each step and in writing, to stderr\n"
        "  --threads N   use N threads (N >= 1) in every parallel step instead of one per\n"
        "                available core; the results do not depend on it\n"
        "  -h, --help    print this text and exit\n"
        "  --version     print the version and exit\n"
        "Exit status: 0 done; 1 the map calculation refused or the write failed;\n"
        "2 bad command line or a session that cannot be loaded.\n");
}

QString BatchOptions::version()
{
    return QStringLiteral("ostra-batch " OSTRA_VERSION "\n");
}

BatchOptions::Parsed BatchOptions::parse(const QStringList& arguments, BatchOptions& options,
                                         QString& error)
{
    BatchOptions o;
    QStringList positional;
    bool optionsEnd = false;
    for (int k = 0; k < arguments.size(); ++k) {
        const QString& a = arguments[k];
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            positional << a;
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            return Help;
        } else if (a == QLatin1String("--version")) {
            return Version;
        } else if (a == QLatin1String("--fields")) {
            o.fields = true;
        } else if (a == QLatin1String("--timing")) {
            o.timing = true;
        } else if (a == QLatin1String("--write") || a.startsWith(QLatin1String("--write="))) {
            QString value;
            if (a.size() > 7) {
                value = a.mid(8);
            } else if (k + 1 < arguments.size()) {
                value = arguments[++k];
            } else {
                error = QStringLiteral("--write needs a file name");
                return Bad;
            }
            if (value.isEmpty()) {
                error = QStringLiteral("--write needs a file name");
                return Bad;
            }
            o.write = value;
        } else if (a == QLatin1String("--threads") || a.startsWith(QLatin1String("--threads="))) {
            QString value;
            if (a.size() > 9)
                value = a.mid(10);
            else if (k + 1 < arguments.size())
                value = arguments[++k];
            bool number = false;
            const int n = value.toInt(&number);
            if (!number || n < 1) {
                error = QStringLiteral("--threads needs a whole number of at least 1");
                return Bad;
            }
            o.threads = n;
        } else {
            error = QStringLiteral("unknown option %1").arg(a);
            return Bad;
        }
    }
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("no session file given")
                                     : QStringLiteral("more than one session file given");
        return Bad;
    }
    o.session = positional.first();
    options = o;
    return Run;
}
