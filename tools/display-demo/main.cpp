// Shows the graph window and a map frame with test pictures, for checking the
// plotting framework by hand. "--pop" pops the "Muts" graph out at start;
// "--stretch" shows the colour indices 300 to 400 over the whole bar.
#include "DemoDrawer.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "cBar.h"
#include "MarkLine.h"
#include "MarkLines.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    Displays displays;
    displays.setWindowTitle(QStringLiteral("ostra display demo"));

    MarkLines markers;
    QLineEdit edge(QStringLiteral("4"));
    QLineEdit pre(QStringLiteral("-2"));
    auto* edgeLine = new MarkLine(&edge, MarkLine::Vertical, &markers);
    auto* preLine = new MarkLine(&pre, MarkLine::Vertical, &markers);
    preLine->relative = true;
    preLine->refIndex = 0;
    markers.lines << edgeLine << preLine;
    edgeLine->index = 0;
    preLine->index = 1;
    displays.disp(Displays::Muts)->area()->markLines = &markers;

    DispMBase map;
    map.setWindowTitle(QStringLiteral("ostra display demo map"));
    map.titleLabel()->setText(QStringLiteral("Rings"));

    DemoDrawer drawer(&displays, &map, &markers);

    displays.move(0, 0);
    displays.show();
    map.move(860, 0);
    map.show();
    if (app.arguments().contains(QStringLiteral("--pop")))
        displays.disp(Displays::Muts)->popDock();
    if (app.arguments().contains(QStringLiteral("--stretch"))) {
        map.colorBar()->indexAtBottom = 300;
        map.colorBar()->indexAtTop = 400;
    }
    return app.exec();
}
