#pragma once
// A refresh works in a folder of its own inside the project folder and touches the project
// only at its end, when the refreshed state becomes the project and the previous one moves to
// history/<time stamp>/. The swap is a list of renames written down first (refresh/swap.json):
// a kill between two renames leaves the list, and finishPendingSwap() completes it, so the
// project is either the previous state or the refreshed one, whole.

#include <QString>
#include <QStringList>

#include <functional>

namespace phv::refresh {

// PROJECT/refresh/ (what the refresh keeps while it runs) and PROJECT/refresh/work/ (the
// refreshed project itself); PROJECT/history/. Every path ends with "/".
QString refreshFolder(const QString& projectFolder);
QString workFolder(const QString& projectFolder);
QString historyFolder(const QString& projectFolder);

// The kept states, oldest first (their time stamps).
QStringList historyStates(const QString& projectFolder);

// Called before each rename with its number from 0; answering false leaves the swap there, as
// a kill would (for the tests).
using SwapStepCheck = std::function<bool(int step)>;

// Moves the project's own files to history/<stamp>/ and the work folder's into the project,
// then removes refresh/. False with the reason when a step fails; the list stays, and
// finishPendingSwap() goes on from there.
bool swapInRefreshedState(const QString& projectFolder, const QString& stamp, QString* error = nullptr,
                          const SwapStepCheck& check = {});

// Whether a swap was left unfinished, and completing it (true also when there was none).
bool swapPending(const QString& projectFolder);
bool finishPendingSwap(const QString& projectFolder, QString* error = nullptr, const SwapStepCheck& check = {});

} // namespace phv::refresh
