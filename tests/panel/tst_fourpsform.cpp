/*
 * Builds a new FourPs panel for each test row, compares it with tables of expected properties,
 * then works its controls and checks what follows. In the table tests that look up a control, the
 * row name or a column holds its object name, which a helper resolves to the single match outside
 * nested forms. No panel is shared, so no row depends on what another one clicked. Only the tab
 * order test shows the panel, since real visibility, geometry and focus need that; the others ask
 * for visibility relative to the panel.
 */
#include <QtTest>
#include <QScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTranslator>

#include "AFileSelect.h"
#include "FourPs.h"

namespace {

// Check boxes, radio buttons and push buttons all pass through the QAbstractButton branch. A
// widget of another kind, such as a frame or a combo box, gives an empty string, which matches the
// default text of the rows in controls_data.
QString textOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    return QString();
}

// The form's own widgets, looked up by name without entering the file
// selectors (and, later, the rows), whose forms reuse names like "label_4".
template <typename T>
T* child(const QWidget& panel, const QString& name)
{
    // Null stands for both failures, no match and more than one, so callers need a single check. T
    // only has to offer parentWidget(), which is why layouts can be looked up here as well as
    // widgets.
    T* found = nullptr;
    const QList<T*> all = panel.findChildren<T*>(name);
    for (T* w : all) {
        bool insideForm = true;
        // The walk starts at the parent, so a file selector of the form is itself found while the
        // widgets inside it are not. Class names are compared exactly: an AFileSelect on the way
        // up rules the widget out, whatever it derives from. A new plain container class in the
        // form has to be added to this list, or everything inside it stops being found.
        for (QWidget* up = w->parentWidget(); up && up != &panel; up = up->parentWidget()) {
            const QByteArray cls = up->metaObject()->className();
            if (cls != "QFrame" && cls != "QWidget" && cls != "QScrollArea" && cls != "QSplitter")
                insideForm = false;
        }
        if (!insideForm)
            continue;
        if (found)
            return nullptr;  // a name used twice in the form is a fault too
        found = w;
    }
    return found;
}

}  // namespace

class TestFourPsForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void panelFrame();
    void controls_data();
    void controls();
    void lineEdits_data();
    void lineEdits();
    void messageLog();
    void groupFrames_data();
    void groupFrames();
    void runTimePlaces();

    void pairsExclude_data();
    void pairsExclude();
    void multiPointsAndNonEquivByClick();
    void mapKindGroup_data();
    void mapKindGroup();
    void normGroup_data();
    void normGroup();
    void autoButtonsToggleAlone();
    void moreCondsShowsConditions();
    void fileSelectorModes();

    void formInJapanese_data();
    void formInJapanese();

    void tabFollowsTheLayout();
};

// The signal spy in mapKindGroup records a QAbstractButton* argument, and for that the pointer
// type has to be known to the meta-type system.
void TestFourPsForm::initTestCase()
{
    qRegisterMetaType<QAbstractButton*>();
}

void TestFourPsForm::panelFrame()
{
    FourPs panel;
    QCOMPARE(panel.objectName(), QStringLiteral("FourPs"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Frame"));
    QCOMPARE(panel.frameShape(), QFrame::StyledPanel);
    QCOMPARE(panel.frameShadow(), QFrame::Raised);
    // The panel has not been shown, so no window system has had a say in this size; it is the one
    // the constructor left.
    QCOMPARE(panel.size(), QSize(1016, 673));
}

void TestFourPsForm::controls_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");

    // Rows are named after the object; the parent is the direct parent widget.
    auto row = [](const char* name, const char* cls, const char* parent, const char* text = "",
                  bool checked = false, bool enabled = true, bool visible = true) {
        QTest::newRow(name) << QString::fromLatin1(cls) << QString::fromLatin1(parent)
                            << QString::fromLatin1(text) << checked << enabled << visible;
    };
    // Names for the three flags, which are passed by position in the order checked, enabled,
    // visible. To reach a later flag the earlier ones must be written out, as the CConds row does
    // with an empty text, off and enabled before hidden. The compiler cannot tell the names apart,
    // since off, hidden and disabled are all plain false.
    const bool on = true, off = false, hidden = false, disabled = false, enabled = true;

    // The panel scrolls above the log, which a splitter keeps in sight.
    row("panelSplitter", "QSplitter", "FourPs");
    row("panelScroll", "QScrollArea", "panelSplitter");
    // The two start-up recalculations have already logged their refusals.
    row("Message", "QTextEdit", "panelSplitter", "*");

    // Spectra
    row("TargetFile", "AXafsFileSelect", "widget_9");
    row("TargetDMut", "QLineEdit", "frame_5");
    row("DispFSelect", "AFileSelect", "widget_7");
    row("SelectedFs", "QComboBox", "widget_7");
    row("RemoveAFile", "QPushButton", "widget_7", "Remove");
    row("NNone", "QRadioButton", "frame_3", "No normalize", off);
    row("NBySubPre", "QRadioButton", "frame_3", "Sub pre Vic.", off);
    row("NByEJ", "QRadioButton", "frame_3", "Normalized by edge jump", off);
    // Texts are compared letter for letter, so the trailing blank belongs to the expected value.
    row("NBy2Vics", "QRadioButton", "frame_3", "Normalized by 2 Vics ", on);
    row("FullRangeCB", "QCheckBox", "frame_3", "Full Range", off);

    // Processing
    row("MapWGrid", "QCheckBox", "frame_6", "with Grid", off);
    row("ShowDMap", "QPushButton", "frame_6", "Show Data Map");
    row("ShowMap", "QPushButton", "frame_6", "Show Res. Map");
    row("ShowDAB", "QPushButton", "frame_6", "Show Graphs");
    row("CConds", "QFrame", "frame_6", "", off, enabled, hidden);

    row("EdgeE", "QLineEdit", "frame_2", "8350");
    row("PreEEndDE", "QLineEdit", "frame_2", "-50");
    row("PostEStartDE", "QLineEdit", "frame_2", "100");

    row("LCFB", "QPushButton", "widget_11", "LCF");
    row("LCFRes", "QLineEdit", "widget_11");

    row("CalcTargetB", "QPushButton", "widget_3", "Calc.");
    row("CalcRes", "QLineEdit", "widget_3");
    row("radioButton", "QRadioButton", "widget_3", "multi points", off);
    row("TypeNonEquiv", "QRadioButton", "widget_3", "Non Equiv. Meth.", on);
    row("DispCondsB", "QCheckBox", "widget_3", "More Conds", off);

    // Further conditions: hidden with CConds; the four-points options disabled
    row("SubPreEforRef", "QRadioButton", "frame_7", "Pre E. Line", on, enabled, hidden);
    row("SubPostEforRef", "QRadioButton", "frame_7", "Post E. Line", off, enabled, hidden);
    row("SubPreEforTarget", "QRadioButton", "frame_8", "Pre E. Line", on, enabled, hidden);
    row("SubPostEforTarget", "QRadioButton", "frame_8", "Post E. Line", off, enabled, hidden);
    // Hidden and disabled are separate states here: the "More Conds" box can bring this frame into
    // view, but the frame stays disabled, as moreCondsShowsConditions checks.
    row("CConds3", "QFrame", "CConds", "", off, disabled, hidden);
    row("TypeTMKisExact", "QRadioButton", "frame_9", "Exact 4 points", off, disabled, hidden);
    row("TypeTMKisLS", "QRadioButton", "frame_9", "Least Square", on, disabled, hidden);
    row("NonEquivBGLinear", "QRadioButton", "frame_10", "Linear", on, enabled, hidden);
    row("NonEquivBGVic", "QRadioButton", "frame_10", "Vic.", off, enabled, hidden);

    // Map actions
    row("CalcMapB", "QPushButton", "widget_2", "Calc.");
    row("SaveFSelect", "AFileSelect", "widget_2");
    row("WriteB", "QPushButton", "widget_2", "Write");

    // Thirteen of the map kinds have a row here. The other seven names in mapKindGroup_data, from
    // MapResidual on, are checked only through their button group.
    row("MapValence", "QRadioButton", "frame_21", "Valence", on);
    row("MapAmount", "QRadioButton", "frame_21", "Amount", off);
    row("MapRatio1", "QRadioButton", "frame_21", "Ratio 1", off);
    row("MapRatio2", "QRadioButton", "frame_21", "Ratio2", off);
    row("MapRatio3", "QRadioButton", "frame_21", "Ratio 3", off);
    row("MapRatio4", "QRadioButton", "frame_21", "Ratio 4", off);
    row("MapDMut1", "QRadioButton", "frame_21", "dMut 1", off);
    row("MapDMut2", "QRadioButton", "frame_21", "dMut 2", off);
    row("MapDMut3", "QRadioButton", "frame_21", "dMut 3", off);
    row("MapDMut4", "QRadioButton", "frame_21", "dMut 4", off);
    row("MapMut0", "QRadioButton", "frame_21", "mu0", off);
    row("MapC1", "QRadioButton", "frame_21", "C1", off);
    row("MapC2", "QRadioButton", "frame_21", "C2", off);

    row("HgValence", "QCheckBox", "frame_14", "Valence", on);
    row("HgRatio1", "QCheckBox", "frame_14", "Ratio 1", off);
    row("HgRatio2", "QCheckBox", "frame_14", "Ratio 2", off);
    row("HgRatio3", "QCheckBox", "frame_14", "Ratio 3", off);
    row("HgRatio4", "QCheckBox", "frame_14", "Ratio 4", off);
    row("HgAmount", "QCheckBox", "frame_16", "Amouont", on);
    row("HgdMut1", "QCheckBox", "frame_16", "dMut 1", on);
    row("HgdMut2", "QCheckBox", "frame_16", "dMut 2", on);
    row("HgdMut3", "QCheckBox", "frame_16", "dMut 3", on);
    row("HgdMut4", "QCheckBox", "frame_16", "dMut 4", on);
    // These three are radio buttons, unlike the check boxes around them, so one of them at a time
    // is on.
    row("HgMut0", "QRadioButton", "frame_15", "mut0", on);
    row("HgC1", "QRadioButton", "frame_15", "C1", off);
    row("HgC2", "QRadioButton", "frame_15", "C2", off);

    row("RecRatio1", "QCheckBox", "frame_20", "Ratio 1", off);
    row("RecRatio2", "QCheckBox", "frame_20", "Ratio 2", off);
    row("RecRatio3", "QCheckBox", "frame_20", "Ratio 3", off);
    row("RecRatio4", "QCheckBox", "frame_20", "Ratio 4", off);
    row("RecDMut1", "QCheckBox", "frame_19", "dMut 1", off);
    row("RecDMut2", "QCheckBox", "frame_19", "dMut 2", off);
    row("RecDMut3", "QCheckBox", "frame_19", "dMut 3", off);
    row("RecDMut4", "QCheckBox", "frame_19", "dMut 4", off);
    row("RecMut0", "QCheckBox", "frame_18", "mut0", off);
    row("RecC1", "QCheckBox", "frame_18", "C1", off);
    row("RecC2", "QCheckBox", "frame_18", "C2", off);
    row("RecValence", "QCheckBox", "frame_17", "Valence", on);
    row("RecAmount", "QCheckBox", "frame_17", "Amount", on);

    // Both ranges are automatic, so the start-up recalculations have replaced
    // the typed defaults by the ranges of the default references (valences 0
    // and 1, no spectra).
    row("HgAFrom", "QLineEdit", "widget", "-0.5");
    // The expected limits lie half a unit outside the two valences: 0 - 0.5 = -0.5 and 1 + 0.5 =
    // 1.5.
    row("HgATo", "QLineEdit", "widget", "1.5");
    row("HgABoxes", "QLineEdit", "widget", "51");
    row("HgAAuto", "QRadioButton", "widget", "Auto", on);
    row("HgTFrom", "QLineEdit", "widget", "-0.5");
    row("HgTTo", "QLineEdit", "widget", "0.5");
    row("HgTBoxes", "QLineEdit", "widget", "51");
    row("HgTAuto", "QRadioButton", "widget", "Auto", on);
}

void TestFourPsForm::controls()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QString, text);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);

    FourPs panel;
    // The row's name doubles as the object name, so renaming a row changes which widget is tested.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // Looked up as a plain QWidget, so that a control of the wrong class is still found and the
    // class comparison below reports it, instead of a bare "no single widget".
    auto* w = child<QWidget>(panel, name);
    QVERIFY2(w, qPrintable("no single widget " + name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QVERIFY(w->parentWidget());
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    // A "*" in the table means that the text is not compared, as for the log, whose contents are
    // messages.
    if (text != QLatin1String("*"))
        QCOMPARE(textOf(w), text);
    auto* button = qobject_cast<QAbstractButton*>(w);
    // A widget that is no button counts as unchecked, so rows for line edits and frames keep the
    // default false.
    QCOMPARE(button ? button->isChecked() : false, checked);
    QCOMPARE(w->isEnabled(), enabled);
    // isVisible() would be false for every widget of a panel that was never shown. isVisibleTo()
    // asks whether the widget would appear if the panel did, so hiding a frame also makes the
    // controls inside it count as hidden.
    QCOMPARE(w->isVisibleTo(&panel), visible);
}

void TestFourPsForm::lineEdits_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("resultColour");
    QTest::addColumn<bool>("rightAligned");
    QTest::addColumn<int>("maximumWidth");

    // The value Qt gives a widget whose maximum width was never set, in other words no limit.
    const int none = QWIDGETSIZE_MAX;
    QTest::newRow("TargetDMut") << false << true << true << 40;
    QTest::newRow("LCFRes") << true << true << false << none;
    QTest::newRow("CalcRes") << false << true << false << none;
    QTest::newRow("EdgeE") << false << false << true << 80;
    QTest::newRow("PreEEndDE") << false << false << true << 70;
    QTest::newRow("PostEStartDE") << false << false << true << 70;
    QTest::newRow("HgAFrom") << false << false << true << 60;
    QTest::newRow("HgATo") << false << false << true << 60;
    QTest::newRow("HgABoxes") << false << false << true << 40;
    QTest::newRow("HgTFrom") << false << false << true << 60;
    QTest::newRow("HgTTo") << false << false << true << 60;
    QTest::newRow("HgTBoxes") << false << false << true << 40;
}

void TestFourPsForm::lineEdits()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, resultColour);
    QFETCH(bool, rightAligned);
    QFETCH(int, maximumWidth);

    FourPs panel;
    auto* e = child<QLineEdit>(panel, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(e);
    QCOMPARE(e->isReadOnly(), readOnly);
    // The comparison is turned into a bool to match the column. An edit with any other style sheet
    // therefore counts as not having the result colour, just like one with none.
    QCOMPARE(e->styleSheet() == QLatin1String("background-color: rgb(255, 255, 220);"), resultColour);
    // The alignment also carries a vertical flag, so the right-aligned bit is masked out rather
    // than comparing the whole value.
    QCOMPARE(bool(e->alignment() & Qt::AlignRight), rightAligned);
    QCOMPARE(e->maximumWidth(), maximumWidth);
}

void TestFourPsForm::messageLog()
{
    FourPs panel;
    auto* log = child<QTextEdit>(panel, QStringLiteral("Message"));
    QVERIFY(log);
    QVERIFY(log->isReadOnly());
    // Read-only stops the user's typing but not text added by the program, and with undo enabled
    // the document would keep undo records for that text too.
    QVERIFY(!log->isUndoRedoEnabled());
    // Several lines always, and as many more as the user drags it to.
    QVERIFY(log->minimumHeight() >= 3 * log->fontMetrics().lineSpacing());
    QCOMPARE(log->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(log->styleSheet(), QStringLiteral("background-color: rgb(255, 231, 231);"));
}

void TestFourPsForm::groupFrames_data()
{
    QTest::addColumn<int>("shadow");

    const int raised = QFrame::Raised, sunken = QFrame::Sunken;
    // The column holds the enum as an int, so the test has to convert frameShadow() before
    // comparing; QCOMPARE wants both sides of one type.
    for (const char* name : {"frame",    "frame_5",  "frame_11",    "frame_3",      "frame_6",  "frame_2",
                             "CConds",   "CConds2",  "frame_7",     "frame_8",      "CConds3",  "frame_9",
                             "frame_4",  "frame_10", "FourPsFiles", "FourPsAction", "frame_14", "frame_16",
                             "frame_15", "frame_20", "frame_19",    "frame_18",     "frame_17"})
        QTest::newRow(name) << raised;
    QTest::newRow("frame_21") << sunken;
    QTest::newRow("frame_13") << sunken;
    QTest::newRow("frame_12") << sunken;
}

void TestFourPsForm::groupFrames()
{
    QFETCH(int, shadow);
    FourPs panel;
    auto* f = child<QFrame>(panel, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(f);
    QCOMPARE(f->frameShape(), QFrame::StyledPanel);
    QCOMPARE(int(f->frameShadow()), shadow);
}

// The reference rows and the energy-point table are added into these
// layouts at run time, so they have to exist in the right frames.
void TestFourPsForm::runTimePlaces()
{
    FourPs panel;
    auto* refs = child<QGridLayout>(panel, QStringLiteral("RefFileLayout"));
    QVERIFY(refs);
    // Comparing the layout's parent widget with the frame found by name shows that the layout sits
    // in that frame, not merely somewhere in the form.
    QCOMPARE(refs->parentWidget(), child<QFrame>(panel, QStringLiteral("frame_11")));

    auto* table = child<QGridLayout>(panel, QStringLiteral("CLayout"));
    QVERIFY(table);
    QCOMPARE(table->parentWidget(), child<QFrame>(panel, QStringLiteral("FourPsFiles")));
    QCOMPARE(table->horizontalSpacing(), 2);
    QCOMPARE(table->verticalSpacing(), 3);
    QCOMPARE(table->contentsMargins().bottom(), 0);
}

void TestFourPsForm::pairsExclude_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("bystander");

    // The bystander is a checked button of a neighbouring choice that must
    // not be affected.
    QTest::newRow("method") << "radioButton"
                            << "TypeNonEquiv"
                            << "NonEquivBGLinear";
    // The two background choices carry the same labels, so each serves as the other's bystander:
    // switching the references to "Post E. Line" must leave the target on "Pre E. Line".
    QTest::newRow("refs background") << "SubPreEforRef"
                                     << "SubPostEforRef"
                                     << "SubPreEforTarget";
    QTest::newRow("target background") << "SubPreEforTarget"
                                       << "SubPostEforTarget"
                                       << "SubPreEforRef";
    QTest::newRow("four-points type") << "TypeTMKisExact"
                                      << "TypeTMKisLS"
                                      << "NonEquivBGLinear";
    QTest::newRow("NEQ background") << "NonEquivBGLinear"
                                    << "NonEquivBGVic"
                                    << "TypeTMKisLS";
    // This choice has three buttons. Two rows with C1 in common link all of them into one
    // exclusive set.
    QTest::newRow("background series mut0/C1") << "HgMut0"
                                               << "HgC1"
                                               << "MapValence";
    QTest::newRow("background series C1/C2") << "HgC1"
                                             << "HgC2"
                                             << "MapValence";
    // MapMut0 and HgMut0 belong to different choices in spite of their like names, so HgMut0 has
    // to stay on while the map kind changes.
    QTest::newRow("map kind against series") << "MapMut0"
                                             << "MapValence"
                                             << "HgMut0";
}

void TestFourPsForm::pairsExclude()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, bystander);

    FourPs panel;
    auto* a = child<QRadioButton>(panel, first);
    auto* b = child<QRadioButton>(panel, second);
    auto* other = child<QRadioButton>(panel, bystander);
    QVERIFY(a && b && other);
    // The bystander has to start checked, otherwise the last line of the test could not tell that
    // something had switched it off.
    QVERIFY(other->isChecked());

    // setChecked() works on a disabled button, whereas click() does nothing there. The four-points
    // row needs this, because its buttons start disabled. Each button is switched on once, so
    // exclusion is seen in both directions: first on puts second off, then second on puts first
    // off.
    a->setChecked(true);
    QVERIFY(a->isChecked());
    QVERIFY(!b->isChecked());
    b->setChecked(true);
    QVERIFY(b->isChecked());
    QVERIFY(!a->isChecked());
    QVERIFY(other->isChecked());
}

// Repeats the "method" pair with click(), which also emits clicked(). A slot connected to that
// signal runs here but not in pairsExclude, where setChecked() emits only toggled().
void TestFourPsForm::multiPointsAndNonEquivByClick()
{
    FourPs panel;
    auto* multi = child<QRadioButton>(panel, QStringLiteral("radioButton"));
    auto* neq = child<QRadioButton>(panel, QStringLiteral("TypeNonEquiv"));
    QVERIFY(multi && neq);

    multi->click();
    QVERIFY(multi->isChecked());
    QVERIFY(!neq->isChecked());
    neq->click();
    QVERIFY(neq->isChecked());
    QVERIFY(!multi->isChecked());
}

void TestFourPsForm::mapKindGroup_data()
{
    QTest::addColumn<int>("kind");

    // The position in this array is the id the button must have in the group: MapRatio1 is 0,
    // MapMut0 is 8, MapValence is 11 and MapRatio4SD is 19. The loop below runs to kMapKindCount,
    // so a new kind needs its name here at the matching place, and the array must never be shorter
    // than that constant.
    const char* names[] = {"MapRatio1",    "MapRatio2",   "MapRatio3",   "MapRatio4",   "MapDMut1",
                           "MapDMut2",     "MapDMut3",    "MapDMut4",    "MapMut0",     "MapC1",
                           "MapC2",        "MapValence",  "MapAmount",   "MapResidual", "MapRFactor",
                           "MapValenceSD", "MapRatio1SD", "MapRatio2SD", "MapRatio3SD", "MapRatio4SD"};
    for (int kind = 0; kind < kMapKindCount; ++kind)
        QTest::newRow(names[kind]) << kind;
}

void TestFourPsForm::mapKindGroup()
{
    QFETCH(int, kind);

    FourPs panel;
    auto* group = panel.findChild<QButtonGroup*>(QStringLiteral("mapKindGroup"));
    QVERIFY(group);
    QVERIFY(group->exclusive());
    QCOMPARE(group->buttons().size(), kMapKindCount);
    // Valence is the kind shown at the start. The expected signal count at the end of this test
    // rests on that.
    QCOMPARE(group->checkedButton(), child<QAbstractButton>(panel, QStringLiteral("MapValence")));

    auto* button = child<QRadioButton>(panel, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(button);
    QCOMPARE(button->group(), group);
    // Created after the panel, so toggles during construction are not counted. QOverload picks the
    // signal that carries the button, since buttonToggled can also exist with an id as its
    // argument.
    QSignalSpy toggled(group, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled));
    button->click();
    QCOMPARE(group->checkedButton(), static_cast<QAbstractButton*>(button));
    QCOMPARE(group->checkedId(), kind);
    // Counts the checked buttons one by one, because checkedButton() names a single button and
    // would not reveal a second one left on.
    int checkedCount = 0;
    for (QAbstractButton* b : group->buttons())
        checkedCount += b->isChecked() ? 1 : 0;
    QCOMPARE(checkedCount, 1);
    // Choosing the kind already shown changes nothing; any other choice
    // toggles the old button off and the new one on.
    QCOMPARE(toggled.count(), kind == 11 ? 0 : 2);
}

void TestFourPsForm::normGroup_data()
{
    QTest::addColumn<int>("mode");

    // The ids are not positions: there is no button with id 2, and the group holds exactly the
    // four listed. Numbering the buttons in sequence would break the last two rows.
    QTest::newRow("NNone") << 0;
    QTest::newRow("NBySubPre") << 1;
    QTest::newRow("NByEJ") << 3;
    QTest::newRow("NBy2Vics") << 4;
}

void TestFourPsForm::normGroup()
{
    QFETCH(int, mode);

    FourPs panel;
    auto* group = panel.findChild<QButtonGroup*>(QStringLiteral("normGroup"));
    QVERIFY(group);
    QVERIFY(group->exclusive());
    QCOMPARE(group->buttons().size(), 4);

    auto* button = child<QRadioButton>(panel, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(button);
    // NBy2Vics is already checked at the start. Clicking it must leave it on, as an exclusive
    // group does not let its checked button be switched off.
    button->click();
    QCOMPARE(group->checkedButton(), static_cast<QAbstractButton*>(button));
    QCOMPARE(group->checkedId(), mode);
}

// Radio buttons normally exclude their siblings and cannot be switched off by a click, yet these
// two share a parent and must act as independent switches. The clicks take the pair (HgAAuto,
// HgTAuto) from on, on through off, on; off, off; and on, off back to on, on, so all four
// combinations occur.
void TestFourPsForm::autoButtonsToggleAlone()
{
    FourPs panel;
    auto* a = child<QRadioButton>(panel, QStringLiteral("HgAAuto"));
    auto* t = child<QRadioButton>(panel, QStringLiteral("HgTAuto"));
    QVERIFY(a && t);
    // Without a group, only the buttons' own auto-exclusive setting could still tie them together,
    // and the clicks below would expose that.
    QVERIFY(!a->group());
    QVERIFY(!t->group());
    QVERIFY(a->isChecked() && t->isChecked());

    a->click();
    QVERIFY(!a->isChecked());
    QVERIFY(t->isChecked());
    t->click();
    QVERIFY(!a->isChecked());
    QVERIFY(!t->isChecked());
    a->click();
    QVERIFY(a->isChecked());
    QVERIFY(!t->isChecked());
    t->click();
    QVERIFY(a->isChecked());
    QVERIFY(t->isChecked());
}

void TestFourPsForm::moreCondsShowsConditions()
{
    FourPs panel;
    auto* more = child<QCheckBox>(panel, QStringLiteral("DispCondsB"));
    auto* conds = child<QFrame>(panel, QStringLiteral("CConds"));
    auto* fourPoints = child<QFrame>(panel, QStringLiteral("CConds3"));
    auto* exact = child<QRadioButton>(panel, QStringLiteral("TypeTMKisExact"));
    auto* vic = child<QRadioButton>(panel, QStringLiteral("NonEquivBGVic"));
    QVERIFY(more && conds && fourPoints && exact && vic);
    QVERIFY(!conds->isVisibleTo(&panel));

    more->click();
    QVERIFY(conds->isVisibleTo(&panel));
    // Opening the conditions shows the four-points frame but does not enable it, while the
    // controls of the method in use can be changed.
    QVERIFY(fourPoints->isVisibleTo(&panel));
    QVERIFY(!fourPoints->isEnabled());
    QVERIFY(vic->isEnabled());
    // A click on a disabled button is ignored, so the default Least Square choice cannot be
    // changed this way.
    exact->click();
    QVERIFY(!exact->isChecked());

    // Closes and opens the conditions once more, to see that the box works both ways and that a
    // second opening does not enable the four-points frame either.
    more->click();
    QVERIFY(!conds->isVisibleTo(&panel));
    more->click();
    QVERIFY(conds->isVisibleTo(&panel));
    QVERIFY(!fourPoints->isEnabled());
}

// `multi` only reaches the dialog when the mode is applied after it.
void TestFourPsForm::fileSelectorModes()
{
    FourPs panel;
    auto* disp = child<AFileSelect>(panel, QStringLiteral("DispFSelect"));
    auto* save = child<AFileSelect>(panel, QStringLiteral("SaveFSelect"));
    // TargetFile is an AXafsFileSelect, as controls_data states. The lookup by AFileSelect finds
    // it because findChildren() also matches derived classes.
    auto* target = child<AFileSelect>(panel, QStringLiteral("TargetFile"));
    QVERIFY(disp && save && target);

    QVERIFY(disp->multi);
    // Mode 0 goes with an open dialog and mode 1 with a save dialog. Among the open ones, `multi`
    // decides between several files and a single one.
    QCOMPARE(disp->mode, 0);
    QCOMPARE(disp->fileDialog()->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(disp->fileDialog()->fileMode(), QFileDialog::ExistingFiles);

    QCOMPARE(save->mode, 1);
    QCOMPARE(save->fileDialog()->acceptMode(), QFileDialog::AcceptSave);

    QVERIFY(!target->multi);
    QCOMPARE(target->fileDialog()->fileMode(), QFileDialog::ExistingFile);
}

void TestFourPsForm::formInJapanese_data()
{
    QTest::addColumn<QString>("japanese");

    QTest::newRow("MapValence") << QString::fromUtf8("価数");
    QTest::newRow("RecValence") << QString::fromUtf8("価数");
    QTest::newRow("label_3") << QString::fromUtf8("未知試料");
    QTest::newRow("CalcTargetB") << QString::fromUtf8("計算");
    QTest::newRow("CalcMapB") << QString::fromUtf8("計算");
    QTest::newRow("WriteB") << QString::fromUtf8("作成");
    // The leading blanks are part of the translation and are compared too.
    QTest::newRow("label_28") << QString::fromUtf8("  非等吸収点法");
    // A typed value, not a translated text: it has to come through unchanged.
    QTest::newRow("EdgeE") << QStringLiteral("8350");
}

// The form is translated in the context of its class; a catalogue written
// for another context would leave these in English.
void TestFourPsForm::formInJapanese()
{
    QFETCH(QString, japanese);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ostrel_ja_JP.qm")));
    // Installed before the panel is built, because tr() looks a text up at the moment it is called
    // and the form sets its texts during construction.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    {
        // The inner block destroys the panel before the translator is removed, so the panel gets
        // no language change event on the way out.
        FourPs panel;
        auto* w = child<QWidget>(panel, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        QCOMPARE(textOf(w), japanese);
    }
    QCoreApplication::removeTranslator(&translator);
}

namespace {

// The controls Tab reaches, in its order, from the panel's first.
QVector<QWidget*> tabStops(QWidget& panel)
{
    QVector<QWidget*> stops;
    QWidget* w = &panel;
    // The focus chain is a ring that normally leads back to the panel. The limit ends the walk if
    // it does not, so that a broken chain gives a failed test and not an endless one.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (w == &panel)
            break;
        // The chain also holds labels, frames and other widgets that Tab passes over. isVisible()
        // is the real on-screen state, so the panel has to be shown before this is called, or the
        // list comes back empty.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && panel.isAncestorOf(w))
            stops << w;
    }
    return stops;
}

}  // namespace

// Rows and selectors added at run time came after every control of the form,
// so Tab jumped from the energy table to the reference rows at the top. Tab
// now reads the panel as its layout shows it: along a line, then down.
void TestFourPsForm::tabFollowsTheLayout()
{
    FourPs panel;
    panel.findChild<QCheckBox*>("DispCondsB")->setChecked(true);  // its controls too
    panel.show();
    // Positions are compared below, and they are settled only once the window is up and its
    // layouts have run.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto* scroll = panel.findChild<QWidget*>("panelScroll");
    auto* log = panel.findChild<QWidget*>("Message");
    QVERIFY(scroll && log);
    const QVector<QWidget*> stops = tabStops(panel);
    // The scrolled panel first (the arrow keys scroll it), the log last.
    QVERIFY(stops.size() > 200);
    QCOMPARE(stops.first(), scroll);
    QCOMPARE(stops.last(), log);
    // The panel's areas scroll on their own: within one, Tab reads its
    // contents as they lie; from one to the next, it goes down the panel.
    const auto areaOf = [](const QWidget* w) {
        const QWidget* area = w->parentWidget();
        while (area && !qobject_cast<const QScrollArea*>(area))
            area = area->parentWidget();
        return area;
    };
    // Compares each stop with the one before it. Starting at 2 leaves out the step from the
    // panel's own stop at index 0, and stopping one short leaves out the step to the log; both
    // ends were checked above.
    for (int k = 2; k < stops.size() - 1; ++k) {
        const QWidget* a = stops[k - 1];
        const QWidget* b = stops[k];
        const QWidget* areaA = areaOf(a);
        const QWidget* areaB = areaOf(b);
        if (areaA != areaB) {
            // A stop outside any area stands for itself. When an area's own stop is followed by a
            // control inside it, both blocks are then the same widget and the step passes;
            // otherwise the second block has to start lower on the panel than the first.
            const QWidget* blockA = areaA ? areaA : a;
            const QWidget* blockB = areaB ? areaB : b;
            // Into an area from its own stop (the arrows scroll it), or on
            // to the next area down.
            QVERIFY2(blockA == blockB
                         || blockB->mapTo(&panel, QPoint(0, 0)).y() > blockA->mapTo(&panel, QPoint(0, 0)).y(),
                     qPrintable(a->objectName() + QStringLiteral(" then ") + b->objectName()));
            continue;
        }
        // Within one area, positions are taken on its content widget, so they do not depend on how
        // far the area is scrolled. The cast holds because areaOf() only returns a widget that
        // passed the QScrollArea test.
        const QWidget* origin = areaA ? static_cast<const QScrollArea*>(areaA)->widget() : &panel;
        const QRect ra(a->mapTo(origin, QPoint(0, 0)), a->size());
        const QRect rb(b->mapTo(origin, QPoint(0, 0)), b->size());
        // Controls of one line differ in height and are centred on it.
        const int slack = qMin(ra.height(), rb.height()) / 2;
        // For example, a control 20 high at y 100 and one 30 high at y 95 both have their centre
        // at 109, so they share a line. One 20 high at y 130 has its centre at 139, which is 30
        // away and beyond the slack of 10, so it is on another line.
        const bool sameLine = qAbs(ra.center().y() - rb.center().y()) <= slack;
        // Names and positions of both controls, so that a failure tells which step went wrong and
        // where the two lie.
        const QString pair = QStringLiteral("%1 (%2, %3) then %4 (%5, %6)")
                                 .arg(a->objectName())
                                 .arg(ra.x())
                                 .arg(ra.y())
                                 .arg(b->objectName())
                                 .arg(rb.x())
                                 .arg(rb.y());
        // On one line the next control has to start further right; on different lines its centre
        // has to be lower, and its horizontal position does not matter.
        QVERIFY2(sameLine ? rb.x() > ra.x() : rb.center().y() > ra.center().y(), qPrintable(pair));
    }
    // The keys themselves.
    auto* edge = panel.findChild<QLineEdit*>("EdgeE");
    // The walk above reads the focus chain only. Real key presses also pass through the focused
    // widget, which could keep Tab for itself.
    edge->setFocus();
    QTest::keyClick(edge, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel.findChild<QWidget*>("PreEEndDE"));
    auto* write = panel.findChild<QWidget*>("WriteB");
    write->setFocus();
    // MapValence is the map kind checked at the start, and Backtab from it has to lead back to the
    // same button, so the order holds in both directions.
    QTest::keyClick(write, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel.findChild<QWidget*>("MapValence"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), write);
}

QTEST_MAIN(TestFourPsForm)
#include "tst_fourpsform.moc"
