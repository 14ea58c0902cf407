#include "CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    // arguments[0] is the program itself.
    for (int k = 1; k < arguments.size(); ++k) {
        const QString& a = arguments.at(k);
        if (a == QLatin1String("-j"))
            line.japanese = true;
        else if (a == QLatin1String("-e"))
            line.japanese = false;
        else if (line.session.isEmpty() && a.endsWith(QLatin1String(".ostra"), Qt::CaseInsensitive))
            line.session = a;
    }
    return line;
}
