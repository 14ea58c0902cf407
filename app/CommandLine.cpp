/*
 * Turns the program's arguments into a CommandLine value and supplies the usage and version texts.
 * parse goes once from left to right and prints nothing itself; arguments it does not recognise
 * are skipped without an error.
 */
#include "CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    // arguments[0] is the program itself.
    for (int k = 1; k < arguments.size(); ++k) {
        const QString& a = arguments.at(k);
        // Repeated options follow different rules. The first of help and version wins, as action
        // changes only while it is still Run; the first session file wins too, but the last
        // --follow does. The two-word form also consumes the next argument, whatever it looks
        // like, and a --follow at the very end is ignored. mid(9) drops the nine characters of
        // --follow=.
        if (a == QLatin1String("-j"))
            line.japanese = true;
        else if (a == QLatin1String("-e"))
            line.japanese = false;
        else if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            line.action = line.action == Run ? Help : line.action;
        else if (a == QLatin1String("--version"))
            line.action = line.action == Run ? Version : line.action;
        else if (a == QLatin1String("--follow") && k + 1 < arguments.size())
            line.follow = arguments.at(++k);
        else if (a.startsWith(QLatin1String("--follow=")))
            line.follow = a.mid(9);
        else if (line.session.isEmpty() && a.endsWith(QLatin1String(".ostra"), Qt::CaseInsensitive))
            line.session = a;
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral("usage: ostra [-e | -j] [SESSION.ostra] [--follow DIR|FILE.h5]\n"
                          "Valence, fraction and thickness maps from XAFS images at a few energies\n"
                          "and the spectra of up to four references.\n"
                          "  -e             English interface\n"
                          "  -j             Japanese interface (the default); the last of -e and -j wins\n"
                          "  SESSION.ostra  open this session at start\n"
                          "  --follow DIR|FILE.h5\n"
                          "                 follow the scan being written there, as File > Follow\n"
                          "                 Acquisition... does, with the settling time 0.5 s\n"
                          "  -h, --help     print this text and exit\n"
                          "  --version      print the version and exit\n"
                          "Every other argument is ignored.\n");
}

QString CommandLine::version()
{
    // The neighbouring literals are joined when compiling, so OSTRA_VERSION must be defined as a
    // quoted string.
    return QStringLiteral("ostra " OSTRA_VERSION "\n");
}
