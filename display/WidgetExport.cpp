/*
 * Renders a widget into bytes in memory and hands them to AtomicFile::save() once the rendering
 * has succeeded, so a failed rendering leaves the target file alone. save() picks the renderer by
 * suffix; askAndSave() puts the file dialog, the refusal check and the warning box around it, and
 * addAction() ties that to a menu entry. Refusals sit in one table keyed by widget address, which
 * setRefusal() fills and refusalFor() searches from a widget outwards.
 */
#include "WidgetExport.h"

#include "AtomicFile.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QWidget>

namespace {

// A window never shown has not been laid out: lay it out, from the window
// down, so that the picture shows what showing it would.
void settle(QWidget* w)
{
    QWidget* top = w->window();
    // Style and fonts come first, because the size hints the layouts work from depend on them.
    top->ensurePolished();
    if (top->layout())
        top->layout()->activate();
    for (QWidget* child : top->findChildren<QWidget*>())
        if (child->layout())
            child->layout()->activate();
}

QByteArray png(QWidget* w, bool& ok)
{
    // One image pixel for each unit of the widget's size, whatever the screen's scaling. An empty
    // size would give a null image; save() rules that out beforehand.
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ok = image.save(&buffer, "png");
    return bytes;
}

QByteArray svg(QWidget* w, bool& ok)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(w->size());
    generator.setViewBox(QRect(QPoint(0, 0), w->size()));
    generator.setTitle(w->windowTitle());
    QPainter p;
    ok = p.begin(&generator);
    if (ok) {
        w->render(&p);
        // Ending the painter completes the document, so it has to happen before bytes is returned.
        ok = p.end();
    }
    return bytes;
}

QByteArray pdf(QWidget* w, bool& ok)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // One page the size of the widget at the screen's 96 pixels an inch.
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        // A point is 1/72 inch: a widget 960 wide gives a page of 720 points, or 10 inches, which
        // is 960 dots again at 96 an inch. Portrait takes the size as given even for a wide
        // widget; Landscape would swap its sides.
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(w->width() * 72.0 / 96, w->height() * 72.0 / 96), QPageSize::Point),
                        QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(w->windowTitle());
        QPainter p;
        ok = p.begin(&writer);
        if (ok) {
            w->render(&p);
            ok = p.end();
        }
    }
    return bytes;
}

}  // namespace

namespace WidgetExport {

// On false, error holds a message for the user; on true it is left as it was.
bool save(QWidget* widget, const QString& path, QString& error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (widget)
        settle(widget);
    if (!widget || widget->width() <= 0 || widget->height() <= 0) {
        error = QCoreApplication::translate("WidgetExport", "There is nothing to export.");
        return false;
    }
    // This test must precede the choice below, whose last branch takes whatever is neither png nor
    // svg for pdf.
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf")) {
        error = QCoreApplication::translate("WidgetExport", "%1: the name must end in .png, .svg or .pdf")
                    .arg(path);
        return false;
    }
    bool ok = false;
    const QByteArray bytes = suffix == QLatin1String("png")   ? png(widget, ok)
                             : suffix == QLatin1String("svg") ? svg(widget, ok)
                                                              : pdf(widget, ok);
    QString reason;
    if (ok && !AtomicFile::save(path, bytes, reason)) {
        error = QCoreApplication::translate("WidgetExport", "%1 cannot be written: %2").arg(path, reason);
        return false;
    }
    if (!ok)
        error = QCoreApplication::translate("WidgetExport", "%1 cannot be written").arg(path);
    return ok;
}

QString filters()
{
    // askFileName() cuts the suffix out of the chosen entry, so a translation must keep each
    // "(*.ext)" part, with a single pattern in it.
    return QCoreApplication::translate("WidgetExport",
                                       "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
}

QString askFileName(QWidget* dialogParent, const QString& title, const QString& filters)
{
    QString chosen;
    QString path = QFileDialog::getSaveFileName(dialogParent, title, QString(), filters, &chosen);
    // The dialog adds no suffix of its own: take the chosen filter's.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        // For "SVG drawing (*.svg)" star is 13 and end 18, so the four characters from 14 on,
        // ".svg", are appended.
        const int star = chosen.indexOf(QLatin1String("*."));
        const int end = chosen.indexOf(QLatin1Char(')'), star);
        if (star >= 0 && end > star)
            path += chosen.mid(star + 1, end - star - 1);
    }
    return path;
}

namespace {

// GUI thread only, as the widgets are.
QHash<const QWidget*, Refusal>& refusals()
{
    static QHash<const QWidget*, Refusal> r;
    return r;
}

}  // namespace

void setRefusal(QWidget* top, const Refusal& refusal)
{
    // The clean-up is connected once per widget; a later call just replaces the refusal. Without
    // it, a new widget at the same address would inherit the old entry.
    if (!refusals().contains(top))
        QObject::connect(top, &QObject::destroyed, [top] { refusals().remove(top); });
    refusals().insert(top, refusal);
}

Refusal refusalFor(const QWidget* widget)
{
    // parentWidget() also leads out of a window to its parent, so a dialog finds the refusal of
    // the window it belongs to.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const auto it = refusals().constFind(w);
        // An entry ends the search even if the refusal stored in it is empty.
        if (it != refusals().constEnd())
            return it.value();
    }
    return {};
}

void askAndSave(QWidget* widget, QWidget* dialogParent, const Refusal& own)
{
    const QString path =
        askFileName(dialogParent, QCoreApplication::translate("WidgetExport", "Export"), filters());
    if (path.isEmpty())
        return;
    // A refusal passed in replaces the registered one; the two are not combined.
    const Refusal refusal = own ? own : refusalFor(widget);
    QString error = refusal ? refusal(path) : QString();
    // A refusal's text skips save(), so nothing is written, and both kinds of failure end in the
    // same box.
    if (!error.isEmpty() || !save(widget, path, error))
        QMessageBox::warning(dialogParent, QCoreApplication::translate("WidgetExport", "Export"), error);
}

void addAction(QMenu* menu, QWidget* widget, const QString& title, const Refusal& refusal)
{
    const QString text = title.isEmpty() ? QCoreApplication::translate("WidgetExport", "Export...") : title;
    QAction* a = menu->addAction(text);
    a->setObjectName(QStringLiteral("exportAction"));
    // With widget as the context object the connection ends when widget is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(a, &QAction::triggered, widget,
                     [widget, refusal] { askAndSave(widget, widget->window(), refusal); });
}

}  // namespace WidgetExport
