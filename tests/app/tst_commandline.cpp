/*
 * Checks how the two programs read their command lines, first by calling the parsers directly and
 * then by running the built executables. QtTest calls the slot ending in _data first to fill a
 * table, then runs the matching test once per row, where QFETCH reads the columns by name.
 * CommandLine::parse gets the program name as its first argument, while BatchOptions::parse gets
 * the arguments alone and reports through a result value, an options object and an error text. The
 * tests that start processes take the paths of the programs and manual pages from macros the build
 * defines. Rows share no state.
 */
#include <QtTest>

#include "BatchOptions.h"
#include "CommandLine.h"

// QtTest finds the tests through the meta-object, so they have to be private slots, and a table
// belongs to its test only by carrying the same name plus _data. Renaming one of a pair leaves the
// test with no row to fetch from.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void language_data();
    void language();
    void session_data();
    void session();
    void follow_data();
    void follow();
    void action_data();
    void action();
    void programAnswersWithoutAWindow_data();
    void programAnswersWithoutAWindow();
    void batch_data();
    void batch();
    void batchThreads_data();
    void batchThreads();
    void manPageNamesEveryOption_data();
    void manPageNamesEveryOption();
};

// Japanese is the default, and a switch counts only when the whole argument matches exactly, case
// and blanks included.
void TestCommandLine::language_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("japanese");

    QTest::newRow("no arguments") << QStringList{"ostra"} << true;
    QTest::newRow("-e") << QStringList{"ostra", "-e"} << false;
    QTest::newRow("-j") << QStringList{"ostra", "-j"} << true;
    // With both switches given the last one decides. This row and the next hold the two orders, so
    // a parser that kept the first would fail both. The stray x between them is passed over.
    QTest::newRow("-e then -j") << QStringList{"ostra", "-e", "x", "-j"} << true;
    QTest::newRow("-j then -e") << QStringList{"ostra", "-j", "-e"} << false;
    QTest::newRow("upper case -E ignored") << QStringList{"ostra", "-E"} << true;
    QTest::newRow("doubled dash ignored") << QStringList{"ostra", "--e"} << true;
    QTest::newRow("bare e ignored") << QStringList{"ostra", "e"} << true;
    QTest::newRow("-e with trailing blank ignored") << QStringList{"ostra", "-e "} << true;
    // The program name itself is never taken as a switch.
    QTest::newRow("program called -e") << QStringList{"-e"} << true;
    // A session name does not end the search for switches: the -e behind it still turns Japanese
    // off.
    QTest::newRow("session between switches") << QStringList{"ostra", "-j", "a.ostra", "-e"} << false;
}

void TestCommandLine::language()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, japanese);
    QCOMPARE(CommandLine::parse(arguments).japanese, japanese);
}

// The session is the first argument after the program name that ends in .ostra in any case, and it
// is handed back as typed. Without one it is empty.
void TestCommandLine::session_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("session");

    QTest::newRow("none") << QStringList{"ostra", "-e"} << QString();
    QTest::newRow("after a switch") << QStringList{"ostra", "-e", "/d/run.ostra"} << "/d/run.ostra";
    QTest::newRow("first of two") << QStringList{"ostra", "a.ostra", "b.ostra"} << "a.ostra";
    QTest::newRow("upper-case suffix") << QStringList{"ostra", "RUN.OSTRA"} << "RUN.OSTRA";
    QTest::newRow("other suffix ignored") << QStringList{"ostra", "run.ostr", "x.dat"} << QString();
    // The suffix has to end the name: run.ostra.bak contains .ostra but is no session.
    QTest::newRow("suffix inside the name ignored") << QStringList{"ostra", "run.ostra.bak"} << QString();
    QTest::newRow("program name never a session") << QStringList{"my.ostra"} << QString();
}

void TestCommandLine::session()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, session);
    QCOMPARE(CommandLine::parse(arguments).session, session);
}

// Covers both spellings of --follow, with the value as the next argument or behind an equals sign,
// and what the option does to the session found beside it.
void TestCommandLine::follow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("follow");
    QTest::addColumn<QString>("session");

    QTest::newRow("none") << QStringList{"ostra", "a.ostra"} << QString() << "a.ostra";
    QTest::newRow("a folder") << QStringList{"ostra", "a.ostra", "--follow", "/d/scan"} << "/d/scan"
                              << "a.ostra";
    QTest::newRow("with =") << QStringList{"ostra", "--follow=/d/scan.h5"} << "/d/scan.h5" << QString();
    // The argument after --follow is used up as its value, so it is not looked at again as a
    // session even though it ends in .ostra.
    QTest::newRow("its value is no session")
        << QStringList{"ostra", "--follow", "odd.ostra"} << "odd.ostra" << QString();
    // As the last argument --follow has nothing to take. It leaves the follow name empty and the
    // session as it was.
    QTest::newRow("no value") << QStringList{"ostra", "a.ostra", "--follow"} << QString() << "a.ostra";
}

void TestCommandLine::follow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, follow);
    QFETCH(QString, session);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.follow, follow);
    QCOMPARE(line.session, session);
}

// Help and version have to be asked for by an argument that matches in full. Anything else leaves
// the action at Run and is not an error.
void TestCommandLine::action_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The enum is held as an int, so the table needs no meta-type for it. action() converts the
    // parsed value in the same way.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("session");

    const int run = CommandLine::Run, help = CommandLine::Help, version = CommandLine::Version;
    QTest::newRow("nothing asked") << QStringList{"ostra", "-e", "a.ostra"} << run << false << "a.ostra";
    QTest::newRow("--help") << QStringList{"ostra", "--help"} << help << true << "";
    QTest::newRow("-h") << QStringList{"ostra", "-h"} << help << true << "";
    QTest::newRow("--version") << QStringList{"ostra", "--version"} << version << true << "";
    // Here the first request decides, unlike the language switches, where the last one does.
    QTest::newRow("first of help and version wins")
        << QStringList{"ostra", "--version", "-h"} << version << true << "";
    // The other rules hold beside them: nothing is rejected or split.
    QTest::newRow("with a switch and a session")
        << QStringList{"ostra", "-e", "--help", "b.ostra"} << help << false << "b.ostra";
    QTest::newRow("-help ignored") << QStringList{"ostra", "-help"} << run << true << "";
    QTest::newRow("--Help ignored") << QStringList{"ostra", "--Help"} << run << true << "";
    // Unlike --follow, --version takes no value, so the form with an equals sign is simply another
    // unknown argument.
    QTest::newRow("--version=1 ignored") << QStringList{"ostra", "--version=1"} << run << true << "";
    QTest::newRow("-eh not split") << QStringList{"ostra", "-eh"} << run << true << "";
    QTest::newRow("program called --help") << QStringList{"--help"} << run << true << "";
}

// Language and session are compared beside the action, so a parser that stopped at --help and lost
// b.ostra would fail.
void TestCommandLine::action()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(bool, japanese);
    QFETCH(QString, session);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.japanese, japanese);
    QCOMPARE(line.session, session);
}

void TestCommandLine::programAnswersWithoutAWindow_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("starts");

    const QString ostra = QStringLiteral(OSTRA_EXE), batch = QStringLiteral(OSTRA_BATCH_EXE);
    // The blank that ends the expected text matters: "usage: ostra " does not match a text
    // beginning "usage: ostra-batch ", so the two programs cannot be mistaken for one another.
    QTest::newRow("ostra --help") << ostra << "--help"
                                  << "usage: ostra ";
    QTest::newRow("ostra -h") << ostra << "-h"
                              << "usage: ostra ";
    // Adjacent literals are joined at compile time, so OSTRA_VERSION has to be a string literal.
    // The newline makes the match cover the whole first line: extra text behind the version would
    // fail.
    QTest::newRow("ostra --version") << ostra << "--version"
                                     << "ostra " OSTRA_VERSION "\n";
    QTest::newRow("ostra-batch --help") << batch << "--help"
                                        << "usage: ostra-batch ";
    QTest::newRow("ostra-batch --version") << batch << "--version"
                                           << "ostra-batch " OSTRA_VERSION "\n";
}

// Asked where there is no display at all: the text comes before any window
// could be opened, and the program ends.
void TestCommandLine::programAnswersWithoutAWindow()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QString, starts);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The xcb platform needs an X server, and this also replaces an inherited choice such as
    // offscreen. With both display variables removed, a program that set up its windows before
    // answering could not start.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.start(program, {argument});
    // Fails after 30 seconds, and also when the program could not be started at all.
    QVERIFY(p.waitForFinished(30000));
    // Checked before the exit code, which means something only after a normal exit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // Only standard output is read, so an answer printed to standard error fails the test.
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.startsWith(starts), qPrintable(out));
}

// The columns after the parse result are compared only for Run. The rows for help, version and bad
// lines fill them with placeholders because a row needs a value for each column.
void TestCommandLine::batch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("parsed");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("fields");
    QTest::addColumn<bool>("timing");

    const int run = BatchOptions::Run, bad = BatchOptions::Bad, help = BatchOptions::Help;
    QTest::newRow("session only") << QStringList{"s.ostra"} << run << "s.ostra"
                                  << "" << false << false;
    QTest::newRow("every option") << QStringList{"--timing", "--write", "out.dat", "--fields", "s.ostra"}
                                  << run << "s.ostra"
                                  << "out.dat" << true << true;
    QTest::newRow("--write=FILE") << QStringList{"s.ostra", "--write=o.dat"} << run << "s.ostra"
                                  << "o.dat" << false << false;
    // After a bare -- an argument is a session name even when it begins with a dash.
    QTest::newRow("name after --") << QStringList{"--", "-odd.ostra"} << run << "-odd.ostra"
                                   << "" << false << false;
    QTest::newRow("help") << QStringList{"--help"} << help << ""
                          << "" << false << false;
    // Asking for the version is answered even with a session on the line.
    QTest::newRow("version") << QStringList{"s.ostra", "--version"} << int(BatchOptions::Version) << ""
                             << "" << false << false;
    QTest::newRow("no session") << QStringList{"--fields"} << bad << ""
                                << "" << false << false;
    // Several sessions keep their order. batch() joins them with commas, so the list is written
    // here as one text.
    QTest::newRow("two sessions") << QStringList{"a.ostra", "b.ostra"} << run << "a.ostra,b.ostra"
                                  << "" << false << false;
    // A result name goes with one session only, while the row above shows that two sessions
    // without it are accepted.
    QTest::newRow("--write with two sessions")
        << QStringList{"--write", "o.dat", "a.ostra", "b.ostra"} << bad << ""
        << "" << false << false;
    QTest::newRow("--write without a name") << QStringList{"s.ostra", "--write"} << bad << ""
                                            << "" << false << false;
    QTest::newRow("--write= empty") << QStringList{"--write=", "s.ostra"} << bad << ""
                                    << "" << false << false;
    // Unknown options are errors here, whereas CommandLine passes over what it does not know.
    QTest::newRow("unknown option") << QStringList{"-e", "s.ostra"} << bad << ""
                                    << "" << false << false;
    // Counts may be written with an exponent, as in 1e5.
    QTest::newRow("plan") << QStringList{"--plan-energies", "6",      "--counts", "1e5", "--method",
                                         "neq-victoreen",   "s.ostra"}
                          << run << "s.ostra"
                          << "" << false << false;
    QTest::newRow("plan, counts not a number")
        << QStringList{"--plan-energies", "6", "--counts", "abc", "s.ostra"} << bad << ""
        << "" << false << false;
    QTest::newRow("plan, no counts") << QStringList{"--plan-energies", "6", "--counts=0", "s.ostra"} << bad
                                     << ""
                                     << "" << false << false;
    QTest::newRow("plan, four points")
        << QStringList{"--plan-energies", "6", "--method", "four-points", "s.ostra"} << run << "s.ostra"
        << "" << false << false;
    QTest::newRow("plan, unknown method")
        << QStringList{"--plan-energies", "6", "--method", "three-points", "s.ostra"} << bad << ""
        << "" << false << false;
    // A plan cannot be combined with --write, though either is accepted alone.
    QTest::newRow("plan writes nothing")
        << QStringList{"--plan-energies", "6", "--write", "o.dat", "s.ostra"} << bad << ""
        << "" << false << false;
    QTest::newRow("counts without a plan") << QStringList{"--counts", "5", "s.ostra"} << bad << ""
                                           << "" << false << false;
}

void TestCommandLine::batch()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, parsed);
    QFETCH(QString, session);
    QFETCH(QString, write);
    QFETCH(bool, fields);
    QFETCH(bool, timing);

    BatchOptions options;
    QString error;
    QCOMPARE(int(BatchOptions::parse(arguments, options, error)), parsed);
    // An error text and a bad line go together: help and version have to leave the text empty too.
    QCOMPARE(error.isEmpty(), parsed != BatchOptions::Bad);
    if (parsed != BatchOptions::Run)
        return;
    QCOMPARE(options.sessions.join(','), session);
    QCOMPARE(options.write, write);
    QCOMPARE(options.fields, fields);
    QCOMPARE(options.timing, timing);
}

void TestCommandLine::batchThreads_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("threads");  // -1: a bad command line

    // Zero is what options.threads holds when the option is absent, which is why a typed 0 is
    // refused further down instead of being read as the default.
    QTest::newRow("not given") << QStringList{"s.ostra"} << 0;
    QTest::newRow("one") << QStringList{"--threads", "1", "s.ostra"} << 1;
    QTest::newRow("--threads=N") << QStringList{"s.ostra", "--threads=12"} << 12;
    QTest::newRow("zero") << QStringList{"--threads", "0", "s.ostra"} << -1;
    QTest::newRow("negative") << QStringList{"--threads=-2", "s.ostra"} << -1;
    QTest::newRow("not a number") << QStringList{"--threads", "many", "s.ostra"} << -1;
    QTest::newRow("fraction") << QStringList{"--threads", "1.5", "s.ostra"} << -1;
    QTest::newRow("empty") << QStringList{"--threads=", "s.ostra"} << -1;
    QTest::newRow("no value") << QStringList{"s.ostra", "--threads"} << -1;
    // 99999999999 lies above 2147483647, the largest 32-bit int, and must be refused, not cut down
    // to some other number.
    QTest::newRow("beyond int") << QStringList{"--threads", "99999999999", "s.ostra"} << -1;
}

void TestCommandLine::batchThreads()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, threads);

    BatchOptions options;
    QString error;
    const BatchOptions::Parsed parsed = BatchOptions::parse(arguments, options, error);
    QCOMPARE(parsed, threads < 0 ? BatchOptions::Bad : BatchOptions::Run);
    // The message has to name the option, so that the user learns which argument was wrong.
    if (threads < 0)
        QVERIFY(error.contains(QLatin1String("--threads")));
    else
        QCOMPARE(options.threads, threads);
}

// Pairs a program with its own page; a new program needs a row here to be covered.
void TestCommandLine::manPageNamesEveryOption_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("page");
    QTest::newRow("ostra") << QStringLiteral(OSTRA_EXE) << QStringLiteral(OSTRA_MAN_DIR "/ostra.1");
    QTest::newRow("ostra-batch") << QStringLiteral(OSTRA_BATCH_EXE)
                                 << QStringLiteral(OSTRA_MAN_DIR "/ostra-batch.1");
}

// An option added to a program's help but not to its manual page is an
// option that users of the installed program cannot look up.
void TestCommandLine::manPageNamesEveryOption()
{
    QFETCH(QString, program);
    QFETCH(QString, page);
    QProcess p;
    p.start(program, {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    QFile man(page);
    QVERIFY2(man.open(QIODevice::ReadOnly), qPrintable(page));
    // roff writes a minus in an option as "\-".
    const QString text = QString::fromUtf8(man.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));
    // An option is one or two dashes and a lower-case letter, at the start of the text or after
    // white space, a bracket, a bar or a parenthesis. "[--write FILE]" gives --write, while
    // "ostra-batch" gives nothing because a letter stands before its dash.
    const QRegularExpression option(QStringLiteral("(?:^|[\\s\\[|(])(--?[a-z][a-z0-9-]*)"));
    QStringList missing;
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString name = it.next().captured(1);
        // The name has to stand alone in the page. Without the look-behind -h could be found
        // inside a word such as x-h, and without the look-ahead --write would be satisfied by
        // --write-all.
        if (!text.contains(QRegularExpression(QStringLiteral("(?<![a-z-])") + QRegularExpression::escape(name)
                                              + QStringLiteral("(?![a-z-])"))))
            missing << name;
    }
    // The help may mention an option several times; the failure message lists it once.
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

// The guiless main creates no GUI application, so these tests run without a display. The moc file
// included below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
