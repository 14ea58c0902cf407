#include "PanelUndo.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include "FourPs.h"
#include "PanelSession.h"

namespace {

// The places (JSON paths) where two sessions differ.
void differences(const QJsonValue& a, const QJsonValue& b, const QString& at, QStringList& out)
{
    if (a.isObject() && b.isObject()) {
        const QJsonObject oa = a.toObject(), ob = b.toObject();
        QStringList keys = oa.keys() + ob.keys();
        keys.removeDuplicates();
        for (const QString& key : qAsConst(keys))
            differences(oa.value(key), ob.value(key), at + QLatin1Char('/') + key, out);
    } else if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size()) {
        const QJsonArray aa = a.toArray(), ab = b.toArray();
        for (int k = 0; k < aa.size(); ++k)
            differences(aa.at(k), ab.at(k), at + QLatin1Char('/') + QString::number(k), out);
    } else if (a != b) {
        out << at;
    }
}

// The one text field a change typed into, or empty when it changed more (or
// no text). The histogram ranges that a recalculation writes while "Auto" is
// on follow the change and do not count.
QString typedField(const QByteArray& before, const QByteArray& after)
{
    const QJsonObject a = QJsonDocument::fromJson(before).object(),
                      b = QJsonDocument::fromJson(after).object();
    QStringList places;
    differences(a, b, QString(), places);
    QStringList own;
    for (const QString& place : qAsConst(places)) {
        if (!place.startsWith(QLatin1String("/fields/Hg")))
            own << place;
    }
    if (own.isEmpty())
        own = places;
    if (own.size() != 1)
        return QString();
    // Only a field that holds text on both sides is one a user types into.
    QJsonValue va = a, vb = b;
    for (const QString& part : own.first().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        bool index = false;
        const int k = part.toInt(&index);
        va = index && va.isArray() ? va.toArray().at(k) : va.toObject().value(part);
        vb = index && vb.isArray() ? vb.toArray().at(k) : vb.toObject().value(part);
    }
    return va.isString() && vb.isString() ? own.first() : QString();
}

}  // namespace

class PanelUndo::Step : public QUndoCommand
{
public:
    Step(PanelUndo& undoOwner, const SessionFile& from, const QByteArray& fromJson, const SessionFile& to,
         const QByteArray& toJson, qint64 at)
        : owner(undoOwner)
        , before(from)
        , after(to)
        , beforeJson(fromJson)
        , afterJson(toJson)
        , field(typedField(fromJson, toJson))
        , madeAt(at)
    {
    }

    int id() const override { return field.isEmpty() ? -1 : 1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const Step*>(other);
        if (next->field != field || next->madeAt - madeAt > owner.mergeWindow)
            return false;
        after = next->after;
        afterJson = next->afterJson;
        madeAt = next->madeAt;
        // Typed back to what it was: no step at all.
        setObsolete(afterJson == beforeJson);
        return true;
    }

    void undo() override { owner.restore(before); }

    void redo() override
    {
        // Pushed after the change was made: the panel holds it already.
        if (fresh) {
            fresh = false;
            return;
        }
        owner.restore(after);
    }

private:
    PanelUndo& owner;
    SessionFile before, after;
    QByteArray beforeJson, afterJson;
    QString field;
    qint64 madeAt;
    bool fresh = true;
};

PanelUndo::PanelUndo(FourPs& undonePanel)
    : QObject(&undonePanel)
    , panel(undonePanel)
    , history(new QUndoStack(this))
{
    setObjectName(QStringLiteral("panelUndo"));
    history->setUndoLimit(200);
    clock.start();
    // Inputs that start no recalculation of their own (graph options, the
    // output name, the mask's settings) are caught here; the rest also
    // through the recalculation.
    for (QAbstractButton* b : panel.findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::toggled, this, &PanelUndo::inputsMayHaveChanged);
    for (QLineEdit* e : panel.findChildren<QLineEdit*>())
        connect(e, &QLineEdit::editingFinished, this, &PanelUndo::inputsMayHaveChanged);
    for (QComboBox* c : panel.findChildren<QComboBox*>())
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &PanelUndo::inputsMayHaveChanged);
    reset();
}

SessionFile PanelUndo::inputsOf(const FourPs& panel)
{
    SessionFile s = PanelSession::capture(panel);
    // Which windows are open is no input to take back.
    s.windows.clear();
    return s;
}

void PanelUndo::inputsMayHaveChanged()
{
    if (restoring || pending)
        return;
    pending = true;
    QTimer::singleShot(0, this, [this] {
        if (pending)
            record();
    });
}

void PanelUndo::record()
{
    pending = false;
    // Halfway through a change made of many (a progress dialog keeps the
    // event loop turning): its end recalculates and asks again.
    if (restoring || panel.recalcHolds > 0)
        return;
    const SessionFile now = inputsOf(panel);
    const QByteArray json = now.toJson(QString());
    if (json == currentJson)
        return;
    auto* step = new Step(*this, current, currentJson, now, json, clock.elapsed());
    current = now;
    currentJson = json;
    history->push(step);
}

void PanelUndo::reset()
{
    pending = false;
    history->clear();
    current = inputsOf(panel);
    currentJson = current.toJson(QString());
}

void PanelUndo::undo()
{
    // Not while a change is being made (a long read keeps the window
    // answering): it would restore into half-set inputs.
    if (restoring || panel.recalcHolds > 0)
        return;
    record();
    history->undo();
}

void PanelUndo::redo()
{
    if (restoring || panel.recalcHolds > 0)
        return;
    record();
    history->redo();
}

void PanelUndo::restore(const SessionFile& inputs)
{
    restoring = true;
    PanelSession::restore(panel, inputs);
    panel.calcBoth();
    restoring = false;
    pending = false;
    current = inputsOf(panel);
    currentJson = current.toJson(QString());
}
