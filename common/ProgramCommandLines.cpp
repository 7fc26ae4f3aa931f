/*
 * Describes the command lines of four programs as data and turns the main program's parameters
 * into a checked MainCommandLine. The make functions fill a ProgramSpec from option() entries, and
 * each public accessor keeps one built copy. parseMainCommandLine() hands the main spec to
 * parse(), copies the values out, and then applies the rules between options that a spec does not
 * express. The first broken rule puts its message into parsed.error and ends the work, so a caller
 * has to look at parsed.error before it relies on mode.
 */
#include "common/ProgramCommandLines.h"

namespace phv::cli {

namespace {

// The braces fill OptionSpec by position. The strings share one type, so exchanging two of them,
// or two such fields of the struct, would still compile and put the help where the value name
// belongs.
OptionSpec option(const char* name, ArgumentKind kind, const char* valueName, const char* help, const char* alias = "")
{
    return {QString::fromUtf8(name), kind, QString::fromUtf8(valueName), QString::fromUtf8(help),
            QString::fromUtf8(alias)};
}

// The option names written here are repeated as plain strings in parseMainCommandLine(), and the
// compiler does not compare them: a renamed option has to be renamed in both places. Rules such as
// which options exclude each other stand here as help words; the checks themselves are in that
// function.
ProgramSpec makeMainProgramSpec()
{
    ProgramSpec spec;
    spec.program = QStringLiteral("placeharvest");
    spec.summary = QStringLiteral("harvest business listings from the map web site");
    // One entry for each form of the call. Neighbouring literals without a comma between them are
    // one string, so these eight literals make six entries, and a comma lost at the end of a line
    // would silently join two forms.
    spec.synopsis = {
        QStringLiteral("[autoinicio | -update]"),
        QStringLiteral("--batch KEYWORDS_FILE [--continue] [--verbose] [--area AREA]"),
        QStringLiteral("--batch KEYWORDS_FILE --workers N [--queue ADDRESS] [--continue] [--proxies FILE] "
                       "[--area AREA]"),
        QStringLiteral("--refresh PROJECT [--skip-unchanged] [--workers N] [--queue ADDRESS] [--proxies FILE] "
                       "[--continue] [--verbose]"),
        QStringLiteral("--worker (--project FOLDER | --queue ADDRESS) [--workers N] [--proxies FILE]"),
        QStringLiteral("--check-proxies [FILE]"),
    };
    using K = ArgumentKind;
    // The kind says what follows a name: a Value needs an argument, a Switch has none, and
    // OptionalValue lets --check-proxies stand alone. autoinicio and -update are Words; that they
    // must come first is not part of their entries and is checked in parseMainCommandLine().
    spec.options = {
        option("autoinicio", K::Word, "",
               "as the first parameter: open the window and continue the current project's "
               "run at once, beside a window holding the folder (how the watchdog restarts the program)"),
        option("-update", K::Word, "",
               "as the first parameter: the start after an update; may run beside a window holding the folder"),
        option("--batch", K::Value, "KEYWORDS_FILE",
               "run without windows; keywords from the file (one a line), every other "
               "setting from placeharvest.cfg; progress on standard output, the project "
               "folder on the last line"),
        option("--refresh", K::Value, "PROJECT",
               "run a saved project's own searches again (PROJECT: its name under Projects/ or its "
               "folder) without windows, in a folder of its own, leaving the project as it is until "
               "the end; then the refreshed places become the project, the previous state is kept "
               "under history/<time stamp>/ in its folder and changes.jsonl there says, place by "
               "place, what is new, changed, unchanged, closed or not seen; --continue goes on with "
               "a refresh that was stopped or killed"),
        option("--skip-unchanged", K::Switch, "",
               "with --refresh: do not open a place whose list entry shows the same site id, name, "
               "rating and review count as the project has; it is kept as it was and reported "
               "unchanged (by default every place is opened again); with one browser or several"),
        option("--continue", K::Switch, "",
               "with --batch: continue the project of currentprj.txt (left by a crash), "
               "else the project of placeharvest.cfg"),
        option("--verbose", K::Switch, "",
               "with --batch: print the run's figures at its end as well (waits:, costs:), which "
               "otherwise go to the trace only"),
        option("--area", K::Value, "AREA",
               "with --batch: every place of the area, searched over map views: S,W,N,E (a box, "
               "decimal degrees), LAT,LNG,KM (a circle) or a GeoJSON file (a Polygon or MultiPolygon); "
               "the views and their counts go to coverage.geojson in the project folder, and "
               "--continue goes on with the project's area; with --workers each map view is a job"),
        option("--workers", K::Value, "N",
               "with --batch: share the run among N browsers, each in a worker process "
               "(1 or more; 1 without --queue is the single-browser run; auto: as many as the "
               "free memory and the proxies hold, the choice printed); with --worker: start "
               "N workers on this machine"),
        option("--queue", K::Value, "ADDRESS",
               "the job queue of a shared run: \"sqlite\" (jobs.sqlite in the project folder, "
               "the default) or postgresql://USER@HOST:PORT/DB (password from PGPASSWORD or "
               "~/.pgpass)"),
        option("--worker", K::Switch, "",
               "take the jobs of a shared run until none is left; with a PostgreSQL --queue "
               "and no --project it joins the oldest run that has jobs left"),
        option("--project", K::Value, "FOLDER", "with --worker: the project folder of the run to work for"),
        option("--proxies", K::Value, "FILE",
               "with --batch or --worker: harvest through the proxies of FILE (one "
               "http://[user:password@]host:port or socks5://host:port a line) instead of the "
               "program folder's proxies.txt; a run with proxies runs in worker processes, one proxy each "
               "(\"Browsers per proxy\" lets more share one); a line with {session} in its user name is a "
               "rotating gateway, which gives each browser a session of its own"),
        option("--check-proxies", K::OptionalValue, "FILE",
               "check every proxy of FILE (default: the program folder's proxies.txt): reachable, "
               "password accepted, time to the map site's first byte, blocked or not; exit 0 when "
               "at least one works"),
    };
    // Text for the reader with line breaks set by hand. Nothing here sets an exit status or reads
    // one of these variables, so a change to either in the program has to be copied into this
    // text.
    spec.epilogue =
        QStringLiteral("Without --batch or --worker the program opens its main window, which needs a display\n"
                       "(DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM such as offscreen).\n"
                       "One process per program folder: a window, a batch run or a coordinator started on a\n"
                       "folder another of them holds is refused.\n"
                       "\n"
                       "Exit status: 0 the run finished (or the window was closed), 3 a batch run or a worker was\n"
                       "stopped (SIGTERM, SIGINT), 2 a bad command line, no display for the window, a batch run\n"
                       "or coordinator on a program folder in use, or a run that could not start, 4 a run that\n"
                       "ended with searches given up or set aside (--continue makes them again), 5 a batch run\n"
                       "ended by the site's block, 6 a batch run that could not reach the map site (--continue\n"
                       "makes the search again), 7 a shared run whose every proxy failed its check. --check-proxies: 0 at least one proxy works, 1 none works, 2 the list holds no usable proxy.\n"
                       "\n"
                       "Environment: PLACEHARVEST_HOME (the program folder), XDG_DATA_HOME, PLACEHARVEST_WAIT_SCALE,\n"
                       "PLACEHARVEST_NO_DIALOGS, PLACEHARVEST_LEASE_SECONDS, PLACEHARVEST_WATCHDOG_STALE_SECONDS,\n"
                       "PLACEHARVEST_QUEUE_OUTAGE_SECONDS, PLACEHARVEST_PROXY_COOLDOWN_SECONDS, PLACEHARVEST_LOAD_MEDIA,\n"
                       "PGPASSWORD, QT_QPA_PLATFORM, QTWEBENGINE_CHROMIUM_FLAGS, QTWEBENGINE_DISABLE_SANDBOX.\n"
                       "See placeharvest(1).");
    return spec;
}

// The tool's parameters are KEY=VALUE pairs. Their order matters for IDIOMA, which has to come
// first, as the comment on bare parameters further down explains.
ProgramSpec makeExportToolSpec()
{
    ProgramSpec spec;
    spec.program = QStringLiteral("phvexport_v2");
    spec.summary =
        QStringLiteral("export the records of a Placeharvest project to CSV, XLSX, XLS, JSON Lines or GeoJSON");
    spec.synopsis = {
        QStringLiteral("IDIOMA=<language> FUNCION=<C|X|J|G|D> RUTAPROYECTO=<folder/>\n"
                       "      HORARIOEN1COL=<0|1> OPINIONESEN1FILA=<0|1> [PLANO=<0|1>] [COLUMNASEXTRA=<0|1>]\n"
                       "      [SALIDA=<file>]"),
    };
    using K = ArgumentKind;
    // The values allowed, such as <0|1>, are shown to the reader as value names and are not a
    // constraint set in these entries; the code that uses a value has to deal with other ones.
    spec.options = {
        option("IDIOMA", K::KeyValue, "<language>",
               "must come first: english, spanish or the name of a .lang file in the program folder"),
        option("FUNCION", K::KeyValue, "<C|X|J|G|D>",
               "C: CSV (TAB separated, quoted fields)\n"
               "X: spreadsheet: XLSX, or XLS for a name ending in .xls\n"
               "J: JSON Lines (.jsonl): one JSON object per place\n"
               "G: GeoJSON (.geojson): the places with coordinates\n"
               "D: the change report of the project's last refresh (changes.jsonl): CSV, XLSX, XLS\n"
               "or JSON Lines by the name's extension (.csv, .xlsx, .xls, .jsonl), one row per place"),
        option("RUTAPROYECTO", K::KeyValue, "<folder/>",
               "project folder holding $phv_scrap.tmp and tmp_0001.xlsx ...; may be enclosed in double quotes"),
        option("HORARIOEN1COL", K::KeyValue, "<0|1>", "1: opening hours in one column; 0: one column per weekday"),
        option("OPINIONESEN1FILA", K::KeyValue, "<0|1>",
               "1: all reviews of a place in one cell; 0: one row per review"),
        option("PLANO", K::KeyValue, "<0|1>",
               "1: plain text for spreadsheets: cells as harvested (no XML escapes, no $0027), "
               "rating, review count and coordinates as numbers in XLSX/XLS, and a CSV with commas, "
               "RFC 4180 quotes and a UTF-8 byte-order mark; 0 (default): the classic format"),
        option("COLUMNASEXTRA", K::KeyValue, "<0|1>",
               "1: CSV, XLSX and XLS get two columns after the 24: the site's place id and the "
               "place's status (open, temporarily_closed, permanently_closed); 0 (default): the 24 alone"),
        option("SALIDA", K::KeyValue, "<file>",
               "write to this file without asking: no file dialog and no message box; "
               "the final message is printed as the last line"),
    };
    // A misspelt key, say PLANOS=1 for PLANO=1, is therefore passed over without an error and the
    // default applies.
    spec.unknownKeysIgnored = true;
    // The first parameter gives the language even without a key.
    spec.barePositionals = true;
    // The parameters are read up to the first empty one.
    spec.parametersEndAtEmpty = true;
    // The statuses run against the usual custom: 1 is success and 0 is failure, so a script must
    // not take zero for a written file. A cancelled dialog gives 1 as well.
    spec.epilogue =
        QStringLiteral("Other KEY=VALUE parameters are ignored. Without SALIDA the tool asks for the file in a\n"
                       "save dialog, which needs a display.\n"
                       "\n"
                       "Exit status: 1 the file was written (or the save dialog was cancelled), 0 the export\n"
                       "failed or FUNCION was none of C, X, J, G, D; 2 an unknown option.\n"
                       "\n"
                       "Environment: PLACEHARVEST_HOME (the program folder), PLACEHARVEST_NO_DIALOGS.\n"
                       "Files: LOGS/LOGS_EXPORT_<time>.TPlogs in the program folder. See phvexport_v2(1).");
    return spec;
}

// Unlike the export tool's spec, this one leaves the three leniency flags at their initial values.
// That URLBASE is needed, and the defaults of 30 pages and 50000 ms, are stated in the help words
// alone, so they have to be kept equal to what the crawler uses.
ProgramSpec makeMailfetchSpec()
{
    ProgramSpec spec;
    spec.program = QStringLiteral("mailfetch.dat");
    spec.summary = QStringLiteral("print the e-mail addresses found on a place's web site");
    spec.synopsis = {
        QStringLiteral("URLBASE=<url> [MAXPAGINAS=<pages>] [TIMEOUT=<ms>] [DEADLINE=<ms>] [FILTRO=<0|1>]")};
    using K = ArgumentKind;
    spec.options = {
        option("URLBASE", K::KeyValue, "<url>", "the site to crawl (needed)"),
        option("MAXPAGINAS", K::KeyValue, "<pages>", "most pages read (default 30)"),
        option("TIMEOUT", K::KeyValue, "<ms>", "time for the whole crawl in milliseconds (default 50000)"),
        option("DEADLINE", K::KeyValue, "<ms>", "the caller ends the crawler then: the crawl ends before"),
        option("FILTRO", K::KeyValue, "<0|1>", "0 leaves out the program folder's mailstoignore.txt (default 1)"),
    };
    spec.epilogue =
        QStringLiteral("The parameters may also come as one text. Each address is printed as soon as it is found,\n"
                       "the first alone on its line and every further one after \"; \" on a line of its own, so\n"
                       "that the lines joined give one line. The crawl ends within TIMEOUT and DEADLINE,\n"
                       "whichever is shorter.\n"
                       "\n"
                       "Exit status: 0 the crawl ended, 2 a bad command line.");
    return spec;
}

ProgramSpec makeWatchdogSpec()
{
    ProgramSpec spec;
    spec.program = QStringLiteral("phvcentinela.dat");
    spec.summary = QStringLiteral("the watchdog: restarts placeharvest after it died during a run");
    // One empty form, since the watchdog is started without arguments; for the same reason no
    // options are filled in.
    spec.synopsis = {QString()};
    spec.epilogue =
        QStringLiteral("Started by placeharvest without arguments once its window is up. It watches the program\n"
                       "folder's heartbeat file $autoInicio and, when it falls silent while currentprj.txt names a\n"
                       "project, starts \"placeharvest autoinicio\". One watchdog per program folder: a second one\n"
                       "leaves at once.\n"
                       "\n"
                       "Exit status: 0; 2 a bad command line.\n"
                       "\n"
                       "Environment: PLACEHARVEST_HOME, PLACEHARVEST_WATCHDOG_STALE_SECONDS (default 60).");
    return spec;
}

} // namespace

// The spec is built on the first call and kept until the program ends, so the reference may be
// held. C++ guarantees that the building of a local static happens once even when threads call
// together. The three accessors below work the same way.
const ProgramSpec& mainProgramSpec()
{
    static const ProgramSpec spec = makeMainProgramSpec();
    return spec;
}

const ProgramSpec& exportToolSpec()
{
    static const ProgramSpec spec = makeExportToolSpec();
    return spec;
}

const ProgramSpec& mailfetchSpec()
{
    static const ProgramSpec spec = makeMailfetchSpec();
    return spec;
}

const ProgramSpec& watchdogSpec()
{
    static const ProgramSpec spec = makeWatchdogSpec();
    return spec;
}

// The checks run in a fixed order and stop at the first failure, so with several mistakes the
// earliest check decides the message: "--batch k.txt --worker --area A" is refused for --batch
// with --worker, and the rule on --area is not reached. mode is assigned just before a successful
// return; after a refusal it still has its initial value.
MainCommandLine parseMainCommandLine(const QStringList& arguments)
{
    MainCommandLine line;
    line.parsed = parse(mainProgramSpec(), arguments);
    // A reference, not a copy: an error written through it later is in the line that is returned.
    ParsedLine& parsed = line.parsed;
    // value(0) gives an empty string when there are no arguments, where at(0) would be out of
    // range. These two flags look at the first parameter alone and ignore its case.
    const QString first = arguments.value(0).toLower();
    line.autostart = first == QLatin1String("autoinicio");
    line.afterUpdate = first == QLatin1String("-update");
    line.keywordsFile = parsed.value(QStringLiteral("--batch"));
    line.continueRun = parsed.isSet(QStringLiteral("--continue"));
    line.verbose = parsed.isSet(QStringLiteral("--verbose"));
    line.queue = parsed.value(QStringLiteral("--queue"));
    line.project = parsed.value(QStringLiteral("--project"));
    line.proxies = parsed.value(QStringLiteral("--proxies"));
    line.proxyList = parsed.value(QStringLiteral("--check-proxies"));
    line.area = parsed.value(QStringLiteral("--area"));
    line.refreshProject = parsed.value(QStringLiteral("--refresh"));
    line.skipUnchanged = parsed.isSet(QStringLiteral("--skip-unchanged"));
    // The parser's own message is kept; going on could replace it with a rule about options that
    // were not read properly. The fields copied above stay filled.
    if (!parsed.error.isEmpty())
        return line;

    const bool refresh = parsed.isSet(QStringLiteral("--refresh"));
    // A refresh counts as a batch run from here on, so the rules that let --continue, --verbose,
    // --workers, --queue and --proxies go with --batch hold for it too. Its mode is also Batch or
    // SharedBatch; refreshProject tells the two apart.
    const bool batch = parsed.isSet(QStringLiteral("--batch")) || refresh;
    const bool worker = parsed.isSet(QStringLiteral("--worker"));
    // Stores the message and returns a copy of the line as filled so far, so that a check can
    // refuse in one statement.
    auto refuse = [&](const QString& error) {
        parsed.error = error;
        return line;
    };
    if (parsed.isSet(QStringLiteral("--workers"))) {
        bool ok = false;
        const QString value = parsed.value(QStringLiteral("--workers"));
        line.workersGiven = true;
        line.workersAuto = value.trimmed().compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
        // 0 stands for auto, which cannot be confused with a number typed by the user, since 0 is
        // refused below. toInt() is not called for auto and ok stays false, hence the test of
        // workersAuto before ok. " AUTO " is taken as auto, "4" gives 4, and "3x" and "-1" are
        // refused.
        line.workers = line.workersAuto ? 0 : value.toInt(&ok);
        if (!line.workersAuto && (!ok || line.workers < 1))
            return refuse(QStringLiteral("--workers takes a number of 1 or more, or auto, not \"%1\"").arg(value));
    }
    // A blank value has to be refused here because the code below tests queue, project and area
    // with isEmpty(): --queue "" would pass as no queue at all. Trimming serves the test; the
    // stored value keeps its blanks. --check-proxies is left out, as its value is optional.
    for (const char* name : {"--batch", "--queue", "--project", "--proxies", "--area", "--refresh"})
        if (parsed.isSet(QString::fromLatin1(name)) && parsed.value(QString::fromLatin1(name)).trimmed().isEmpty())
            return refuse(QStringLiteral("option %1 needs a value").arg(QString::fromLatin1(name)));
    if (batch && worker)
        return refuse(QStringLiteral("--batch and --worker do not go together"));
    // Asks for the option itself and not for the batch variable, which is true for each refresh
    // and would refuse them all.
    if (refresh && parsed.isSet(QStringLiteral("--batch")))
        return refuse(QStringLiteral("--refresh makes the project's own searches; it does not go with --batch"));
    if (line.skipUnchanged && !refresh)
        return refuse(QStringLiteral("option --skip-unchanged goes with --refresh"));
    if (refresh && parsed.isSet(QStringLiteral("--area")))
        return refuse(QStringLiteral("--refresh searches the project's own area; it does not go with --area"));
    if (parsed.isSet(QStringLiteral("--check-proxies"))) {
        // Goes through the spec rather than a list of names, so an option added there is excluded
        // here without further work.
        for (const OptionSpec& other : mainProgramSpec().options)
            if (other.name != QLatin1String("--check-proxies") && parsed.isSet(other.name))
                return refuse(QStringLiteral("--check-proxies goes alone, not with %1").arg(other.name));
        line.mode = MainCommandLine::Mode::CheckProxies;
        return line;
    }
    // isSet() tells that the word was given, while autostart and afterUpdate tell that it came
    // first. The difference between them is used below to refuse a word in a later place.
    const bool windowWord = parsed.isSet(QStringLiteral("autoinicio")) || parsed.isSet(QStringLiteral("-update"));
    if ((batch || worker) && windowWord)
        return refuse(
            QStringLiteral("autoinicio and -update start the window; they do not go with --batch or --worker"));
    // Stands before the window branch, so it refuses --verbose both alone and with --worker; that
    // is why the list below does not name it.
    if (line.verbose && !batch)
        return refuse(QStringLiteral("option --verbose goes with --batch"));
    // Neither a batch run nor a worker, so what remains is the window, and options that shape a
    // run are refused rather than silently dropped.
    if (!batch && !worker) {
        for (const char* name : {"--continue", "--workers", "--queue", "--project", "--proxies", "--area"})
            if (parsed.isSet(QString::fromLatin1(name)))
                return refuse(QStringLiteral("option %1 needs --batch or --worker").arg(QString::fromLatin1(name)));
        if (windowWord && !line.autostart && !line.afterUpdate)
            return refuse(QStringLiteral("autoinicio or -update must be the first parameter"));
        line.mode = MainCommandLine::Mode::Window;
        return line;
    }
    if (batch) {
        if (parsed.isSet(QStringLiteral("--project")))
            return refuse(QStringLiteral("option --project goes with --worker, not --batch"));
        // The || binds tighter than the ?, so either condition makes the run shared. "--workers 4"
        // is shared, "--workers 1 --queue sqlite" is shared because of the queue, auto is shared
        // because its count is 0, and "--workers 1" without a queue is a plain Batch. --proxies
        // has no part in this choice.
        line.mode = !line.queue.isEmpty() || line.workers != 1 ? MainCommandLine::Mode::SharedBatch
                                                               : MainCommandLine::Mode::Batch;
        return line;
    }
    // Only a worker gets this far, as the other cases have returned. A non-empty area means the
    // option was given, since blank values were refused above.
    if (!line.area.isEmpty())
        return refuse(QStringLiteral("option --area goes with --batch, not --worker"));
    if (line.continueRun)
        return refuse(QStringLiteral("option --continue goes with --batch, not --worker"));
    // One of the two is enough to find the run, and giving both is accepted as well.
    if (line.queue.isEmpty() && line.project.isEmpty())
        return refuse(QStringLiteral("--worker needs --project FOLDER or --queue ADDRESS"));
    line.mode = MainCommandLine::Mode::Worker;
    return line;
}

// Looks at the environment and does not try to connect, so true means that a display is named, not
// that it answers. It is of use before a QApplication is made, because Qt ends the process when it
// can start no platform plugin.
bool displayAvailable()
{
    // A variable that is set but empty counts as missing. QT_QPA_PLATFORM alone is enough: with
    // offscreen Qt needs no display server.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace phv::cli
