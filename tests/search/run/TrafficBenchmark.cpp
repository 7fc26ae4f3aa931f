// Benchmark of the traffic a harvest costs (not a test): prints figures.
//   phv_traffic_bench [--places N] [--scale S] [--tiles T] [--image-bytes B] [--font-bytes F]
//       two batch runs over the same N places of the local map site (default 20, wait scale
//       0.02), the first downloading images, fonts and media (PLACEHARVEST_LOAD_MEDIA=1), the
//       second as the program harvests by default. The site serves every picture at B bytes
//       (default 25,000: a list thumbnail or a place photo), T map tiles a page (default 24)
//       and a web font of F bytes (default 40,000). Prints the bytes the site served by kind,
//       and per stored place. With tinyproxy installed each run goes through a real HTTP
//       proxy (--proxies) with an outgoing address of its own, and the requests the site had
//       through it and around it are printed: every byte counted then crossed the proxy.
#include "RunSupport.h"
#include "proxy/ProxyServers.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace phv::runtest;
using nlohmann::json;

namespace {

struct Traffic
{
    int places = 0;
    json bytes;
    bool proxied = false;
    long long throughProxy = 0; // requests the site had from the proxy's outgoing address
    long long aroundProxy = 0;  // requests from any other address
};

Traffic harvest(int count, double scale, const json& media, bool loadMedia)
{
    json places = json::array();
    json ids = json::array();
    for (int n = 1; n <= count; ++n) {
        const std::string id = "p" + std::to_string(n);
        places.push_back(
            place(id, "Restaurante Banco " + std::to_string(n), "Madrid", "Madrid", "Comunidad de Madrid", 0));
        ids.push_back(id);
    }
    json switches = {{"pageSize", 20}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}};
    switches.update(media);
    const json data = {{"switches", switches},
                       {"places", places},
                       {"searches", json::array({{{"keyword", "restaurante"}, {"results", ids}}})}};
    STRconfig config = fullOptions();
    config.loopUbicaciones = 0;
    config.opiniones = 0;
    config.imagenMainURL = 1;
    RunHome home(data, config, {QStringLiteral("restaurante")});
    Traffic traffic;
    if (!home.ok())
        return traffic;
    if (loadMedia)
        qputenv("PLACEHARVEST_LOAD_MEDIA", "1");
    else
        qunsetenv("PLACEHARVEST_LOAD_MEDIA");
    // Through a real proxy when there is one: what the user would pay for.
    phv_test::TinyProxy proxy;
    const QString tinyproxy = phv_test::findProxyProgram(QStringLiteral("tinyproxy"));
    QString error;
    // Its own outgoing address, so that the site tells its requests from any that go around it.
    const bool proxied = !tinyproxy.isEmpty() && proxy.start(tinyproxy, {{}, {}, QStringLiteral("127.0.0.2")}, &error);
    if (!tinyproxy.isEmpty() && !proxied)
        std::fprintf(stderr, "traffic: tinyproxy did not start: %s\n", qPrintable(error));
    QStringList arguments{QStringLiteral("--batch"), home.keywordsFile()};
    if (proxied) {
        const QString list = home.path() + QStringLiteral("bench-proxies.txt");
        QFile file(list);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("http://127.0.0.1:%1\n").arg(proxy.port()).toUtf8());
        arguments << QStringLiteral("--proxies") << list;
    }
    auto process = home.startProgram(arguments, scale);
    const BatchResult result = RunHome::finish(*process, {}, 3600000);
    traffic.places = int(result.linesStartingWith(QStringLiteral("place: ")).size());
    const json state = home.site().state();
    traffic.bytes = state["bytes"];
    traffic.proxied = proxied;
    for (const auto& [address, count] : state["clients"].items())
        (proxied && address == "127.0.0.2" ? traffic.throughProxy : traffic.aroundProxy) += count.get<long long>();
    return traffic;
}

long long kindBytes(const json& bytes, const char* kind)
{
    return bytes.value(kind, 0LL);
}

void print(const char* label, const Traffic& t)
{
    const long long total = kindBytes(t.bytes, "total");
    std::printf("%-22s %4d places  total %10lld B  page %9lld  script %8lld  data %9lld  image %10lld  font %9lld"
                "  per place %9.0f B\n",
                label, t.places, total, kindBytes(t.bytes, "page"), kindBytes(t.bytes, "script"),
                kindBytes(t.bytes, "data"), kindBytes(t.bytes, "image"), kindBytes(t.bytes, "font"),
                t.places > 0 ? double(total) / t.places : 0.0);
    if (t.proxied)
        std::printf("%-22s through tinyproxy: %lld requests, around it: %lld\n", label, t.throughProxy,
                    t.aroundProxy);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 20;
    double scale = 0.02;
    int tiles = 24, imageBytes = 25000, fontBytes = 40000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--places"))
            count = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--scale"))
            scale = args.at(++i).toDouble();
        else if (args.at(i) == QLatin1String("--tiles"))
            tiles = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--image-bytes"))
            imageBytes = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--font-bytes"))
            fontBytes = args.at(++i).toInt();
    }
    const json media = {{"mapTiles", tiles}, {"imageBytes", imageBytes}, {"fontBytes", fontBytes}};
    std::printf("traffic: %d places, %d tiles a page, pictures of %d B, a font of %d B, wait scale %g\n", count, tiles,
                imageBytes, fontBytes, scale);
    const Traffic with = harvest(count, scale, media, true);
    print("media downloaded", with);
    const Traffic without = harvest(count, scale, media, false);
    print("media not downloaded", without);
    if (with.places > 0 && without.places > 0) {
        const double before = double(kindBytes(with.bytes, "total")) / with.places;
        const double after = double(kindBytes(without.bytes, "total")) / without.places;
        std::printf("bytes per place: %.0f -> %.0f (%.0f %% less)\n", before, after, 100.0 * (1.0 - after / before));
    }
    return with.places > 0 && without.places > 0 ? 0 : 1;
}
