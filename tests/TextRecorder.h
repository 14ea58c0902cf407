#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <QWidget>

// A text a paint drew: the text, its font's size in pixels and where its
// base line starts on the device.
struct DrawnText
{
    QString text;
    double pixelSize;
    QPointF at;
};

// A paint device that keeps the texts drawn on it and nothing else, so that
// a test reads what a picture says without looking at its pixels.
class TextRecorder : public QPaintDevice
{
public:
    class Engine : public QPaintEngine
    {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override
        {
            if (s.state() & QPaintEngine::DirtyTransform)
                transform = s.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QFont f = item.font();
            const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * dpi / 72.0;
            texts.append({item.text(), px, transform.map(p)});
        }
        Type type() const override { return QPaintEngine::User; }
        double dpi = 96;
        QTransform transform;
        QVector<DrawnText> texts;
    };

    TextRecorder(const QSize& deviceSize, int deviceDpi)
        : size(deviceSize)
        , dpi(deviceDpi)
    {
        engine.dpi = deviceDpi;
    }
    QPaintEngine* paintEngine() const override { return &engine; }
    QVector<DrawnText> texts() const { return engine.texts; }

    // The texts a widget draws when it paints itself, in order, at the
    // widget's own resolution so that it lays them out as on screen.
    static QVector<DrawnText> of(QWidget* widget)
    {
        TextRecorder recorder(widget->size(), widget->logicalDpiY());
        widget->render(&recorder);
        return recorder.texts();
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            return size.width() * 254 / (10 * dpi);
        case PdmHeightMM:
            return size.height() * 254 / (10 * dpi);
        default:
            return 0;
        }
    }

private:
    mutable Engine engine;
    QSize size;
    int dpi;
};
