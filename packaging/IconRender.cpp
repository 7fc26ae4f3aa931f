// phv_icon_render OUTPUT_DIR SIZE...: draws the program's map-pin image as the desktop
// icon, OUTPUT_DIR/<size>x<size>/apps/placeharvest.png for each size (hicolor layout).
#include "app/ProgramImages.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {
constexpr int PinImage = 14;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: phv_icon_render OUTPUT_DIR SIZE...\n");
        return 2;
    }
    // Drawn without a display: the build machine may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "phv_icon_render: not an icon size: %s\n", argv[i]);
            return 2;
        }
        // The images are drawn as shapes, so every size is drawn afresh rather than scaled.
        const QImage icon = phv::ui::programImage(PinImage, QSize(size, size)).toImage();
        const QString folder = output + QStringLiteral("/%1x%1/apps").arg(size);
        const QString file = folder + QStringLiteral("/placeharvest.png");
        if (!QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "phv_icon_render: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
