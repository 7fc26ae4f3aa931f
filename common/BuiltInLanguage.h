#pragma once
// The two languages carried inside both programs, as language texts in ".lang" form.

#include <QString>

namespace phv::language {

QString builtInSpanishText();
QString builtInEnglishText();

} // namespace phv::language
