#include <QApplication>
#include <QTranslator>

#include "Body.h"
#include "CommandLine.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const CommandLine line = CommandLine::parse(app.arguments());

    // Installed before any widget exists, so that every form's translation
    // step already sees it. A catalogue that fails to load leaves English.
    QTranslator translator;
    if (line.japanese) {
        translator.load(QStringLiteral(":ostrel_ja_JP"), QCoreApplication::applicationDirPath());
        app.installTranslator(&translator);
    }

    int code = 0;
    {
        Body body;
        body.show();
        code = app.exec();
    }
    return code;
}
