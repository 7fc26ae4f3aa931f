#pragma once
#include <QString>

// Share (0..1) of physical memory still available: MemAvailable against MemTotal of
// /proc/meminfo (or the given file); 1 when it cannot be read, so that nothing is split
// on a guess.
double freePhysicalMemoryShare(const QString& meminfoPath = QStringLiteral("/proc/meminfo"));
