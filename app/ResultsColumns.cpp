#include "app/ResultsColumns.h"

#include "common/PlaceRecord.h"
#include "common/Records.h"

#include <cmath>

namespace phv::ui {

QStringList resultColumnTitles(const LanguageTable& language)
{
    return place::headerTexts(language);
}

QVector<int> resultColumnWidths(const STRconfig& config, int listWidth)
{
    auto on = [](int8_t setting, int width) { return setting ? width : 0; };
    QVector<int> widths(24, 0);
    widths[1] = on(config.categoria, 120);
    widths[2] = on(config.rating, 60);
    widths[3] = on(config.opiniones, 65);
    widths[4] = on(config.opiniones, 90);
    widths[5] = on(config.horario, 60);
    widths[6] = on(config.descripcion, 120);
    widths[7] = on(config.codigoPlus, 180);
    widths[8] = on(config.direccion, 180);
    widths[9] = on(config.localidad, 150);
    widths[10] = on(config.provincia, 120);
    widths[11] = on(config.webSite, 140);
    widths[12] = on(config.telefono, 85);
    widths[13] = on(config.email, 140);
    widths[14] = on(config.claimed, 75);
    widths[15] = on(config.coordenadas, 60);
    widths[16] = on(config.coordenadas, 60);
    widths[17] = on(config.urlFicha, 80);
    widths[18] = on(config.iframe, 50);
    widths[19] = on(config.imagenMainURL, 80);
    widths[20] = 20;
    widths[21] = 50;
    widths[22] = 50;
    widths[23] = 50;
    int others = 0;
    for (int column = 1; column < 24; ++column) {
        if (column != 22)
            others += widths[column];
    }
    const long first = std::lround(listWidth * 1.5) - others - 30;
    widths[0] = static_cast<int>(qBound(140L, first, 300L));
    return widths;
}

} // namespace phv::ui
