#pragma once
// The application context: the program-wide records and tables, the run's control and the
// program's run resources, owned in one place and passed to the parts that need them.

#include "core/ProgramState.h"
#include "core/RunControl.h"
#include "core/UserDialogs.h"
#include "common/Endpoints.h"
#include "common/LanguageTable.h"
#include "common/ProgramEnvironment.h"
#include "common/Records.h"

#include <functional>
#include <memory>

namespace phv::project {
class TemporaryWorkbook;
}

struct AppContext
{
    // Our settings from the environment, read when the program makes its context at start.
    phv::ProgramEnvironment environment;
    STRconfig config;
    STRProyecto proyecto;
    LanguageTable language;
    Endpoints endpoints = Endpoints::defaults();
    phv::state::ProgramFlags flags;
    phv::state::UpdateServerState updateServer;
    // The project's temporary workbook writer; made on first use (project/TemporaryWorkbook.h).
    std::shared_ptr<phv::project::TemporaryWorkbook> workbook;
    // Keeps config.Cancelado in step with the stop request.
    phv::RunControl run{config};
    // Every box the program shows (the window installs the real ones).
    std::shared_ptr<phv::UserDialogs> dialogs;
    // Opens an address in the user's web browser (news line, About window); empty: the system's
    // browser. Tests set it so that no browser is started.
    std::function<bool(const QString& address)> urlOpener;

    explicit AppContext(phv::ProgramEnvironment environment = phv::ProgramEnvironment::fromProcess())
        : environment(std::move(environment)), dialogs(std::make_shared<phv::UserDialogs>(this->environment.noDialogs))
    {}
    // A copy has its own control over its own settings; the writer and the boxes are shared.
    AppContext(const AppContext& other)
        : environment(other.environment), config(other.config), proyecto(other.proyecto), language(other.language),
          endpoints(other.endpoints), flags(other.flags), updateServer(other.updateServer), workbook(other.workbook),
          dialogs(other.dialogs), urlOpener(other.urlOpener)
    {}
    AppContext& operator=(const AppContext&) = delete;
};
