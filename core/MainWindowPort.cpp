/*
 * Holds one process-wide pointer to the main window's port, null until setMainWindowPort stores
 * one.
 */
#include "core/MainWindowPort.h"

namespace phv {

namespace {
MainWindowPort*& current()
{
    static MainWindowPort* port = nullptr;
    return port;
}
} // namespace

void setMainWindowPort(MainWindowPort* port)
{
    current() = port;
}

MainWindowPort* mainWindowPort()
{
    return current();
}

} // namespace phv
