#pragma once
// The settings our programs take from the environment, read once when a program starts
// (fromProcess()) and passed to the parts that need them; no other file names a PLACEHARVEST_*
// variable. Readers still asking at the moment of use, since tests change them in-process:
// programFolder(), and the job queue as it closes (PLACEHARVEST_QUEUE_LOCK_WAITS). A value out of its range, or not a number, counts as unset.
//
//   PLACEHARVEST_HOME                    the program folder (else the installed or executable rule)
//   XDG_DATA_HOME                        where an installed program keeps its folder (absolute only)
//   PLACEHARVEST_WAIT_SCALE              factor of every fixed wait, 0 or more (default 1)
//   PLACEHARVEST_NO_DIALOGS              "1": no dialog is shown, the safe answer is taken
//   PLACEHARVEST_LOAD_MEDIA              "1": the browser loads pictures, fonts and media
//   PLACEHARVEST_TEST_LOCAL_CERTIFICATES "1": tests only, a certificate error of 127.0.0.1 is accepted
//   PLACEHARVEST_LEASE_SECONDS           lease of a job of a shared run, 5 to 3600 (default 60)
//   PLACEHARVEST_QUEUE_OUTAGE_SECONDS    how long the queue's database may be away, 10 to 86400 (default 900)
//   PLACEHARVEST_PROXY_COOLDOWN_SECONDS  how long a proxy the site blocked is left out, 1 to 86400 (default 1800)
//   PLACEHARVEST_WATCHDOG_STALE_SECONDS  the watchdog's silence limit, above 0 (else its own file, then 60)
//   PLACEHARVEST_MEMINFO                 tests only: a file read instead of /proc/meminfo by --workers auto,
//                                        so a test can pretend a machine with little free memory
//   PLACEHARVEST_QUEUE_LOCK_WAITS        benchmarks only: a file the job queue appends the time its write
//                                        transactions waited to open to, one line per connection closed
//
// A process that starts one of our programs passes these on through the child's environment.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace phv {

struct ProgramEnvironment
{
    QString home;
    QString dataHome;
    double waitScale = 1.0;
    bool noDialogs = false;
    bool loadMedia = false;
    bool testLocalCertificates = false;
    qint64 leaseMs = 60 * 1000;
    qint64 queueOutageMs = 900 * 1000;
    qint64 proxyCoolDownMs = 30 * 60 * 1000;
    std::optional<double> watchdogStaleSeconds;
    QString meminfoFile = QStringLiteral("/proc/meminfo");
    QString queueLockWaitsFile;

    // Reads every variable of the list from the process's environment.
    static ProgramEnvironment fromProcess();
    // Only the two variables that name the program folder: programFolder() asks at every call,
    // so it reads no more than these.
    static ProgramEnvironment folderFromProcess();
    // The same from any source of values (an unset variable answers an empty text).
    static ProgramEnvironment from(const std::function<QString(const char* name)>& variable);
};

} // namespace phv
