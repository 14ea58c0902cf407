#pragma once

#include <QString>

#include <functional>

class QMenu;
class QWidget;

// Pictures of a window or one of its frames as the screen shows them: PNG
// (pixels), SVG and PDF (the same drawing as lines and text).
namespace WidgetExport {

// The kind follows the file name's suffix: .png, .svg or .pdf.
bool save(QWidget* widget, const QString& path, QString& error);

// The file dialog's filters for the three kinds.
QString filters();

// Asks for a file to write; the chosen filter's suffix is added to a name
// without one. Empty when the user cancels.
QString askFileName(QWidget* dialogParent, const QString& title, const QString& filters);

// Why a file may not be written (it is an input of the session shown), or
// empty.
using Refusal = std::function<QString(const QString& path)>;

// Every export of top or a widget inside it asks refusal first, the frames'
// own "Export..." too, which know nothing of the session; until top goes.
void setRefusal(QWidget* top, const Refusal& refusal);
// The refusal of widget or of the nearest widget around it that has one;
// empty when none has.
Refusal refusalFor(const QWidget* widget);

// Asks for a file name, writes the picture and says so when it cannot;
// without a refusal of its own, refusalFor(widget) holds.
void askAndSave(QWidget* widget, QWidget* dialogParent, const Refusal& refusal = {});

// An action that asks for a file and exports widget: "Export..." unless
// title gives the menu text.
void addAction(QMenu* menu, QWidget* widget, const QString& title = QString(), const Refusal& refusal = {});

}  // namespace WidgetExport
