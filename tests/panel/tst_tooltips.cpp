/*
 * Builds real FourPs panels and reads the tooltips of their controls. One test lists the tips of a
 * panel made without translators, then installs two catalogues, builds a second panel and compares
 * the tips position by position. The other looks up single controls by object name and searches
 * their untranslated tips for given terms.
 */
#include <QtTest>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QTranslator>

#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "cBar.h"

namespace {

// Every control of the panel and of its graph and map windows, in a fixed order.
QList<QWidget*> controlsOf(const FourPs& panel)
{
    QList<QWidget*> controls;
    for (const QWidget* root :
         {static_cast<const QWidget*>(&panel), static_cast<const QWidget*>(panel.displayWindow()),
          static_cast<const QWidget*>(panel.resultMapWindow()),
          static_cast<const QWidget*>(panel.dataMapWindow())}) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // The casts also accept subclasses, so check boxes, radio buttons and push buttons all
            // come in through QAbstractButton.
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                || qobject_cast<QComboBox*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<cBar*>(w))
                controls << w;
        }
    }
    return controls;
}

QString path(const QWidget* w)
{
    QStringList names;
    // Walks up to the top-level widget, prepending each name, so the outermost comes first; a
    // widget without a name leaves an empty part between slashes.
    for (const QWidget* up = w; up; up = up->parentWidget())
        names.prepend(up->objectName());
    return names.join(QLatin1Char('/'));
}

bool hasJapanese(const QString& text)
{
    // One character from U+3040, where hiragana begins, upwards is enough. Kanji lie above it too,
    // but a tip whose only such sign is the full stop U+3002 does not count, nor does an empty
    // one.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3040; });
}

}  // namespace

class TestToolTips : public QObject
{
    Q_OBJECT
private slots:
    void everyControlExplainedInBothLanguages();
    void termsExplained_data();
    void termsExplained();
};

// A control added without a tip, or a tip missing from the catalogue, shows
// up here: the Japanese panel must explain every control in Japanese.
void TestToolTips::everyControlExplainedInBothLanguages()
{
    QStringList english;
    {
        FourPs panel;
        const QList<QWidget*> controls = controlsOf(panel);
        // Keeps the loop below from passing on an empty or badly shortened list.
        QVERIFY(controls.size() > 150);
        for (const QWidget* w : controls) {
            QVERIFY2(!w->toolTip().isEmpty(), qPrintable(path(w)));
            english << w->toolTip();
        }
    }
    QTranslator original, own;
    QVERIFY(original.load(QStringLiteral(":/ostrel_ja_JP.qm")));
    QVERIFY(own.load(QStringLiteral(":/ostra_session_ja_JP.qm")));
    // Qt asks the translator installed last first, so a text found in both catalogues comes from
    // own. Both go in before the second panel is built, so that its texts are looked up in them
    // during construction.
    QCoreApplication::installTranslator(&original);
    QCoreApplication::installTranslator(&own);
    {
        FourPs panel;
        const QList<QWidget*> controls = controlsOf(panel);
        // english[k] is paired with controls[k] by position alone, so both panels must list the
        // same number of controls.
        QCOMPARE(controls.size(), english.size());
        for (int k = 0; k < controls.size(); ++k) {
            const QString tip = controls[k]->toolTip();
            // A text found in no catalogue falls back to its source, which equals english[k].
            QVERIFY2(tip != english[k] && hasJapanese(tip),
                     qPrintable(path(controls[k]) + QStringLiteral(": ") + tip));
        }
    }
    // The terms in termsExplained are English, so its panels must be built without these
    // catalogues.
    QCoreApplication::removeTranslator(&own);
    QCoreApplication::removeTranslator(&original);
}

void TestToolTips::termsExplained_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("TypeNonEquiv") << "TypeNonEquiv"
                                  << QStringList{"Non-isosbestic-point method", "background"};
    QTest::newRow("radioButton") << "radioButton" << QStringList{"3ps", "Exact 4 points", "4ps2", "V point"};
    QTest::newRow("TypeTMKisLS") << "TypeTMKisLS" << QStringList{"4ps2", "t/ts"};
    QTest::newRow("CalcRes") << "CalcRes" << QStringList{"t/ts", "3ps", "4ps2"};
    QTest::newRow("VPointCB") << "VPointCB" << QStringList{"V point", "four-points"};
    QTest::newRow("LCFCB") << "LCFCB" << QStringList{"LCF F.P.", "energy range"};
    QTest::newRow("PreEEndDE") << "PreEEndDE" << QStringList{"Victoreen", "lambda"};
    QTest::newRow("MapDMut1") << "MapDMut1" << QStringList{"dMut 1", "edge jump"};
    QTest::newRow("RecMut0") << "RecMut0" << QStringList{"mu0", "constant"};
    QTest::newRow("MapC1") << "MapC1" << QStringList{"C1", "Linear", "Vic."};
    QTest::newRow("HgdMut2") << "HgdMut2" << QStringList{"dMut 2", "Histgram of dMut"};
    QTest::newRow("MapC2") << "MapC2" << QStringList{"C2", "lambda^4"};
    QTest::newRow("PopDockB") << "PopDockB" << QStringList{"P/D", "window of its own"};
}

void TestToolTips::termsExplained()
{
    QFETCH(QString, control);
    QFETCH(QStringList, terms);
    FourPs panel;
    QWidget* w = panel.findChild<QWidget*>(control);
    // Controls of the graph window may not be found under the panel itself, so that window is
    // searched second.
    if (!w)
        w = panel.displayWindow()->findChild<QWidget*>(control);
    QVERIFY(w);
    for (const QString& term : qAsConst(terms))
        QVERIFY2(w->toolTip().contains(term, Qt::CaseInsensitive),
                 qPrintable(term + QStringLiteral(" in ") + w->toolTip()));
}

QTEST_MAIN(TestToolTips)
#include "tst_tooltips.moc"
