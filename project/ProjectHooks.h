#pragma once
// Registers the start-up steps this folder carries out with the program hooks: the
// start-up value of the current workbook part, and the spreadsheet layer's "loading"
// (built in, so it always succeeds).

namespace phv::project {

void registerWorkbookHooks();

} // namespace phv::project
