/*
 * Holds the help and version texts of ostra-batch and turns its arguments into a BatchOptions.
 * parse reads the arguments once from left to right into a local copy, checking each value by
 * itself, and only then tests which options may stand together. Merges and energy plans are
 * settled first and return early; the remaining checks are for ordinary and template runs. The
 * caller's options are assigned only when the result is Run, so on Help, Version or Bad they keep
 * what they held. Options for following a scan are left to BatchFollow, and kind names to
 * BatchStack.
 */
#include "BatchOptions.h"

#include "BatchExport.h"
#include "BatchFollow.h"
#include "BatchStack.h"

#include <cmath>

// The defaults quoted here (10000 counts, thickness 1, matrix 0.5, settling 0.5 s) are written out
// by hand and repeat the initial values of the fields in BatchOptions, so a change to one needs
// the other. The same holds for the option names, which parse and BatchFollow::parseOption spell
// out again.
QString BatchOptions::usage()
{
    return QStringLiteral(
        "usage: ostra-batch [--write FILE | --out DIR | --no-write] [--summary FILE.csv] [--fields]\n"
        "                   [--timing] [--threads N] [--stats FILE.csv] [--stack-results FILE.h5]\n"
        "                   SESSION.ostra ...\n"
        "       ostra-batch --template T.ostra --members LIST.csv [--member N] [--out DIR]\n"
        "                   [--no-write] [--summary FILE.csv] [--fields] [--timing] [--threads N]\n"
        "       ostra-batch --merge-summaries OUT.csv A.csv B.csv ...\n"
        "       and, with any run: [--export-tiff DIR] [--export-png DIR] [--export-csv DIR]\n"
        "                          [--kinds K,...]\n"
        "       ostra-batch --follow DIR|FILE.h5 [--until N | --idle S] [--settle S]\n"
        "                   [--write FILE | --no-write] SESSION.ostra\n"
        "       ostra-batch --plan-energies N [--counts C] [--thickness T] [--matrix A]\n"
        "                   [--method neq-linear|neq-victoreen|four-points] SESSION.ostra\n"
        "Loads each session into the analysis panel without a window, runs the full\n"
        "recalculation and prints the lines it adds to the message log; a session\n"
        "with a stack then runs the full-spectrum stack analysis.\n"
        "  --write FILE  write the result map (and its two histogram files) to FILE;\n"
        "                without it the session's own result file is written, if it names one;\n"
        "                one session only\n"
        "  --out DIR     write every session's result to DIR/NAME.dat, NAME the session's\n"
        "                file name without its suffix; with a template, the folder of the\n"
        "                members' folders (default: the folder of LIST.csv)\n"
        "  --no-write    write no result map, histogram or session files (to look at\n"
        "                --fields or a summary only); the exports, --stats and --summary\n"
        "                that the command line names are still written\n"
        "  --template T.ostra --members LIST.csv\n"
        "                run T.ostra once per data line of LIST.csv, with the images and the\n"
        "                target that line names; each member gets a folder of its own with\n"
        "                its session, NAME.ostra, and its result, NAME.dat\n"
        "  --member N    run only the member of data line N (1 for the first)\n"
        "  --summary FILE.csv\n"
        "                write one line of results per session or member, in the order run\n"
        "  --merge-summaries OUT.csv A.csv ...\n"
        "                join summaries of separate runs into OUT.csv, in the order given\n"
        "  --stats FILE.csv\n"
        "                write the region statistics (over the session's mask, or the whole\n"
        "                map) to FILE.csv; one session only\n"
        "  --fields      print the result and key fields as NAME<TAB>TEXT lines; with several\n"
        "                sessions each session's come after a line \"# SESSION PATH\"\n"
        "  --timing      print the seconds spent loading, in each step and in writing, to stderr\n"
        "  --threads N   use N threads (N >= 1) in every parallel step instead of one per\n"
        "                available core; the results do not depend on it\n"
        "  --export-tiff DIR  write each map kind as a 32-bit float TIFF, DIR/BASE_KIND.tif,\n"
        "                BASE being the session file's name without .ostra\n"
        "  --export-png DIR   the same as pictures with their colour bars, DIR/BASE_KIND.png\n"
        "  --export-csv DIR   the same as x,y,value tables, DIR/BASE_KIND.csv\n"
        "  --kinds K,... the map kinds to export, by their result file column names in\n"
        "                any case (Valence,alpha1,Total-dMut) or the stack kinds (Edge-step,\n"
        "                E0-half,LCF-Valence,PC1,Cluster ...); without it the kinds the\n"
        "                session records in its result file and Edge-step, E0-half,\n"
        "                WL-energy, LCF-Valence and the fractions of its stack\n"
        "  --stack-results FILE.h5\n"
        "                write the stack analysis's maps and spectra to FILE.h5; without it\n"
        "                they go beside the result map file, NAME.h5; one session only\n"
        "  --plan-energies N  choose the N energies (references and background terms + 1\n"
        "                to 8) that minimise the predicted SD of the valence, from the\n"
        "                session's references only; prints energy<TAB>E lines and\n"
        "                predicted SD of valence<TAB>planned<TAB>current; writes nothing\n"
        "  --counts C    photons I0 per pixel per frame for the plan (default 10000)\n"
        "  --thickness T the sample's edge step in absorbance (default 1)\n"
        "  --matrix A    the absorbance of the matrix around it (default 0.5)\n"
        "  --method M    the method planned for: neq-linear, neq-victoreen (default: the\n"
        "                session's background) or four-points (4 to 8 energies: isosbestic\n"
        "                rows and the V point, whose line ends in <TAB>V)\n"
        "  --follow DIR|FILE.h5\n"
        "                follow a scan as it is taken: each frame that lands in DIR (TIFF\n"
        "                frames or text images) or is appended to FILE.h5 goes to its row of\n"
        "                the one session, and the result and exports are written again each\n"
        "                time the map changes; one line per frame taken\n"
        "  --until N     with --follow: end after N frames\n"
        "  --idle S      with --follow: end after S seconds without a new frame\n"
        "  --settle S    with --follow: a file counts as complete when its size and time have\n"
        "                not changed for S seconds (default 0.5)\n"
        "  --follow-energies FILE\n"
        "                with --follow of a folder: the list the frames' energies are written\n"
        "                to as the scan goes, one line per frame (default: energies.txt in\n"
        "                the folder)\n"
        "  -h, --help    print this text and exit\n"
        "  --version     print the version and exit\n"
        "Exit status, the highest over the sessions: 0 done; 1 the map calculation or the\n"
        "stack analysis refused, or a write or export failed; 2 bad command line or a\n"
        "session that cannot be loaded.\n");
}

// OSTRA_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
QString BatchOptions::version()
{
    return QStringLiteral("ostra-batch " OSTRA_VERSION "\n");
}

namespace {

// The value of --NAME VALUE or --NAME=VALUE at arguments[k]; k moves past it.
// False when the argument is another option.
bool valueOption(const QStringList& arguments, int& k, const QString& name, QString& value, bool& missing)
{
    // A reference to the list's element, not to position k, so it still names this option after k
    // has moved on.
    const QString& a = arguments[k];
    missing = false;
    // The next argument is taken whatever it looks like, so "--matrix -1" reaches the range check
    // with "-1" instead of failing as an unknown option.
    if (a == name) {
        if (k + 1 < arguments.size())
            value = arguments[++k];
        else
            missing = true;
        return true;
    }
    // The "=" is part of the comparison, so "--members=L.csv" is not taken for --member. "--out="
    // gives an empty value with missing still false, which is why callers that need a name test
    // both.
    if (a.startsWith(name + QLatin1Char('='))) {
        value = a.mid(name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

// Returns Run with options filled, Bad with error set, or Help or Version as soon as one of those
// is met. No file is opened here; whether the named files exist shows later.
BatchOptions::Parsed BatchOptions::parse(const QStringList& arguments, BatchOptions& options, QString& error)
{
    // Filled in place of options, so a bad command line leaves the caller's copy untouched. The
    // table below points into this object, which therefore has to live until the loop is over.
    BatchOptions o;
    QStringList positional;
    bool optionsEnd = false;
    QString memberText;
    // Needed because the model fields start with usable numbers, so their values cannot show
    // whether an option was given.
    bool planModel = false;  // one of the plan's model options was given
    // The options that name a file or folder, and where their value goes.
    const QVector<QPair<QString, QString*>> named = {
        {QStringLiteral("--write"), &o.write},
        {QStringLiteral("--out"), &o.out},
        {QStringLiteral("--template"), &o.templateSession},
        {QStringLiteral("--members"), &o.members},
        {QStringLiteral("--summary"), &o.summary},
        {QStringLiteral("--merge-summaries"), &o.mergeSummaries},
        {QStringLiteral("--export-tiff"), &o.exportTiff},
        {QStringLiteral("--export-png"), &o.exportPng},
        {QStringLiteral("--export-csv"), &o.exportCsv},
        {QStringLiteral("--stats"), &o.stats},
        {QStringLiteral("--stack-results"), &o.stackResults},
    };
    for (int k = 0; k < arguments.size(); ++k) {
        const QString& a = arguments[k];
        // A lone "-" counts as a positional argument, and so does everything after "--", which
        // lets a session name begin with a dash: "-- -a.ostra".
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // Ends the reading at once, so only the arguments before it are judged: "--help --bogus"
        // gives Help, "--bogus --help" gives Bad.
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            return Help;
        if (a == QLatin1String("--version"))
            return Version;
        if (a == QLatin1String("--fields")) {
            o.fields = true;
            continue;
        }
        if (a == QLatin1String("--timing")) {
            o.timing = true;
            continue;
        }
        if (a == QLatin1String("--no-write")) {
            o.noWrite = true;
            continue;
        }
        QString value;
        bool missing = false;
        bool known = false;
        // A match has already moved k past the value, so the search stops there. An option given
        // twice keeps its last value.
        for (const auto& option : named) {
            if (!valueOption(arguments, k, option.first, value, missing))
                continue;
            known = true;
            // Covers both "--out" as the last argument and "--out=". An empty name has to be
            // refused, because an empty field means that the option was not given.
            if (missing || value.isEmpty()) {
                error = QStringLiteral("%1 needs a name").arg(option.first);
                return Bad;
            }
            *option.second = value;
            break;
        }
        // The break above leaves only the inner loop; without this the argument would run through
        // the chain below and end as an unknown option.
        if (known)
            continue;
        // missing needs no test here: the value is then empty and toInt fails. 0 is refused
        // because in the field it stands for the default.
        if (valueOption(arguments, k, QStringLiteral("--threads"), value, missing)) {
            bool number = false;
            const int n = value.toInt(&number);
            if (!number || n < 1) {
                error = QStringLiteral("--threads needs a whole number of at least 1");
                return Bad;
            }
            o.threads = n;
        } else if (valueOption(arguments, k, QStringLiteral("--kinds"), value, missing)) {
            QString bad;
            if (missing || value.isEmpty()) {
                error = QStringLiteral("--kinds needs a list of map kinds");
                return Bad;
            }
            // One list can mix both sorts of kind; they are sorted into o.kinds for the result map
            // and o.stackKinds for the stack. An empty name is shown as "" so that the message
            // does not have a gap.
            if (!BatchStack::parseKinds(value, o.kinds, o.stackKinds, bad)) {
                error = QStringLiteral("--kinds: %1 is not a map kind")
                            .arg(bad.isEmpty() ? QStringLiteral("\"\"") : bad);
                return Bad;
            }
        } else if (valueOption(arguments, k, QStringLiteral("--plan-energies"), value, missing)) {
            bool number = false;
            // Only the lower bound can be tested here. The upper one depends on the session's
            // references and background terms, and the session has not been read yet.
            const int n = value.toInt(&number);
            if (!number || n < 1) {
                error =
                    QStringLiteral("--plan-energies needs a whole number of energies, not \"%1\"").arg(value);
                return Bad;
            }
            // From here on planEnergies > 0 means a planning run, which is why 0 cannot be
            // accepted as a number.
            o.planEnergies = n;
        } else if (valueOption(arguments, k, QStringLiteral("--counts"), value, missing)
                   || valueOption(arguments, k, QStringLiteral("--thickness"), value, missing)
                   || valueOption(arguments, k, QStringLiteral("--matrix"), value, missing)) {
            // The condition above does not tell which of the three names matched, so it is cut
            // from the argument again: "--counts=500" gives "--counts".
            const QString name = a.section(QLatin1Char('='), 0, 0);
            bool number = false;
            const double v = value.toDouble(&number);
            const bool matrix = name == QLatin1String("--matrix");
            if (missing || !number || !std::isfinite(v) || v < 0 || (!matrix && v == 0)) {
                error =
                    matrix
                        ? QStringLiteral("--matrix needs an absorbance of 0 or more, not \"%1\"").arg(value)
                        : QStringLiteral("%1 needs a positive number, not \"%2\"").arg(name, value);
                return Bad;
            }
            (name == QLatin1String("--counts") ? o.planCounts : matrix ? o.planMatrix : o.planThickness) = v;
            planModel = true;
        } else if (valueOption(arguments, k, QStringLiteral("--method"), value, missing)) {
            // Compared exactly, in lower case, unlike the kind names. planMethod stays empty
            // without this option, which leaves the choice to the session's background.
            if (value != QLatin1String("neq-linear") && value != QLatin1String("neq-victoreen")
                && value != QLatin1String("four-points")) {
                error = QStringLiteral("--method is neq-linear, neq-victoreen or four-points, not \"%1\"")
                            .arg(value);
                return Bad;
            }
            o.planMethod = value;
            planModel = true;
        } else if (valueOption(arguments, k, QStringLiteral("--member"), value, missing)) {
            bool number = false;
            // Data lines count from 1, and 0 in the field means all members, so 0 is refused.
            const int n = value.toInt(&number);
            if (!number || n < 1) {
                error = QStringLiteral("--member needs a data line number of at least 1");
                return Bad;
            }
            o.member = n;
        } else if (const int follow = BatchFollow::parseOption(arguments, k, o, error); follow != 0) {
            if (follow < 0)
                return Bad;
        } else {
            error = QStringLiteral("unknown option %1").arg(a);
            return Bad;
        }
    }
    // Has to run before the merge and plan branches: both return early, and a --follow beside them
    // would otherwise go unnoticed. The count is passed because o.sessions is still empty.
    if (!BatchFollow::check(o, positional.size(), error))
        return Bad;

    // Here the positional arguments are summaries, not sessions, so the branch returns before the
    // session checks below. They travel in o.sessions in the order given, which is the order they
    // are joined in.
    if (!o.mergeSummaries.isEmpty()) {
        if (positional.isEmpty()) {
            error = QStringLiteral("--merge-summaries needs the summaries to join");
            return Bad;
        }
        if (!o.write.isEmpty() || !o.out.isEmpty() || !o.templateSession.isEmpty() || !o.members.isEmpty()
            || !o.summary.isEmpty() || o.member > 0 || o.exports() || !o.kinds.isEmpty()
            || !o.stackKinds.isEmpty() || !o.stats.isEmpty() || !o.stackResults.isEmpty()) {
            error = QStringLiteral("--merge-summaries runs nothing: it takes no other option");
            return Bad;
        }
        o.sessions = positional;
        options = o;
        return Run;
    }
    // The converse case: model numbers without a plan would have no effect, so they are refused
    // instead of being dropped silently.
    if (planModel && o.planEnergies == 0) {
        error = QStringLiteral("--counts, --thickness, --matrix and --method belong to --plan-energies");
        return Bad;
    }
    // A plan reads one session and prints to the console, so options that name an output, a
    // template or a map kind are refused, and --fields as well.
    if (o.planEnergies > 0) {
        if (!o.write.isEmpty() || !o.out.isEmpty() || !o.templateSession.isEmpty() || !o.members.isEmpty()
            || !o.summary.isEmpty() || o.member > 0 || o.exports() || !o.kinds.isEmpty()
            || !o.stackKinds.isEmpty() || !o.stats.isEmpty() || !o.stackResults.isEmpty() || o.fields) {
            error = QStringLiteral("--plan-energies writes nothing: it takes no output option");
            return Bad;
        }
        // Catches no session and several alike, so this branch does not need the checks at the
        // end.
        if (positional.size() != 1) {
            error = QStringLiteral("--plan-energies takes one session");
            return Bad;
        }
        o.sessions = positional;
        options = o;
        return Run;
    }
    // Kinds only choose what goes into the export folders; with no folder named they would change
    // nothing.
    if ((!o.kinds.isEmpty() || !o.stackKinds.isEmpty()) && !o.exports()) {
        error = QStringLiteral("--kinds needs --export-tiff, --export-png or --export-csv");
        return Bad;
    }
    // True when exactly one of the two is given. After this, a template is sure to have its member
    // list, so the tests below look at templateSession alone.
    if (o.templateSession.isEmpty() != o.members.isEmpty()) {
        error = o.members.isEmpty() ? QStringLiteral("--template needs --members")
                                    : QStringLiteral("--members needs --template");
        return Bad;
    }
    if (o.member > 0 && o.templateSession.isEmpty()) {
        error = QStringLiteral("--member needs --template and --members");
        return Bad;
    }
    if (!o.write.isEmpty() && !o.out.isEmpty()) {
        error = QStringLiteral("--write and --out exclude each other");
        return Bad;
    }
    // --out is not refused beside --no-write; the usage text lists both for a template run.
    if (o.noWrite && !o.write.isEmpty()) {
        error = QStringLiteral("--no-write and --write exclude each other");
        return Bad;
    }
    // The member list supplies the runs, so session files have no place here, and a single --write
    // file could not hold the results of several members.
    if (!o.templateSession.isEmpty()) {
        if (!positional.isEmpty()) {
            error = QStringLiteral("a template run takes no session files");
            return Bad;
        }
        if (!o.write.isEmpty()) {
            error = QStringLiteral("--write takes one session; members are written into --out");
            return Bad;
        }
    }
    // Several runs would write to the same file. An empty list passes this test on purpose of the
    // order: it gets the plainer "no session file given" below.
    if (!o.stackResults.isEmpty() && (!o.templateSession.isEmpty() || positional.size() > 1)) {
        error =
            QStringLiteral("--stack-results takes one session; with --out or a template each writes NAME.h5");
        return Bad;
    }
    if (!o.stats.isEmpty() && (!o.templateSession.isEmpty() || positional.size() > 1)) {
        error = QStringLiteral("--stats takes one session");
        return Bad;
    }
    // The empty branch keeps a template run, which has no positional arguments by now, from being
    // refused for lack of a session.
    if (!o.templateSession.isEmpty()) {
    } else if (positional.isEmpty()) {
        error = QStringLiteral("no session file given");
        return Bad;
    } else if (positional.size() > 1 && !o.write.isEmpty()) {
        // Only the case of several sessions is left to refuse; --write with a template was caught
        // above.
        error = QStringLiteral("--write takes one session; use --out DIR for several");
        return Bad;
    }
    // Empty for a template run, whose runs come from the member list instead.
    o.sessions = positional;
    options = o;
    return Run;
}
