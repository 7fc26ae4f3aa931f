#pragma once
// The two program-wide records: settings (STRconfig) and the current project with its
// run position (STRProyecto). Plain data; one application context owns the live copies.
// Member names are the JSON member names of the settings file and the project data file.

#include <QString>
#include <cstdint>

struct STRparamUnProxy2
{
    QString IP;
    QString Puerto;
    QString User;
    QString Pass;
    QString tipoProxy;
    int8_t baneado = 0;
    int8_t reutilizar = 0;
};

struct STRconfig
{
    int8_t usarProxy = 0;
    STRparamUnProxy2 proxyUsado;
    int8_t proxyAutoRotar = 0;
    int8_t usarIPlocal = 0;
    QString ipLocal;
    int8_t TituloH1 = 0;
    int8_t grabado = 0;
    int8_t Cancelado = 0;
    int8_t modo = 0;
    int8_t autoUpdate = 0;
    QString idiomaPrograma;
    int8_t CSVhorariosEn1Columna = 0;
    int8_t CSVopinionesEn1Fila = 0;
    // Ours, not a JSON member (the settings' and data file's members are fixed): plain exports
    // for spreadsheets (the export tool's PLANO=1), kept beside the settings file (core/Settings.h).
    int8_t exportarPlano = 0;
    // Ours too, kept the same way: the place id and status columns (the export tool's COLUMNASEXTRA=1).
    int8_t exportarColumnasExtra = 0;
    int8_t titulo = 0;
    int8_t categoria = 0;
    int8_t rating = 0;
    int8_t horario = 0;
    int8_t descripcion = 0;
    int8_t codigoPlus = 0;
    int8_t direccion = 0;
    int8_t localidad = 0;
    int8_t provincia = 0;
    int32_t LimiteFichasXLocalidad = 0;
    int32_t habitantes = 0;
    int32_t habitantesMaximo = 0;
    int8_t DeepRip = 0;
    int8_t webSite = 0;
    int8_t telefono = 0;
    int8_t email = 0;
    int8_t claimed = 0;
    int8_t coordenadas = 0;
    int8_t loopUbicaciones = 0;
    int8_t forzarPaisEnBusqueda = 0;
    int8_t urlFicha = 0;
    int8_t iframe = 0;
    int8_t imagenMainURL = 0;
    int8_t opiniones = 0;
    int8_t opinionesSoloPrincipales = 0;
    int8_t opinionesSoloConComentario = 0;
    int32_t opinionesLimite = 0;
    int32_t UrlUsadaID = 0;
    int8_t marqueeNoticias = 0;
    QString MarqueeTxt;
    QString MarqueeUrl;
    int8_t FiltroWebEmails = 0;
    QString googleUser;
    QString googlePassword;
};

struct STRProyecto
{
    QString idiomaProyecto;
    QString keywords;
    int32_t idKeyword = 0;
    int32_t urlUsadaID = 0;
    int32_t paisID = 0;
    QString paisCODIGO;
    int32_t comunidadID = 0;
    int32_t provinciaID = 0;
    int32_t localidadID = 0;
    int32_t LugaresEnUsoIDX = 0;
    int32_t nficha = 0;
    int32_t pagina = 0;
    int8_t continuar = 0;
    int8_t yaGrabado = 0;
    QString fichero;
    QString idUnico;
    QString rutaPROYECTO; // the project's working folder, always ending with "/"
    int32_t xlsParteNumero = 0;
    int32_t fichasLeidas = 0;
    int32_t fichasGrabadas = 0;
};
