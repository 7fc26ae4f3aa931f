#pragma once
// Plugs the project operations into the program: the temporary workbook path at start-up,
// reopening or restoring the current project, Save, Open and the two export buttons.

namespace phv::project {

void install();

} // namespace phv::project
