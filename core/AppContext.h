#pragma once
// The application context: the program-wide records and tables, owned in one place and
// passed to the parts that need them.

#include "common/Endpoints.h"
#include "common/LanguageTable.h"
#include "common/Records.h"

struct AppContext
{
    STRconfig config;
    STRProyecto proyecto;
    LanguageTable language;
    Endpoints endpoints = Endpoints::defaults();
};
