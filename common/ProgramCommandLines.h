#pragma once
// The command lines of our programs, as tables for the shared parser (common/CommandLine.h):
// placeharvest, the export tool phvexport_v2.dat, the e-mail crawler mailfetch.dat and the
// watchdog phvcentinela.dat. --help prints them; the manual pages are checked against them.

#include "common/CommandLine.h"

namespace phv::cli {

const ProgramSpec& mainProgramSpec();
const ProgramSpec& exportToolSpec();
const ProgramSpec& mailfetchSpec();
const ProgramSpec& watchdogSpec();

// What a placeharvest command line asks for.
struct MainCommandLine
{
    enum class Mode { Window, Batch, SharedBatch, Worker, CheckProxies };
    Mode mode = Mode::Window;
    bool autostart = false;   // first parameter "autoinicio" (any case)
    bool afterUpdate = false; // first parameter "-update"
    QString keywordsFile;
    bool continueRun = false;
    bool verbose = false; // --verbose: the run's figures on standard output too
    int workers = 1;      // 0 with --workers auto, until the run has chosen
    bool workersGiven = false;
    bool workersAuto = false; // --workers auto: as many as the machine's memory and the proxies hold
    QString queue;
    QString project;
    QString proxies;   // --proxies FILE
    QString proxyList; // --check-proxies [FILE]; empty: the program folder's proxies.txt
    QString area;      // --area AREA as typed (geo/Area.h reads it)
    // --refresh PROJECT as typed: a batch run (mode Batch or SharedBatch) of that project's
    // own searches; keywordsFile is then the refresh's own keyword file, set by its command.
    QString refreshProject;
    bool skipUnchanged = false; // --skip-unchanged: a refresh passes over places its list shows unchanged
    ParsedLine parsed; // help, version and the error live here
};

MainCommandLine parseMainCommandLine(const QStringList& arguments);

// The window needs a display: a Wayland or X display, or a Qt platform named outright
// (offscreen, minimal...).
bool displayAvailable();

} // namespace phv::cli
