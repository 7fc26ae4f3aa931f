/*
 * Decides on wget by two file sizes: 1 byte is enough for usarWget.txt, wget.dat needs at least
 * 101.
 */
#include "core/ProgramState.h"

#include <QFileInfo>

namespace phv::state {

bool wgetFilesPresent(const QString& programFolder)
{
    const QFileInfo switchFile(programFolder + QStringLiteral("usarWget.txt"));
    const QFileInfo tool(programFolder + QStringLiteral("wget.dat"));
    return switchFile.exists() && switchFile.size() > 0 && tool.exists() && tool.size() > 100;
}

} // namespace phv::state
