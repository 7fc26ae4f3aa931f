#pragma once
// The main program's side of the watchdog contract. While the program lives it rewrites the
// heartbeat file "$autoInicio" every second; at an orderly end it deletes it and
// "currentprj.txt". The watchdog "phvcentinela.dat" (started after the main window is up)
// restarts "placeharvest autoinicio" when the heartbeat goes stale while a project is current.

#include "common/ProgramFolder.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace phv::watchdog {

QString executableName();         // "phvcentinela.dat"
QString heartbeatFileName();      // "$autoInicio"
QString currentProjectFileName(); // "currentprj.txt"

// The heartbeat content: the local date and time as seconds since 1970-01-01 00:00:00,
// decimal, without line end.
QString heartbeatText(const QDateTime& now = QDateTime::currentDateTime());
bool writeHeartbeat(const QString& programFolder = phv::programFolder());
void removeHeartbeat(const QString& programFolder = phv::programFolder());

// Starts the watchdog of the program folder without arguments and without waiting. False
// (nothing started) when the program file is missing or cannot be run.
bool start(const QString& programFolder = phv::programFolder());

// Process ids whose executable (/proc/<pid>/exe) is exactly this file, the calling process
// excluded. A program of the same name elsewhere is never listed.
QList<qint64> processesRunning(const QString& executablePath);

// Ends those processes: a request to terminate, then a forced end for any still running after
// graceMs. Waits until they are gone (at most graceMs more). Returns how many were ended.
int endProcessesRunning(const QString& executablePath, int graceMs = 1000);

// Start-up: ends the running watchdogs of this program folder: those of the folder's own copy,
// and those of the copy beside the executable (`sharedExecutable`, which every program folder
// without a copy of its own starts) that watch this folder. A watchdog of another program
// folder is left alone. Returns how many were ended.
int endRunningWatchdogs(const QString& programFolder = phv::programFolder(),
                        const QString& sharedExecutable = phv::executableFolder() + executableName());

} // namespace phv::watchdog
