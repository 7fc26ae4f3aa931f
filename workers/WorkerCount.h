#pragma once
// How many workers "--workers auto" starts on this machine: as many browsers as the memory
// available holds with a margin kept free, no more than the run's proxies carry (proxies x
// browsers per proxy) or its searches need, and at least one. The reason goes with the choice,
// so the user sees which limit decided.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace phv::workers {

// What one browser tree (the worker process, its zygotes and its renderer) takes over a long run
// of long lists, private and shared pages counted by their share (PSS); docs/BENCHMARKS.md.
constexpr qint64 kBrowserFootprintKb = 200 * 1024;
// Kept free for the coordinator, the system and everything else: a tenth of the memory, at least 1 GB.
constexpr qint64 kLeastMarginKb = 1024 * 1024;

struct MachineMemory
{
    qint64 totalKb = 0;
    qint64 availableKb = 0;
};

// MemTotal and MemAvailable of a meminfo file (/proc/meminfo, or the test's stand-in); empty, with
// the reason, when either is missing.
std::optional<MachineMemory> readMachineMemory(const QString& meminfoFile, QString* error);

struct WorkerLimits
{
    std::optional<MachineMemory> memory; // empty: not readable
    QString memoryError;
    qsizetype proxies = 0; // proxies of the run; 0: the run uses none
    int browsersPerProxy = 1;
    qsizetype searches = 0; // searches of the run; 0: not known here (a supervisor of workers)
};

struct WorkerChoice
{
    int workers = 1;
    QString reason; // one line: "--workers auto: N workers, ..."
};

WorkerChoice chooseWorkerCount(const WorkerLimits& limits);

} // namespace phv::workers
