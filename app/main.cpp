#include <QApplication>

#include <cstdio>

#include "Body.h"
#include "CommandLine.h"
#include "Translations.h"

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int k = 0; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    return arguments;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Answered before the application exists, so that they also work where
    // there is no display to connect to.
    const CommandLine early = CommandLine::parse(argumentsOf(argc, argv));
    if (early.action != CommandLine::Run) {
        std::fputs(
            qPrintable(early.action == CommandLine::Help ? CommandLine::usage() : CommandLine::version()),
            stdout);
        return 0;
    }

    QApplication app(argc, argv);
    const CommandLine line = CommandLine::parse(app.arguments());

    // Installed before any widget exists, so that every form's translation
    // step already sees them.
    const Translations translations(line.japanese);

    int code = 0;
    {
        Body body;
        body.show();
        QString message;
        // A session set up for a scan names frames still to come.
        const bool following = !line.follow.isEmpty();
        bool opened = true;
        if (!line.session.isEmpty() && !(opened = body.openSession(line.session, &message, following)))
            std::fprintf(stderr, "ostra: %s\n", message.toLocal8Bit().constData());
        // Following into a panel that is not the session asked for would
        // fill rows the user did not set up.
        if (following && opened && !body.startFollowing(line.follow, &message))
            std::fprintf(stderr, "ostra: %s\n", message.toLocal8Bit().constData());
        code = app.exec();
    }
    return code;
}
